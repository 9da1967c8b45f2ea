/*
 * Builds, places and syncs the MotionRec panel's children on the host: nine lane strips, a master
 * strip, the import and export buttons, a file label and a loop length box. build() wires each
 * component's callbacks to engine calls and adds them as hidden children, except the toggle, which
 * is shown at once. layout() then shows or hides each one beside the anchors reported by the
 * host's layout pass, and hides everything while the panel is closed or settings are open. Engine
 * state flows back only through syncArms() and syncLoopLengthBox(), and armSyncInProgress keeps
 * the lane strips from writing those values straight back. The file commands report finished
 * exports and imports through showFile, which records the path and asks the host for a new layout.
 */
#include "ui/editor/MotionRecPanel.h"

#include "model/NoteMath.h"
#include "motionrec/MotionRecEngine.h"
#include "motionrec/MotionRecTypes.h"
#include "ui/editor/JuceMotionRecDialogs.h"
#include "ui/editor/ViewSupport.h"

#include <cmath>

namespace tarvix
{

namespace
{
// Help texts for the four buttons of one strip, applied together by setArmTooltips.
struct ArmTooltips
{
    const char* read;
    const char* write;
    const char* clear;
    const char* power;
};

// Given to every lane strip in build(); the Hz glass and knob strips then get their own sets in
// place of these.
constexpr ArmTooltips defaultTips{"Read\nPlay back recorded MotionRec for this control.",
                                  "Write\nRecord moves while Power is on.",
                                  "Clear\nWipe stored MotionRec timelines.",
                                  "Power\nArm on/off for this control. Must be on to Read or Write."};
constexpr ArmTooltips hzGlassTips{"Read\nPlay back recorded MotionRec from Hz glass moves.",
                                  "Write\nRecord Hz glass moves while Power is on.",
                                  "Clear\nWipe stored MotionRec timelines for the Hz glass.",
                                  "Power\nArm on/off for the Hz glass. Must be on to Read or Write."};
constexpr ArmTooltips knobTips{"Read\nPlay back recorded MotionRec from the FREQ SHIFT knob.",
                               "Write\nRecord knob moves while Power is on.",
                               "Clear\nWipe stored MotionRec timelines for the FREQ SHIFT knob.",
                               "Power\nArm on/off for the FREQ SHIFT knob. Must be on to Read or Write."};
constexpr ArmTooltips masterTips{"Read (all)\nPlay back recorded MotionRec for every control.",
                                 "Write (all)\nRecord moves for every arm while Power is on.",
                                 "Clear (all)\nWipe all stored MotionRec timelines.",
                                 "Power (master)\nMaster on/off for MotionRec. Must be on to Read or Write."};

void setArmTooltips(AutomationArmComponent& strip, const ArmTooltips& tips)
{
    setHelp(strip.readButton, strip.readButton, tips.read);
    setHelp(strip.writeButton, strip.writeButton, tips.write);
    setHelp(strip.clearButton, strip.clearButton, tips.clear);
    setHelp(strip.powerButton, strip.powerButton, tips.power);
}

// The text of a bar choice: "1 bar", "2 bars", ... "256 bars".
juce::String barChoiceText(int bars)
{
    return juce::String(bars) + (bars == 1 ? " bar" : " bars");
}

// The width at which a box shows the longest text it can be given in full, in the font and beside
// the arrow its look-and-feel gives it at its present height. The box is laid out once at `width`
// to learn that room; the text's own label lies inside the box.
int widthShowingEveryChoice(juce::ComboBox& box, const juce::StringArray& texts)
{
    // Only the box's Label child is measured. The result is the box width, minus the label's inner
    // room, plus the widest text rounded up, plus one pixel. For example, a box 56 wide with 40 of
    // label room and a widest text of 47.3 gives 56 - 40 + 48 + 1 = 65.
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
        {
            const auto font = label->getLookAndFeel().getLabelFont(*label);
            float widest = 0.0f;
            for (const auto& text : texts)
                widest = std::max(widest, font.getStringWidthFloat(text));
            const int room = label->getBorderSize().subtractedFrom(label->getLocalBounds()).getWidth();
            return box.getWidth() - room + static_cast<int>(std::ceil(widest)) + 1;
        }
    // With no Label child the present width comes back, so the caller keeps its px(56).
    return box.getWidth();
}

void hide(juce::Component& c)
{
    c.setVisible(false);
    c.setBounds(0, 0, 0, 0);
}

// toFront(false) raises the component above the controls it annotates without taking keyboard
// focus.
void show(juce::Component& c, juce::Rectangle<int> bounds)
{
    c.setBounds(bounds);
    c.setVisible(true);
    c.toFront(false);
}
} // namespace

//==============================================================================
MotionRecPanel::MotionRecPanel(juce::Component& hostComponent, MotionRecEngine& motionRec,
                               ZezodazoAutomationToggle& automationToggle)
    : host(hostComponent), engine(motionRec), toggle(automationToggle),
      laneStrips{{{hzGlassArm, HzGlassLane},
                  {knobArm, KnobLane},
                  {negCurveArm, NegCurveLane},
                  {customMinArm, RangeMinLane},
                  {customMaxArm, RangeMaxLane},
                  {posCurveArm, PosCurveLane},
                  {splitNegArm, FineNegLane},
                  {splitPosArm, FinePosLane},
                  {setToKeyArm, TargetNoteLane}}},
      dialogs(std::make_unique<JuceMotionRecDialogs>()), fileCommands(hostComponent, motionRec, *dialogs)
{
    // The flag tells showFile whether to resync the strips, which happens only after an import.
    fileCommands.onExported = [this](const juce::File& file) { showFile(file, false); };
    fileCommands.onImported = [this](const juce::File& file) { showFile(file, true); };
}

MotionRecPanel::~MotionRecPanel()
{
    // The toggle belongs to the editor and may outlive the panel.
    toggle.onToggle = nullptr;
}

void MotionRecPanel::setDialogs(std::unique_ptr<MotionRecDialogs> newDialogs)
{
    jassert(newDialogs != nullptr);
    // The file commands are pointed at the new dialogs before the assignment below destroys the
    // old ones, so they never hold a pointer to a deleted object.
    fileCommands.setDialogs(*newDialogs);
    dialogs = std::move(newDialogs);
}

//==============================================================================
void MotionRecPanel::build()
{
    for (const auto& laneStrip : laneStrips)
    {
        auto& strip = laneStrip.strip;
        const int lane = laneStrip.lane;
        // laneStrip refers to an element of the laneStrips member, so the captured reference lives
        // as long as the panel does.
        strip.onStateChange = [this, &laneStrip] { laneArmChanged(laneStrip); };
        strip.onClear = [this, lane] { clearLane(lane); };
        setArmTooltips(strip, defaultTips);
        host.addChildComponent(strip);
    }
    setArmTooltips(hzGlassArm, hzGlassTips);
    setArmTooltips(knobArm, knobTips);

    masterArm.onStateChange = [this] { masterArmChanged(); };
    masterArm.onClear = [this] { clearAll(); };
    setArmTooltips(masterArm, masterTips);
    host.addChildComponent(masterArm);

    setHelp(toggle, toggle, "Automation panel\nToggle MotionRec Read, Write, Clear, Power strips and .more file tools.");
    toggle.onToggle = [this] { toggled(); };
    host.addAndMakeVisible(toggle);

    for (auto* button : {&importButton, &exportButton})
    {
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xff1a2228));
        button->setColour(juce::TextButton::textColourOffId, juce::Colour(0xffb0d0d8));
        button->setColour(juce::TextButton::textColourOnId, juce::Colour(0xffe0ffff));
    }
    setHelp(importButton, importButton, "Import MotionRec\nLoad a Tarvix .more timeline file.");
    setHelp(exportButton, exportButton, "Export MotionRec\nSave the current internal timelines to .more.");
    importButton.onClick = [this] { fileCommands.importFile(); };
    exportButton.onClick = [this] { fileCommands.exportFile(); };
    // addChildComponent does not change visibility, so these are explicitly hidden until layout()
    // places them.
    for (juce::Component* c : std::initializer_list<juce::Component*>{&importButton, &exportButton, &fileLabel})
    {
        c->setVisible(false);
        host.addChildComponent(*c);
    }

    // Cleared without notification so that rebuilding the items does not run onChange.
    loopLengthBox.clear(juce::dontSendNotification);
    // Choice i gets item id i + 1, because id 0 means "nothing selected"; loopLengthChosen and
    // syncLoopLengthBox undo this with id - 1 and loopSelector + 1.
    for (int i = 0; i < static_cast<int>(MotionRecEngine::loopBarChoices.size()); ++i)
        loopLengthBox.addItem(barChoiceText(MotionRecEngine::loopBarChoices[static_cast<size_t>(i)]), i + 1);
    // This id must stay outside 1..loopBarChoices.size(), or loopLengthChosen would read it as a
    // bar choice.
    loopLengthBox.addItem("Custom time...", customTimeItemId);
    setHelp(loopLengthBox, loopLengthBox,
            "Automation loop length (standalone)\nInternal PPQ loop while global automation Power is on.\nDoes not "
            "change the host tempo.");
    loopLengthBox.onChange = [this] { loopLengthChosen(); };
    syncLoopLengthBox();
    host.addChildComponent(loopLengthBox);

    // With open false, the layout that onLayoutNeeded triggers hides every strip.
    open = false;
    if (onLayoutNeeded)
        onLayoutNeeded();
}

