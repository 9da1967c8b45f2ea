/*
 * Checks where the panel places its strips and buttons over the editor. Inputs are anchor
 * rectangles for the controls the strips annotate, plus flags for knob mode, curve windows, the
 * splitter, standalone use and the cents row. A table of expected bounds per mode is compared with
 * every part, and a part not listed must be hidden with empty bounds, except the loop box. Further
 * tests cover stacking order, the settings page, the toggle, empty anchors and the file label.
 */
#include "ui/editor/MotionRecPanelTestSupport.h"

#include <map>

namespace
{
using Rect = juce::Rectangle<int>;

juce::Component& part(tarvix::MotionRecPanel& p, const std::string& name)
{
    const std::map<std::string, juce::Component*> parts{
        {"hzGlassArm", &p.hzGlassArm},     {"negCurveArm", &p.negCurveArm}, {"customMinArm", &p.customMinArm},
        {"knobArm", &p.knobArm},           {"customMaxArm", &p.customMaxArm}, {"posCurveArm", &p.posCurveArm},
        {"splitNegArm", &p.splitNegArm},   {"splitPosArm", &p.splitPosArm}, {"setToKeyArm", &p.setToKeyArm},
        {"masterArm", &p.masterArm},       {"importButton", &p.importButton}, {"exportButton", &p.exportButton},
        {"loopLengthBox", &p.loopLengthBox}};
    // at throws for a name not in the map, so a misspelt name in a table fails the test rather
    // than passing unchecked.
    return *parts.at(name);
}

struct LayoutCase
{
    const char* name;
    bool customKnobMode, showCustomCurveWindows, showMainFreqSplitter, standalone, centsRow;
    std::vector<std::pair<std::string, Rect>> shown; // every other strip is hidden with empty bounds
};

// The same in every case: the glass, the knob, Set to Key, the master strip and the file buttons.
std::vector<std::pair<std::string, Rect>> common(bool centsRow)
{
    // The cents row pushes the knob strip down by 14 px. The glass, Set to Key, the master strip
    // and the file buttons keep their places.
    const int dy = centsRow ? 14 : 0;
    return {{"hzGlassArm", {26, 42, 52, 46}},      {"knobArm", {205, 139 + dy, 110, 17}},
            {"setToKeyArm", {428, 140, 74, 16}},   {"masterArm", {382, 330, 120, 22}},
            {"importButton", {18, 330, 22, 22}},   {"exportButton", {43, 330, 22, 22}}};
}

std::vector<std::pair<std::string, Rect>> with(std::vector<std::pair<std::string, Rect>> base,
                                               std::vector<std::pair<std::string, Rect>> more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// With the cents row, the range and split strips drop from y 239 to 253 and the curve strips from
// 255 to 269, the same 14 px. Curve strips need custom mode and curve windows, and split strips
// need original mode and the splitter; each mode ignores the other's flag. Only standalone cases
// list the loop box.
const std::vector<LayoutCase> layoutCases{
    {"original with splitter, standalone", false, false, true, true, false,
     with(common(false), {{"splitNegArm", {118, 239, 70, 14}}, {"splitPosArm", {332, 239, 70, 14}},
                          {"loopLengthBox", {299, 330, 77, 22}}})},
    {"original with splitter, standalone, cents row", false, false, true, true, true,
     with(common(true), {{"splitNegArm", {118, 253, 70, 14}}, {"splitPosArm", {332, 253, 70, 14}},
                         {"loopLengthBox", {299, 330, 77, 22}}})},
    {"original without splitter", false, true, false, true, false,
     with(common(false), {{"loopLengthBox", {299, 330, 77, 22}}})},
    {"custom with curves, standalone", true, true, false, true, false,
     with(common(false), {{"customMinArm", {118, 239, 70, 14}}, {"customMaxArm", {332, 239, 70, 14}},
                          {"negCurveArm", {41, 255, 72, 15}}, {"posCurveArm", {407, 255, 72, 15}},
                          {"loopLengthBox", {299, 330, 77, 22}}})},
    {"custom with curves, cents row", true, true, false, true, true,
     with(common(true), {{"customMinArm", {118, 253, 70, 14}}, {"customMaxArm", {332, 253, 70, 14}},
                         {"negCurveArm", {41, 269, 72, 15}}, {"posCurveArm", {407, 269, 72, 15}},
                         {"loopLengthBox", {299, 330, 77, 22}}})},
    {"custom without curve windows", true, false, true, true, false,
     with(common(false), {{"customMinArm", {118, 239, 70, 14}}, {"customMaxArm", {332, 239, 70, 14}},
                          {"loopLengthBox", {299, 330, 77, 22}}})},
    {"original with splitter, plug-in", false, false, true, false, false,
     with(common(false), {{"splitNegArm", {118, 239, 70, 14}}, {"splitPosArm", {332, 239, 70, 14}}})},
    {"custom with curves, plug-in", true, true, false, false, false,
     with(common(false), {{"customMinArm", {118, 239, 70, 14}}, {"customMaxArm", {332, 239, 70, 14}},
                          {"negCurveArm", {41, 255, 72, 15}}, {"posCurveArm", {407, 255, 72, 15}}})},
};

const std::vector<std::string> allParts{"hzGlassArm",  "negCurveArm", "customMinArm", "knobArm",      "customMaxArm",
                                        "posCurveArm", "splitNegArm", "splitPosArm",  "setToKeyArm",  "masterArm",
                                        "importButton", "exportButton", "loopLengthBox"};
} // namespace

TEST_F(MotionRecPanelTest, StripsTakeTheirPlacesAtTheDefaultSizeInEveryMode)
{
    openPanel();
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE(c.name);
        // Anchors are rebuilt for each case so that one case's flags cannot carry into the next.
        anchors = defaultEditorAnchors(c.centsRow);
        anchors.customKnobMode = c.customKnobMode;
        anchors.showCustomCurveWindows = c.showCustomCurveWindows;
        anchors.showMainFreqSplitter = c.showMainFreqSplitter;
        anchors.standalone = c.standalone;
        layout();

        for (const auto& name : allParts)
        {
            SCOPED_TRACE(name);
            auto& component = part(*panel, name);
            // The part's name is looked up in this case's list; a match gives the bounds the part
            // must have.
            const auto expected = std::find_if(c.shown.begin(), c.shown.end(),
                                               [&](const auto& entry) { return entry.first == name; });
            if (expected != c.shown.end())
            {
                EXPECT_TRUE(component.isVisible());
                EXPECT_EQ(component.getBounds(), expected->second);
            }
            else if (name == "loopLengthBox")
            {
                EXPECT_FALSE(component.isVisible()); // a plug-in has no loop box; it keeps its bounds
            }
            else
            {
                EXPECT_FALSE(component.isVisible());
                EXPECT_TRUE(component.getBounds().isEmpty());
            }
        }
    }
}

