// The editor's layout in numbers: the design's positions at its default size, how the cents row
// and the knob mode move things, the extreme sizes, and a sweep over sizes in which no control
// leaves the window and no two controls a user can press overlap.
#include "EditorTestSupport.h"

#include "support/ViewSettingsEdit.h"
#include "ui/bench/Snapshot.h"
#include "ui/bench/UiEvents.h"
#include "ui/display/ScreenInput.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace
{
using Rect = juce::Rectangle<int>;

// Finds a control by the name the expected tables use. The map is rebuilt on every call and only
// the chosen lambda runs, so a lookup touches just that control; a name missing from the map makes
// at() throw std::out_of_range, which fails the test instead of checking nothing.
juce::Component& child(TarvixEditorTestAccess& ui, const std::string& name)
{
    const std::map<std::string, std::function<juce::Component&()>> children{
        {"title", [&]() -> juce::Component& { return ui.titleLabel(); }},
        {"bpm", [&]() -> juce::Component& { return ui.bpmLabel(); }},
        {"hzReadout", [&]() -> juce::Component& { return ui.hzReadout(); }},
        {"detect", [&]() -> juce::Component& { return ui.detectButton(); }},
        {"systemKeyBox", [&]() -> juce::Component& { return ui.systemKeyBox(); }},
        {"systemKeyCents", [&]() -> juce::Component& { return ui.systemKeyCents(); }},
        {"toggle", [&]() -> juce::Component& { return ui.automationToggle(); }},
        {"confidence", [&]() -> juce::Component& { return ui.confidenceStrip(); }},
        {"keyMinus", [&]() -> juce::Component& { return ui.keyMinusButton(); }},
        {"keyPlus", [&]() -> juce::Component& { return ui.keyPlusButton(); }},
        {"setToKeyBox", [&]() -> juce::Component& { return ui.setToKeyBox(); }},
        {"setToKeyCents", [&]() -> juce::Component& { return ui.setToKeyCents(); }},
        {"setKeyLabel", [&]() -> juce::Component& { return ui.setKeyLabel(); }},
        {"freeze", [&]() -> juce::Component& { return ui.freezeButton(); }},
        {"knob", [&]() -> juce::Component& { return ui.knob(); }},
        {"customMin", [&]() -> juce::Component& { return ui.customMinField(); }},
        {"customMax", [&]() -> juce::Component& { return ui.customMaxField(); }},
        {"splitNeg", [&]() -> juce::Component& { return ui.splitNegField(); }},
        {"splitPos", [&]() -> juce::Component& { return ui.splitPosField(); }},
        {"negCurve", [&]() -> juce::Component& { return ui.negCurvePane(); }},
        {"posCurve", [&]() -> juce::Component& { return ui.posCurvePane(); }},
        {"knobModeLabel", [&]() -> juce::Component& { return ui.knobModeLabel(); }},
    };
    return children.at(name)();
}

// The controls a user can press or type into, checked in the sweep for leaving the window and for
// overlap; bpm and setKeyLabel are not among them. Of these twenty, the sweep expects 15 shown in
// Original mode and 18 in custom mode.
const std::vector<std::string> pressableChildren{
    "title",    "hzReadout", "detect",   "systemKeyBox", "systemKeyCents", "toggle",    "confidence",
    "keyMinus", "keyPlus",   "setToKeyBox", "setToKeyCents", "freeze",     "knob",      "customMin",
    "customMax", "splitNeg", "splitPos", "negCurve",     "posCurve",       "knobModeLabel"};

// One layout to check: a window size, the two switches configure() applies, the scale
// getLayoutScale() must report, and editor-coordinate rectangles for the listed controls; an empty
// list checks the scale alone.
struct LayoutCase
{
    const char* name;
    int width, height;
    bool centsRow, customMode;
    std::vector<std::pair<std::string, Rect>> expected;
    // In every case the smaller of width / 520 and height / 372: at 400 x 280, 280 / 372 ≈ 0.753
    // is below 400 / 520 ≈ 0.769; at 1600 x 1200, 1600 / 520 ≈ 3.08 is below 1200 / 372 ≈ 3.23.
    float scale;
};
} // namespace

class EditorLayoutTest : public EditorTest
{
protected:
    // Both cents options, the view's and the key model's, follow centsRow together, so the tests
    // treat them as one cents row. The splitter and curve-window options are switched on every
    // time, so only centsRow and customMode differ between calls.
    void configure(bool centsRow, bool customMode)
    {
        tarvix::test::editViewSettings(view(), [&](auto& s) { s.showDetectCents = centsRow; });
        model().setSetToKeyCentsEnabled(centsRow);
        tarvix::test::editViewSettings(view(),
                                       [&](auto& s)
                                       {
                                           s.showMainFreqSplitter = true;
                                           s.showCustomCurveWindows = true;
                                       });
        model().setCustomKnobMode(customMode);
        ui().tick(); // the settings changed outside the editor: one tick shows them
    }
};