//==============================================================================
void MotionRecPanel::hideAll()
{
    for (const auto& laneStrip : laneStrips)
        hide(laneStrip.strip);
    for (juce::Component* c : std::initializer_list<juce::Component*>{&masterArm, &importButton, &exportButton,
                                                                       &fileLabel, &loopLengthBox})
        hide(*c);
}

void MotionRecPanel::layout(float scale, juce::Rectangle<int> strip, const MotionRecPanelAnchors& anchors)
{
    // Everything, the bottom strip's controls included, is hidden and given empty bounds, not just
    // left where it was.
    if (!open || anchors.settingsOpen)
    {
        hideAll();
        return;
    }

    const auto px = [scale](float k) { return scaledLength(k, scale); };

    // As wide as the field, reaching down to where a field px(60) high centred on it would end.
    const auto underField = [&](AutomationArmComponent& arm, juce::Rectangle<int> r)
    {
        if (r.getWidth() <= 0 || r.getHeight() <= 0)
        {
            hide(arm);
            return;
        }
        const int top = r.getBottom() + px(2);
        // Example with px(2), px(12) and px(60) taken as 2, 12 and 60: a field at y 100 and 20
        // high gives top 122 and bottom 110 + 30 = 140, so the height is 18. A field 80 high
        // reaches 140 + 40 = 180, so the height is 58.
        const int height = std::max(px(12), r.getY() + r.getHeight() / 2 + std::max(r.getHeight(), px(60)) / 2 - top);
        show(arm, {r.getX(), top, r.getWidth(), height});
    };
    const auto underControl = [&](AutomationArmComponent& arm, juce::Rectangle<int> r, int height, int maxWidth,
                                  bool shown)
    {
        if (!shown || r.getWidth() <= 0 || r.getHeight() <= 0)
        {
            hide(arm);
            return;
        }
        // The width is clamped between px(52) and maxWidth, then centred under r. A control 30
        // wide gets px(52); a pane 200 wide with maxWidth px(90) gets px(90).
        const int w = std::min(std::max(px(52), r.getWidth()), maxWidth);
        show(arm, {r.getX() + r.getWidth() / 2 - w / 2, r.getBottom() + px(2), w, height});
    };

    const auto& g = anchors.hzReadout;
    // The glass is a quarter of the readout's width, kept within px(40)..px(52). A readout 120
    // wide gives 30, so it becomes px(40); one 400 wide gives 100, so it becomes px(52). The outer
    // max wins, so the result is never below px(40).
    const int glassW = std::max(px(40), std::min(px(52), g.getWidth() / 4));
    const int glassH = std::max(px(40), std::min(px(52), g.getHeight() - 2 * px(8)));
    show(hzGlassArm, {g.getX() + px(8), g.getY() + g.getHeight() / 2 - glassH / 2, glassW, glassH});

    // Custom knob mode shows the curve and range strips and never the splitter strips; the other
    // mode shows only the splitter strips, and only when the splitter is on screen.
    if (anchors.customKnobMode)
    {
        const bool curvesShown = anchors.showCustomCurveWindows;
        underControl(negCurveArm, anchors.negCurvePane, px(15), px(90), curvesShown);
        underField(customMinArm, anchors.customMinField);
        underField(customMaxArm, anchors.customMaxField);
        underControl(posCurveArm, anchors.posCurvePane, px(15), px(90), curvesShown);
        hide(splitNegArm);
        hide(splitPosArm);
    }
    else
    {
        for (auto* arm : {&negCurveArm, &customMinArm, &customMaxArm, &posCurveArm})
            hide(*arm);
        if (anchors.showMainFreqSplitter)
        {
            underField(splitNegArm, anchors.splitNegField);
            underField(splitPosArm, anchors.splitPosField);
        }
        else
        {
            hide(splitNegArm);
            hide(splitPosArm);
        }
    }

    const auto& k = anchors.freqKnob;
    // A strip px(110) by px(17), centred horizontally, with its bottom px(3) above the knob's top.
    show(knobArm, {k.getX() + k.getWidth() / 2 - px(110) / 2, k.getY() - px(3) - px(17), px(110), px(17)});

    // An empty key button counts as absent.
    juce::Rectangle<int> keyButtons;
    // If both key buttons are empty, keyButtons stays empty and underControl hides the strip.
    for (const auto& r : {anchors.keyMinusButton, anchors.keyPlusButton})
        if (!r.isEmpty())
            keyButtons = keyButtons.isEmpty() ? r : keyButtons.getUnion(r);
    underControl(setToKeyArm, keyButtons, px(16), px(100), true);

    // The height is at most px(22), at least 1, and otherwise two pixels under the strip's height.
    // The master strip sits right-aligned, px(120) wide.
    const int masterH = std::min(px(22), std::max(1, strip.getHeight() - 2));
    const juce::Rectangle<int> master{strip.getX() + strip.getWidth() - px(120),
                                      strip.getY() + strip.getHeight() / 2 - masterH / 2, px(120), masterH};
    show(masterArm, master);

    const int b = std::min(px(22), masterH);
    const int buttonY = strip.getY() + strip.getHeight() / 2 - b / 2;
    show(importButton, {strip.getX(), buttonY, b, b});
    show(exportButton, {strip.getX() + b + px(3), buttonY, b, b});

    // The buttons take b + px(3) + b, so the label starts px(5) right of the export button. It
    // stops px(8) short of the strip's middle and shows only when it is wider than px(20) and a
    // path is known.
    const int labelLeft = strip.getX() + px(8) + 2 * b;
    const int labelRight = strip.getX() + strip.getWidth() / 2 - px(8);
    if (labelRight > labelLeft + px(20) && filePath.isNotEmpty())
    {
        fileLabel.setBounds(labelLeft, strip.getY(), labelRight - labelLeft, strip.getHeight());
        fileLabel.setVisible(true);
    }
    else
    {
        fileLabel.setVisible(false);
    }

    if (anchors.standalone)
    {
        // The design's px(56) cuts "4 bars" to an ellipsis in a small window: the box grows to the
        // left, into the empty middle of the strip, until its longest choice fits.
        show(loopLengthBox, {master.getX() - px(6) - px(56), master.getY(), px(56), master.getHeight()});
        // The box has just been laid out at px(56) and its real height, which
        // widthShowingEveryChoice measures against. "Custom time..." is left out of the measure,
        // but the current text is included, since a custom length label can be the longest.
        juce::StringArray choices;
        for (int i = 0; i < loopLengthBox.getNumItems(); ++i)
            if (loopLengthBox.getItemId(i) != customTimeItemId)
                choices.add(loopLengthBox.getItemText(i));
        choices.add(loopLengthBox.getText());
        const int width = std::max(px(56), widthShowingEveryChoice(loopLengthBox, choices));
        // The right edge stays px(6) left of the master strip; only the left edge moves.
        if (width != loopLengthBox.getWidth())
            loopLengthBox.setBounds(master.getX() - px(6) - width, master.getY(), width, master.getHeight());
    }
    else
        loopLengthBox.setVisible(false);
}

