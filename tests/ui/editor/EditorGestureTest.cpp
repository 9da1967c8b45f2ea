// A host writing automation in "touch" mode records from a control's gesture begin to its end:
// one drag on any control that moves the shift must be exactly one gesture on "Freq Shift", from
// mouse-down to mouse-up, whatever the drag passes through on the way.
#include "EditorTestSupport.h"
#include "support/ParameterReport.h"
#include "support/ViewSettingsEdit.h"
#include "ui/bench/UiEvents.h"

#include <cstdio>
#include <functional>
#include <thread>

namespace
{
struct DragCase
{
    const char* control;
    std::function<void(tarvix::KeyShiftModel&, tarvix::ViewSettings&)> prepare;
    std::function<juce::Component&(TarvixEditorTestAccess&)> find;
};

class EditorGestureTest : public EditorTest
{
protected:
    int shiftIndex() { return processor.getShiftParameter()->getParameterIndex(); }
};
} // namespace

TEST_F(EditorGestureTest, OneDragOnAnyShiftControlIsOneHostGesture)
{
    const auto customMode = [](tarvix::KeyShiftModel& m, tarvix::ViewSettings&)
    { m.setCustomKnobMode(true); };
    const auto customCurves = [](tarvix::KeyShiftModel& m, tarvix::ViewSettings& v)
    {
        m.setCustomKnobMode(true);
        tarvix::test::editViewSettings(v, [&](auto& s) { s.showCustomCurveWindows = true; });
    };
    const auto splitFields = [](tarvix::KeyShiftModel&, tarvix::ViewSettings& v)
    { tarvix::test::editViewSettings(v, [](auto& s) { s.showMainFreqSplitter = true; }); };
    const auto nothing = [](tarvix::KeyShiftModel&, tarvix::ViewSettings&) {};

    const std::vector<DragCase> cases{
        {"knob", nothing, [](TarvixEditorTestAccess& a) -> juce::Component& { return a.knob(); }},
        {"Hz glass", nothing, [](TarvixEditorTestAccess& a) -> juce::Component& { return a.hzReadout(); }},
        {"custom min field", customMode,
         [](TarvixEditorTestAccess& a) -> juce::Component& { return a.customMinField(); }},
        {"custom max field", customMode,
         [](TarvixEditorTestAccess& a) -> juce::Component& { return a.customMaxField(); }},
        {"split - field", splitFields,
         [](TarvixEditorTestAccess& a) -> juce::Component& { return a.splitNegField(); }},
        {"split + field", splitFields,
         [](TarvixEditorTestAccess& a) -> juce::Component& { return a.splitPosField(); }},
        {"- curve pane", customCurves,
         [](TarvixEditorTestAccess& a) -> juce::Component& { return a.negCurvePane(); }},
        {"+ curve pane", customCurves,
         [](TarvixEditorTestAccess& a) -> juce::Component& { return a.posCurvePane(); }},
        {"system key cents", nothing,
         [](TarvixEditorTestAccess& a) -> juce::Component& { return a.systemKeyCents(); }},
        {"Set to Key cents", nothing,
         [](TarvixEditorTestAccess& a) -> juce::Component& { return a.setToKeyCents(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.control);
        editor.reset();
        processor.getKeyModel().setCustomKnobMode(false);
        c.prepare(model(), view());
        open();
        ui().tick();
        auto access = ui();
        auto& control = c.find(access);
        ASSERT_GT(control.getWidth(), 0);

        tarvix::test::ParameterReport host(processor, shiftIndex());
        tarvix::uitest::MouseDriver mouse(control);
        const auto centre = control.getLocalBounds().toFloat().getCentre();
        mouse.press(centre);
        // 50 steps of 3 px upwards, then back down past the start, as a hand does.
        for (int step = 1; step <= 50; ++step)
            mouse.dragTo(centre.translated(0.0f, step <= 30 ? -3.0f * step : -90.0f + 4.0f * (step - 30)));
        mouse.release();

        std::printf("[gesture] %-18s begins %d, ends %d, value changes %d\n", c.control, host.begins.load(),
                    host.ends.load(), host.changes.load());
        EXPECT_GT(host.changes.load(), 0) << "the drag moved nothing the host sees";
        EXPECT_EQ(host.begins.load(), 1);
        EXPECT_EQ(host.ends.load(), 1);
    }
}

// Clicks, wheel steps and typed values are single changes: each is its own complete gesture.
TEST_F(EditorGestureTest, SingleChangesAreEachBracketed)
{
    tarvix::test::ParameterReport host(processor, shiftIndex());
    tarvix::uitest::MouseDriver knob(ui().knob());
    knob.wheel(ui().knob().getLocalBounds().toFloat().getCentre(), 1.0f);
    knob.wheel(ui().knob().getLocalBounds().toFloat().getCentre(), 1.0f);
    EXPECT_EQ(host.begins.load(), 2);
    EXPECT_EQ(host.ends.load(), 2);

    ui().keyPlusButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(host.begins.load(), 3);
    EXPECT_EQ(host.ends.load(), 3);
}

// Audio-thread changes (a MIDI note moving Set to Key) reach the host as values alone: a gesture
// from the audio thread is dropped by one wrapper and posted (allocating) by another.
TEST_F(EditorGestureTest, MidiNotesChangeTheShiftWithoutAGesture)
{
    tarvix::test::ParameterReport host(processor, shiftIndex());
    std::thread audio([this] { processBlock(67); });
    audio.join();
    EXPECT_GT(host.changes.load(), 0);
    EXPECT_EQ(host.begins.load(), 0);
    EXPECT_EQ(host.ends.load(), 0);
}

// An editor closed in the middle of a drag leaves no gesture open in the host.
TEST_F(EditorGestureTest, ClosingTheEditorMidDragEndsTheGesture)
{
    tarvix::test::ParameterReport host(processor, shiftIndex());
    tarvix::uitest::MouseDriver mouse(ui().knob());
    const auto centre = ui().knob().getLocalBounds().toFloat().getCentre();
    mouse.press(centre);
    mouse.dragTo(centre.translated(0.0f, -20.0f));
    editor.reset();
    EXPECT_EQ(host.begins.load(), 1);
    EXPECT_EQ(host.ends.load(), 1);
}