TEST_F(MotionRecPanelTest, StripsLieAboveTheControlsTheyAnnotate)
{
    // A plain component at the knob anchor is brought to the front after the panel opens. The test
    // then sees whether layout raises the strip above it again.
    juce::Component knob;
    host.addAndMakeVisible(knob);
    knob.setBounds(anchors.freqKnob);
    openPanel();
    knob.toFront(false); // the editor's own layout brings some controls forward first
    layout();
    // A higher child index is painted later, so the strip lies on top.
    EXPECT_GT(host.getIndexOfChildComponent(&panel->knobArm), host.getIndexOfChildComponent(&knob));
}

TEST_F(MotionRecPanelTest, ClosedOrCoveredBySettingsHidesEveryPart)
{
    for (const bool settingsOpen : {false, true})
    {
        SCOPED_TRACE(settingsOpen ? "settings open" : "panel closed");
        // The first pass never opens the panel; the second opens it and then covers it with
        // settings.
        if (settingsOpen)
        {
            openPanel();
            anchors.settingsOpen = true;
            layout();
        }
        for (const auto& name : allParts)
        {
            EXPECT_FALSE(part(*panel, name).isVisible()) << name;
            EXPECT_TRUE(part(*panel, name).getBounds().isEmpty()) << name;
        }
        // The file label hides along with the rest.
        EXPECT_FALSE(panel->fileLabel.isVisible());
    }

    // The layout after the settings close brings the panel back, still open.
    anchors.settingsOpen = false;
    layout();
    EXPECT_TRUE(panel->masterArm.isVisible());
    EXPECT_TRUE(toggle.isVisible());
}

TEST_F(MotionRecPanelTest, TheToggleOpensAndClosesThePanel)
{
    EXPECT_FALSE(panel->isOpen());
    EXPECT_FALSE(panel->knobArm.isVisible());

    // Each click on the toggle flips isOpen and shows or hides the strips with it.
    tarvix::uitest::MouseDriver(toggle).click({11.0f, 11.0f});
    EXPECT_TRUE(panel->isOpen());
    EXPECT_TRUE(panel->knobArm.isVisible());
    EXPECT_TRUE(panel->masterArm.isVisible());

    tarvix::uitest::MouseDriver(toggle).click({11.0f, 11.0f});
    EXPECT_FALSE(panel->isOpen());
    EXPECT_FALSE(panel->knobArm.isVisible());
    EXPECT_FALSE(panel->masterArm.isVisible());
}

TEST_F(MotionRecPanelTest, EmptyAnchorsGetNoStrip)
{
    anchors.customKnobMode = true;
    anchors.showCustomCurveWindows = true;
    anchors.negCurvePane = {};  // no room for the pane in a narrow window
    anchors.keyPlusButton = {}; // an empty key button counts as absent
    openPanel();
    // An empty pane anchor removes only its own strip; the positive curve strip is still placed.
    EXPECT_FALSE(panel->negCurveArm.isVisible());
    EXPECT_TRUE(panel->negCurveArm.getBounds().isEmpty());
    EXPECT_TRUE(panel->posCurveArm.isVisible());
    // Under "-" alone: at least px(52) wide, centred on it.
    EXPECT_EQ(panel->setToKeyArm.getBounds(), Rect(419, 140, 52, 16));
}

TEST_F(MotionRecPanelTest, TheFileLabelHasAPlaceOnlyOnceAFileIsKnownAndThereIsRoom)
{
    openPanel();
    EXPECT_FALSE(panel->fileLabel.isVisible());

    const auto folder = juce::File::createTempFile("mrlabel");
    ASSERT_TRUE(folder.createDirectory());
    panel->getFileCommands().startFolder = folder;
    click(panel->exportButton);
    // take1 is exported as take1.more, yet the label shows the bare name.
    dialogs->answerFile(folder.getChildFile("take1"));
    EXPECT_TRUE(panel->fileLabel.isVisible());
    // With the fixture's default strip there is room, so the label takes these bounds.
    EXPECT_EQ(panel->fileLabel.getBounds(), Rect(70, 324, 182, 34));
    EXPECT_EQ(panel->fileLabel.getText(), "take1");

    // A strip so narrow that right - left <= px(20) leaves no room.
    strip = {18, 324, 150, 34};
    layout();
    EXPECT_FALSE(panel->fileLabel.isVisible());
    folder.deleteRecursively();
}