//==============================================================================
void MotionRecPanel::syncArms()
{
    // setStates may fire the lane strips' onStateChange. While the flag is set, laneArmChanged
    // returns, so the values just read are not written back to the engine; the flag also stops
    // nested syncs.
    if (armSyncInProgress)
        return;
    armSyncInProgress = true;
    const auto status = engine.status();
    for (const auto& laneStrip : laneStrips)
    {
        // The lane number indexes the engine's status array directly.
        const auto& arm = status.lanes[static_cast<size_t>(laneStrip.lane)];
        laneStrip.strip.setStates(arm.power, arm.read, arm.write);
    }
    masterArm.setStates(status.master.power, status.master.read, status.master.write);
    armSyncInProgress = false;
    syncLoopLengthBox();
}

void MotionRecPanel::syncLoopLengthBox()
{
    const auto status = engine.status();
    // Id 0 clears the selection so the box can show the engine's own label for a custom length;
    // otherwise loopSelector + 1 reselects the matching bar item.
    if (status.customLoop)
    {
        loopLengthBox.setSelectedId(0, juce::dontSendNotification);
        loopLengthBox.setText(engine.loopLengthLabel(), juce::dontSendNotification);
    }
    else
    {
        loopLengthBox.setSelectedId(status.loopSelector + 1, juce::dontSendNotification);
    }
}