TEST_F(EditorLayoutTest, PlacesEveryControlAsDesigned)
{
    // The default-size cases differ only in the switches: the cents row moves the knob from y 159
    // to 173, the range fields from 209 to 223 and the curve panes from 193 to 207, 14 px each.
    // bpm is expected empty because the fixture's editor is not the standalone app's.
    const std::vector<LayoutCase> cases{
        {"default size, cents row shown, Original mode",
         520,
         372,
         true,
         false,
         {{"title", {18, 14, 484, 16}},
          {"bpm", {0, 0, 0, 0}},
          {"hzReadout", {18, 34, 484, 62}},
          {"detect", {18, 106, 110, 32}},
          {"systemKeyBox", {134, 106, 72, 32}},
          {"systemKeyCents", {134, 140, 72, 14}},
          {"toggle", {210, 111, 22, 22}},
          {"confidence", {18, 146, 110, 34}},
          {"keyMinus", {428, 106, 34, 32}},
          {"keyPlus", {468, 106, 34, 32}},
          {"setToKeyBox", {314, 106, 72, 32}},
          {"setToKeyCents", {314, 140, 72, 14}},
          {"setKeyLabel", {280, 106, 32, 32}},
          {"freeze", {0, 0, 0, 0}},
          {"knob", {196, 173, 128, 128}},
          {"splitNeg", {118, 223, 70, 28}},
          {"splitPos", {332, 223, 70, 28}}},
         1.0f},
        {"default size, no cents row, Original mode",
         520,
         372,
         false,
         false,
         {{"knob", {196, 159, 128, 128}},
          {"customMin", {118, 209, 70, 28}},
          {"customMax", {332, 209, 70, 28}},
          {"negCurve", {41, 193, 72, 60}},
          {"posCurve", {407, 193, 72, 60}}},
         1.0f},
        {"default size, cents row shown, custom mode",
         520,
         372,
         true,
         true,
         {{"freeze", {388, 106, 28, 32}},
          {"knob", {196, 173, 128, 128}},
          {"customMin", {118, 223, 70, 28}},
          {"negCurve", {41, 207, 72, 60}}},
         1.0f},
        {"minimum size", 400, 280, true, true, {}, 280.0f / 372.0f},
        {"maximum size", 1600, 1200, true, false, {}, 1600.0f / 520.0f},
        {"wide and short", 1600, 400, true, false, {{"title", {19, 15, 1562, 17}}}, 400.0f / 372.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's one editor, so each sets both switches afresh instead of
        // inheriting the previous case's.
        configure(c.centsRow, c.customMode);
        editor->setSize(c.width, c.height);
        auto access = ui();
        EXPECT_FLOAT_EQ(editor->getLayoutScale(), c.scale);
        for (const auto& [name, bounds] : c.expected)
            EXPECT_EQ(access.boundsInEditor(child(access, name)), bounds) << name;
    }
}

TEST_F(EditorLayoutTest, ScaledLengthsAtTheExtremeSizes)
{
    // Each length is the default-size length times the scale: at 400 x 280 the knob is 128 × 0.753
    // ≈ 96.3, expected 96, and a curve pane 72 × 0.753 ≈ 54.2, expected 54.
    configure(true, true);
    editor->setSize(400, 280);
    EXPECT_EQ(ui().knob().getWidth(), 96);
    EXPECT_EQ(ui().knob().getHeight(), 96);
    EXPECT_EQ(ui().negCurvePane().getWidth(), 54); // both panes still fit
    EXPECT_EQ(ui().posCurvePane().getWidth(), 54);

    editor->setSize(1600, 1200);
    // At 1600 x 1200 the scale is 1600 / 520, and 128 × 3.077 ≈ 393.8 gives 394.
    EXPECT_EQ(ui().knob().getBounds().getWidth(), 394);

    // A window wider than tall takes its scale from the height; the extra width widens the
    // full-width rows and moves Set to Key to the mirror image of the system key box.
    editor->setSize(1600, 400);
    // Scale 400 / 372 ≈ 1.075: the knob is 128 × 1.075 ≈ 137.6, expected 138, while the readout
    // and the MotionRec strip span 1600 less two 19 px margins (18 × 1.075 ≈ 19.4), 1562.
    EXPECT_EQ(ui().knob().getWidth(), 138);
    EXPECT_EQ(ui().hzReadout().getWidth(), 1562);
    EXPECT_EQ(editor->getMotionRecStripBounds().getWidth(), 1562);
    const int centre = ui().hzReadout().getBounds().getCentreX();
    // The design table obeys this too: the readout's centre is 18 + 242 = 260, the system key box
    // ends at 134 + 72 = 206, and 2 × 260 − 206 = 314 is Set to Key's x.
    EXPECT_EQ(ui().boundsInEditor(ui().setToKeyBox()).getX(),
              2 * centre - ui().boundsInEditor(ui().systemKeyBox()).getRight());
}

TEST_F(EditorLayoutTest, BottomStripProgressBarAndKnobModeLabel)
{
    configure(true, false);
    editor->setSize(520, 372);
    // The strip takes the readout's 18 px margins and 484 width and ends at 358; the bar is a 3 px
    // line between Detect's bottom at 138 and the confidence strip's top at 146, with the same x
    // and width as both.
    EXPECT_EQ(editor->getMotionRecStripBounds(), Rect(18, 324, 484, 34));
    EXPECT_EQ(editor->getProgressBarBounds(), Rect(18, 141, 110, 3));

    // With the cents row, the label row under the knob shrinks to the 12 pixels left above the
    // strip, less than the 13.5 px font: the label reaches up into the knob slot's margin.
    const auto label = ui().boundsInEditor(ui().knobModeLabel());
    const auto knob = ui().boundsInEditor(ui().knob());
    EXPECT_EQ(label.getY(), 310);
    EXPECT_EQ(label.getHeight(), 14);
    EXPECT_EQ(label.getBottom(), editor->getMotionRecStripBounds().getY());
    EXPECT_GT(label.getY(), knob.getBottom());
    // Within one pixel because an odd difference in widths cannot be centred exactly.
    EXPECT_NEAR(label.getCentreX(), knob.getCentreX(), 1);
    EXPECT_GE(label.getWidth(), 72);

    // configure() ticks, so the label moves without a resize; without the cents row the knob ends
    // at 159 + 128 = 287 and the label row is 18 px tall from y 298.
    configure(false, false);
    EXPECT_EQ(ui().boundsInEditor(ui().knobModeLabel()).getY(), 298);
    EXPECT_EQ(ui().knobModeLabel().getHeight(), 18);
}

TEST_F(EditorLayoutTest, ShowsTheTempoOnlyInTheStandaloneApp)
{
    const auto standalone = makeStandaloneProcessor();
    TarvixAudioProcessorEditor standaloneEditor(*standalone);
    TarvixEditorTestAccess access(standaloneEditor);
    EXPECT_TRUE(access.bpmLabel().isVisible());
    // At the right end of the title row: 414 + 88 = 502, the title's right edge (18 + 484).
    EXPECT_EQ(access.boundsInEditor(access.bpmLabel()), Rect(414, 14, 88, 16));
    EXPECT_EQ(access.bpmLabel().getText(), "120.00 BPM");

    // The fixture's plug-in editor hides the tempo and gives it no room, which is why the layout
    // tables expect bpm as an empty rectangle.
    EXPECT_FALSE(ui().bpmLabel().isVisible());
    EXPECT_EQ(ui().boundsInEditor(ui().bpmLabel()), Rect());
}

TEST_F(EditorLayoutTest, NoControlLeavesTheWindowOrOverlapsAnotherAtAnySize)
{
    // Every optional control shown: the cents row, three confidence keys, and either the custom
    // range with its curve panes and the freeze button, or the split fields.
    tarvix::DetectedKey keys;
    // Three keys fill the confidence strip and a cents value is set; the asserts in the sweep
    // check that the strip and the system key cents readout are visible at every size.
    keys.count = 3;
    keys.pitchClass = {0, 7, 9};
    keys.confidence = {0.9f, 0.5f, 0.2f};
    model().setConfidenceKeys(keys);
    model().setDetectedCents(12.0f);

    for (const bool custom : {false, true})
    {
        configure(true, custom);
        // Steps 75 px in width and 115 px in height from the minimum; the maximum itself is
        // reached only where the range is a whole number of steps.
        for (int w = TarvixAudioProcessorEditor::minWidth; w <= TarvixAudioProcessorEditor::maxWidth; w += 75)
            for (int h = TarvixAudioProcessorEditor::minHeight; h <= TarvixAudioProcessorEditor::maxHeight; h += 115)
            {
                editor->setSize(w, h);
                auto access = ui();
                access.tick();
                ASSERT_TRUE(access.confidenceStrip().isVisible());
                ASSERT_TRUE(access.systemKeyCents().isVisible());
                std::vector<std::pair<std::string, Rect>> shown;
                for (const auto& name : pressableChildren)
                {
                    auto& c = child(access, name);
                    const auto r = access.boundsInEditor(c);
                    // Hidden controls and those given no room are left out of both checks and of
                    // the count.
                    if (!c.isVisible() || r.isEmpty())
                        continue;
                    EXPECT_TRUE(editor->getLocalBounds().contains(r))
                        << name << " leaves a " << w << " x " << h << " editor";
                    // Each shown control is compared with every one shown before it, so each pair
                    // is checked once.
                    for (const auto& [other, bounds] : shown)
                        EXPECT_FALSE(bounds.intersects(r))
                            << name << " overlaps " << other << " at " << w << " x " << h
                            << (custom ? " (custom)" : " (Original)");
                    shown.emplace_back(name, r);
                }
                ASSERT_EQ(shown.size(), custom ? 18u : 15u) << w << " x " << h;
            }
    }
}

namespace
{
// The text a label draws fits the room inside its border: every line as tall as the font and no
// wider than the room, so nothing is cut, squeezed or replaced by an ellipsis.
void expectTextFits(juce::Label& label, const juce::String& text, const juce::String& what)
{
    const auto font = label.getLookAndFeel().getLabelFont(label);
    // The label's local bounds less its border, as floats so they compare directly with font
    // metrics.
    const auto room = label.getBorderSize().subtractedFrom(label.getLocalBounds()).toFloat();
    const auto lines = juce::StringArray::fromLines(text);
    // Lines stack at the font's height, so two lines of a 13.5 px font need 27 px; the 0.01 px
    // slack lets an exact fit pass despite float rounding.
    EXPECT_LE(font.getHeight() * static_cast<float>(lines.size()), room.getHeight() + 0.01f)
        << what << ": a " << font.getHeight() << " px font in " << room.getHeight() << " px";
    for (const auto& line : lines)
        EXPECT_LE(font.getStringWidthFloat(line), room.getWidth() + 0.01f)
            << what << ": \"" << line << "\" is " << font.getStringWidthFloat(line) << " px wide in "
            << room.getWidth() << " px";
}

// Returns the first Label among the box's children, the one that shows the chosen text; a box
// without one throws, failing the test.
juce::Label& labelOf(juce::ComboBox& box)
{
    for (auto* c : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(c))
            return *label;
    throw std::runtime_error("combo box without its label");
}

// Every text a box can show once chosen ("Custom time..." opens a dialog and is never shown).
juce::StringArray choicesOf(juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText(i) != "Custom time...")
            texts.add(box.getItemText(i));
    return texts;
}
} // namespace

