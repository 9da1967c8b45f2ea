// The key row's and the knob area's bindings on their own: their views' gestures become the
// controller's commands, and what belongs to the frame is asked for through the hooks, in order.
#include "engine/TarvixAudioProcessor.h"
#include "model/NoteMath.h"
#include "motionrec/MotionRecTypes.h"
#include "ui/editor/KeyRowBinding.h"
#include "ui/editor/KnobAreaBinding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Fixture that wires every hook of both bindings to log into `calls`, so each test can check which
// frame hooks fired and in what order. The two bindings are cross-linked: pushKnob on the key side
// and showKeyRow on the knob side each log, then call the other binding.
class ViewBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Detection always reads as off in these tests.
        keys.isDetecting = [] { return false; };
        keys.hideConfidenceStrip = [this] { calls.push_back("hideStrip"); };
        keys.touch = [this](int lane) { calls.push_back("touch " + std::to_string(lane)); };
        // Logged before forwarding, so "pushKnob" appears in `calls` ahead of anything the knob
        // binding logs in turn.
        keys.pushKnob = [this]
        {
            calls.push_back("pushKnob");
            knobs.pushKnob();
        };
        keys.keepSettingsCardAbove = [] {};
        keys.relayout = [this] { calls.push_back("relayout"); };

        // Both bindings log touches in the same "touch N" form, so touched() matches a touch from
        // either.
        knobs.touch = [this](int lane) { calls.push_back("touch " + std::to_string(lane)); };
        // held true logs "hold N" and false logs "release N"; the glass test expects a hold, then
        // a touch, then a release on the same lane.
        knobs.holdTouch = [this](int lane, bool held)
        { calls.push_back((held ? "hold " : "release ") + std::to_string(lane)); };
        knobs.showKeyRow = [this]
        {
            calls.push_back("showKeyRow");
            keys.showKeyRow();
        };
        knobs.relayout = [this] { calls.push_back("relayout"); };
        knobs.repaintFrame = [] {};
    }

    // Copies the whole knob map, edits the custom fields and writes it back, so fields not set
    // here keep their current values.
    void useCustomRange(float minHz, float maxHz)
    {
        auto map = controller.knobMap();
        map.customKnobMode = true;
        map.customMinHz = minHz;
        map.customMaxHz = maxHz;
        controller.setKnobMap(map);
    }

    // Builds the exact string the touch hooks log.
    static std::string touched(int lane) { return "touch " + std::to_string(lane); }

    // Members are initialised in declaration order, so the processor exists before `controller`
    // binds to it, and the controller and views exist before the bindings take them by reference.
    TarvixAudioProcessor processor;
    tarvix::MusicalStateController& controller = processor.getController();
    tarvix::KeyRowView keyRow;
    tarvix::KnobAreaView knobArea;
    tarvix::HzReadoutComponent glass;
    tarvix::KeyRowBinding keys{controller, keyRow};
    tarvix::KnobAreaBinding knobs{controller, knobArea, glass};
    std::vector<std::string> calls;
};
} // namespace

TEST_F(ViewBindingTest, ARangeEditIsRecordedOnItsLaneAndTheKnobShowsTheShiftInRange)
{
    // Range -300..800 Hz with a shift of 500; lowering the maximum to 300 leaves the shift above
    // the new range, and the test expects it pulled down to 300.
    useCustomRange(-300.0f, 800.0f);
    controller.setShift(500.0f);
    knobs.syncKnobMode();
    // Drops the hook calls made while setting up, so the checks below see only those caused by the
    // edit.
    calls.clear();

    knobArea.onCustomMaxEdited(300.0f);

    EXPECT_FLOAT_EQ(controller.knobMap().customMaxHz, 300.0f);
    EXPECT_FLOAT_EQ(controller.shiftHz(), 300.0f);
    EXPECT_NEAR(knobArea.getShownShift(), 300.0, 1e-3);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), touched(tarvix::RangeMaxLane)); // recorded before the command
    // The knob side asks for the key row as well, through the showKeyRow hook.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "showKeyRow"), calls.end());
}

TEST_F(ViewBindingTest, GlassValuesAreHeldTouchedAroundTheCommand)
{
    glass.onHzChange(120.0f);

    EXPECT_FLOAT_EQ(controller.shiftHz(), 120.0f);
    const std::vector<std::string> expected{"hold " + std::to_string(tarvix::HzGlassLane),
                                            touched(tarvix::HzGlassLane),
                                            "release " + std::to_string(tarvix::HzGlassLane)};
    // Exactly these three entries: the touch sits inside the hold/release pair, and nothing else
    // is logged.
    EXPECT_EQ(calls, expected);
    EXPECT_NEAR(knobArea.getShownShift(), 120.0, 1e-3);
}

TEST_F(ViewBindingTest, TypedTargetTakesANoteANumberOrNothing)
{
    controller.setShift(40.0f);
    calls.clear();

    keys.enterTypedTarget("abc"); // neither note nor number: the shift stays
    EXPECT_FLOAT_EQ(controller.shiftHz(), 40.0f);
    // A rejected entry still pushes the knob but records no touch.
    EXPECT_EQ(calls, std::vector<std::string>{"pushKnob"});

    calls.clear();
    keys.enterTypedTarget("250 Hz");
    EXPECT_FLOAT_EQ(controller.shiftHz(), 250.0f);
    // A number is recorded on the glass lane before the knob push.
    EXPECT_EQ(calls, (std::vector<std::string>{touched(tarvix::HzGlassLane), "pushKnob"}));

    keys.enterTypedTarget("A4");
    // Compared with parseNoteName rather than a fixed MIDI number, so the test follows the
    // parser's octave convention.
    EXPECT_EQ(controller.keyState().targetMidi, tarvix::parseNoteName("A4"));
}

namespace
{
// Counts the host gestures on the processor's parameters.
struct GestureCounter : juce::AudioProcessorListener
{
    // Counts begin and end gestures over all parameters.
    int begins = 0, ends = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
};
} // namespace

TEST_F(ViewBindingTest, DragsStillOpenAreEndedSoTheNextDragIsAGestureOfItsOwn)
{
    GestureCounter host;
    processor.addListener(&host);

    // Knob drag and glass drag overlap; only one begin reaches the host.
    knobArea.onGestureStart();
    glass.onDragStart();
    EXPECT_EQ(host.begins, 1); // one gesture while any drag is open
    knobs.endOpenShiftDrags(); // the editor goes mid-drag
    knobs.endShiftDrag();      // an end with no drag open is ignored
    EXPECT_EQ(host.ends, 1);

    // After the forced end, a fresh glass drag opens its own gesture, so both counters go from 1
    // to 2.
    glass.onDragStart();
    glass.onDragEnd();
    EXPECT_EQ(host.begins, 2);
    EXPECT_EQ(host.ends, 2);
    // Removed before `host` leaves scope, since the processor holds a pointer to it.
    processor.removeListener(&host);
}