//==============================================================================
void MotionRecPanel::laneArmChanged(const LaneStrip& laneStrip)
{
    if (armSyncInProgress)
        return;
    // Stored exactly as the buttons show them: what Power means to Read and Write is the engine's.
    auto& strip = laneStrip.strip;
    engine.setLaneArm(laneStrip.lane, strip.powerButton.getToggleState(), strip.readButton.getToggleState(),
                      strip.writeButton.getToggleState());
}

void MotionRecPanel::masterArmChanged()
{
    const bool power = masterArm.powerButton.getToggleState();
    const bool read = masterArm.readButton.getToggleState();
    const bool write = masterArm.writeButton.getToggleState();
    // Read before setMasterArm changes it, so the switch from on to off can be detected.
    const bool wasOn = engine.status().master.power;

    engine.setMasterArm(power, read, write);
    // Every lane receives the master's three flags, the same nine lanes that laneStrips lists.
    // syncArms then shows them on the strips.
    for (const int lane : {KnobLane, HzGlassLane, NegCurveLane, RangeMinLane, RangeMaxLane, PosCurveLane, FineNegLane,
                           FinePosLane, TargetNoteLane})
        engine.setLaneArm(lane, power, read, write);

    // Playback wrote the controls from the audio thread without gestures; going off leaves the
    // last played values in place through the ordinary setters.
    if (wasOn && !power && onCommitOutputs)
        onCommitOutputs();
    syncArms();
}