TEST_F(EditorLayoutTest, NoLabelIsClippedAtAnyAllowedSize)
{
    auto standalone = makeStandaloneProcessor();
    TarvixAudioProcessorEditor standaloneEditor(*standalone);
    TarvixEditorTestAccess access(standaloneEditor);
    // Clicks the automation toggle once before the sweep; every size then asserts that the loop
    // length box is visible.
    tarvix::uitest::MouseDriver(access.automationToggle()).click({5.0f, 5.0f});
    auto& loopBox = access.motionRecPanel().loopLengthBox;

    for (const bool centsRow : {false, true})
    {
        // The standalone processor's own view settings are edited, and the tick lets its editor
        // show the change before any resize.
        tarvix::test::editViewSettings(standalone->getViewSettings(),
                                       [&](auto& s) { s.showDetectCents = centsRow; });
        access.tick();
        // Both extreme sizes, the default, two sizes between, and the two most lopsided shapes.
        for (const auto size : {juce::Point<int>(400, 280), juce::Point<int>(520, 372), juce::Point<int>(460, 320),
                                juce::Point<int>(1600, 1200), juce::Point<int>(1600, 280), juce::Point<int>(400, 1200),
                                juce::Point<int>(700, 500)})
        {
            standaloneEditor.setSize(size.x, size.y);
            access.tick();
            const auto where = juce::String(size.x) + " x " + juce::String(size.y) + (centsRow ? " with cents" : "");
            SCOPED_TRACE(where);
            for (juce::Label* label : std::initializer_list<juce::Label*>{&access.titleLabel(), &access.bpmLabel(), &access.setKeyLabel()})
                expectTextFits(*label, label->getText(), label->getText());
            expectTextFits(access.knobModeLabel(), "FREQ SHIFT", "FREQ SHIFT");
            ASSERT_TRUE(loopBox.isVisible());
            // The box's label shows one choice at a time, so every choice is fitted into that same
            // label in turn.
            for (const auto& choice : choicesOf(loopBox))
                expectTextFits(labelOf(loopBox), choice, "loop length " + choice);
        }
    }

    // For a person to look at: the smallest window with everything on (<build>/artefacts/editor).
    standaloneEditor.setSize(TarvixAudioProcessorEditor::minWidth, TarvixAudioProcessorEditor::minHeight);
    access.tick();
    tarvix::uitest::writePng(tarvix::uitest::snapshot(standaloneEditor, 2.0f),
                             tarvix::screen::artefactsFolder("editor").getChildFile("editor-minimum-size.png"));
}