bool MotionRecPanel::isPlaying() const
{
    // Master power alone decides this; lane arms are not consulted.
    return engine.status().master.power;
}

void MotionRecPanel::touch(int lane)
{
    engine.nudgeMotionRecLane(lane);
}

void MotionRecPanel::holdTouch(int lane, bool held)
{
    engine.setLaneTouched(lane, held);
}

void MotionRecPanel::clearLane(int lane)
{
    engine.clearMotionRecLane(lane);
    syncArms();
}

void MotionRecPanel::clearAll()
{
    engine.clearAllMotionRec();
    // The path is forgotten too, so the next layout pass hides the file label.
    fileLabel.showFile({});
    filePath.clear();
    syncArms();
}

void MotionRecPanel::toggled()
{
    // The layout runs before the sync so that strips are placed first. Syncing is skipped while
    // settings cover the editor; with no isSettingsOpen set, it always syncs.
    open = toggle.toggledOn;
    if (onLayoutNeeded)
        onLayoutNeeded();
    if (open && !(isSettingsOpen && isSettingsOpen()))
        syncArms();
}

//==============================================================================
void MotionRecPanel::loopLengthChosen()
{
    const int id = loopLengthBox.getSelectedId();
    // Ids 1..N are bar choices; any other id except customTimeItemId (such as 0) does nothing.
    if (id >= 1 && id <= static_cast<int>(MotionRecEngine::loopBarChoices.size()))
    {
        engine.setLoopSelector(id - 1);
        syncLoopLengthBox();
    }
    else if (id == customTimeItemId)
    {
        // The dialog answers later, possibly after the panel is gone, so the callback checks the
        // weak reference first.
        juce::WeakReference<MotionRecPanel> self(this);
        // The current minutes are offered with two decimals, so 1.5 becomes "1.50".
        dialogs->askLoopMinutes(host, juce::String(engine.status().customLoopMinutes, 2),
                                [self](bool accepted, const juce::String& text)
                                {
                                    if (self != nullptr)
                                        self->customLoopChosen(accepted, text);
                                });
    }
}

void MotionRecPanel::customLoopChosen(bool accepted, const juce::String& text)
{
    // Text that holds no number reads as 0, which the engine raises to its shortest loop.
    if (accepted)
        engine.setCustomLoopMinutes(text.getDoubleValue());
    // Runs even on cancel, so the box drops the "Custom time..." selection and shows the engine's
    // current length again.
    syncLoopLengthBox();
}

//==============================================================================
void MotionRecPanel::showFile(const juce::File& file, bool importedTimelines)
{
    filePath = file.getFullPathName();
    fileLabel.showFile(filePath);
    // The label is shown only while the panel is open; the layout below decides its bounds and may
    // hide it again.
    fileLabel.setVisible(open);
    if (importedTimelines)
        syncArms();
    if (onLayoutNeeded)
        onLayoutNeeded();
}

} // namespace tarvix
