// Construction, painting and the synchronisation timer of the editor.
#include "ui/editor/TarvixAudioProcessorEditor.h"

#include "model/NoteMath.h"
#include "ui/controls/UiFonts.h"
#include "ui/editor/EditorBackground.h"
#include "ui/editor/StrandedWindowEvents.h"
#include "ui/editor/ViewSupport.h"

#include <utility>

namespace
{
using tarvix::setHelp;
} // namespace

//==============================================================================
TarvixAudioProcessorEditor::TarvixAudioProcessorEditor(TarvixAudioProcessor& p)
    : juce::AudioProcessorEditor(p), tarvixProcessor(p), controller(p.getController())
{
    controller.addListener(this);
    setLookAndFeel(&editorLookAndFeel);

    setSize(defaultWidth, defaultHeight);
    setResizable(true, true);
    setResizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    setWantsKeyboardFocus(true);

    configureChildren();
    showTitleRow();

    knobs.syncKnobMode();
    knobs.pushKnob();

    buildMotionRecPanel();
    configureSettingsCard();
    setKeyboardOrder();

    hoverHelp.isEnabled = [this] { return controller.viewState().tooltipsEnabled; };
    hoverHelp.getTipScale = [this] { return tipScale(); };
    hoverHelp.millisecondCounter = [this] { return static_cast<juce::uint32>(nowMs()); };
    // Nothing else may show a second tip.
    hoverHelp.onClear = [this] { tooltipWindow.hideTip(); };
    addMouseListener(&hoverForwarder, true);
    keys.recordShown();
    startTimer(timerIntervalMs);
    resized();
}

TarvixAudioProcessorEditor::~TarvixAudioProcessorEditor()
{
    stopTimer();
    controller.removeListener(this);
    knobs.endOpenShiftDrags();
    settingsCard.release();
    removeMouseListener(&hoverForwarder);
    setLookAndFeel(nullptr);
}

void TarvixAudioProcessorEditor::musicalStateChanged(unsigned aspects)
{
    pendingAspects |= aspects;
}

void TarvixAudioProcessorEditor::setClock(MillisecondClock newClock)
{
    clock = std::move(newClock);
}

double TarvixAudioProcessorEditor::nowMs() const
{
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

//==============================================================================
void TarvixAudioProcessorEditor::configureChildren()
{
    // Painting order, back to front, is the order of adding.
    addAndMakeVisible(titleRow);

    setHelp(hzReadout, hzReadout,
            "Frequency shift\nHow far the signal is shifted in Hz.\nDrag to change. Double-click to type a "
            "value or note name.");
    addAndMakeVisible(hzReadout);
    // The editor's tick follows the glass's value (see timerCallback); a second timer would only
    // wake the idle window up more often.
    hzReadout.stopTimer();

    addAndMakeVisible(detectButton);
    addAndMakeVisible(confidenceStrip);
    configureDetect();

    addAndMakeVisible(keyRow);
    keyRow.clock = [this] { return nowMs(); };

    wireControls();
    keys.showKeyRow();

    addAndMakeVisible(knobArea);
}

void TarvixAudioProcessorEditor::setKeyboardOrder()
{
    // Tab goes through the controls as they are laid out, row by row and left to right, and
    // comes round again inside the editor. Without an order of its own it would go by each
    // control's top edge: the round toggle, centred in the key row, would come after "+".
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    titleRow.titleLabel.setWantsKeyboardFocus(true);
    knobArea.modeLabel.setWantsKeyboardFocus(true);

    auto& panel = motionRecPanel;
    const std::initializer_list<juce::Component*> order{
        &titleRow,          &panel.hzGlassArm,   &detectButton,      &keyRow,           &panel.setToKeyArm,
        &panel.knobArm,     &panel.negCurveArm,  &panel.customMinArm, &panel.splitNegArm, &panel.customMaxArm,
        &panel.splitPosArm, &panel.posCurveArm,  &knobArea,          &panel.importButton, &panel.exportButton,
        &panel.loopLengthBox, &panel.masterArm};
    int position = 0;
    for (auto* c : order)
        c->setExplicitFocusOrder(++position);
}

void TarvixAudioProcessorEditor::buildMotionRecPanel()
{
    // Built after every control it annotates, so its strips lie above them.
    motionRecPanel.onLayoutNeeded = [this] { resized(); };
    motionRecPanel.onCommitOutputs = [this] { tarvixProcessor.commitMotionRecOutputs(); };
    motionRecPanel.isSettingsOpen = [this] { return settingsCard.isOpen(); };
    motionRecPanel.build();
    // The toggle sits between the two keys, in their row's keyboard order.
    keyRow.holdToggle(automationToggle);
}

void TarvixAudioProcessorEditor::configureDetect()
{
    detect.nowMs = [this] { return nowMs(); };
    detect.onKeyChanged = [this] { keys.keyRefresh(); };
    detect.onResultApplied = [this]
    {
        keys.showKeyRow();
        detect.refreshStrip();
        knobs.pushKnob();
    };
    detect.onNoKey = [this] { keys.showKeyRow(); };
    detect.onJobStarted = [this] { keyRow.showSystemKeyPending(); };
    detect.onProgress = [this] { repaint(); };
    detect.raiseStrip = [this]
    {
        if (settingsCard.isOpen())
            settingsCard.keepAboveSiblings();
        else
            confidenceStrip.toFront(false);
    };
}

void TarvixAudioProcessorEditor::configureSettingsCard()
{
    settingsCard.readValues = [this] { return tarvix::readSettingsValues(controller); };
    settingsCard.wirePanel = [this](SettingsPanel& panel)
    {
        tarvix::bindSettingsPanel(panel, controller,
                                  [this](tarvix::SettingsChange change, bool on) { followSettingsChange(change, on); });
    };
    settingsCard.titleBottom = [this] { return titleRow.getBottom(); };
    settingsCard.tipScale = [this] { return tipScale(); };
    settingsCard.nowMs = [this] { return nowMs(); };
    settingsCard.onOpening = [this] { hoverHelp.clear(); };
    settingsCard.onClosed = [this]
    {
        hoverHelp.clear();
        if (motionRecPanel.isOpen())
            resized();
    };
    // The card covers the MotionRec strips wherever it is.
    settingsCard.onOpenedInOwnWindow = [this] { layoutMotionRecPanel(layoutScale, motionRecStripBounds); };
}

//==============================================================================
void TarvixAudioProcessorEditor::paint(juce::Graphics& g)
{
    tarvix::paintEditorBackground(g, getLocalBounds(), titleRow.getTempoBounds(), knobArea.boundsInParent(knobArea.knob));
    detect.paintProgress(g, progressBarBounds);
}

//==============================================================================
void TarvixAudioProcessorEditor::timerCallback()
{
    knobs.followShift();

    // Playback moves the range and the curves whether or not the MotionRec panel is open, so the
    // knob area follows it either way.
    if (motionRecPanel.isPlaying())
        knobs.showKnobArea();

    // What the controller announced since the last tick (a MIDI note or a host's key step taken
    // in, a detection result, a command of this editor's own).
    const unsigned changed = std::exchange(pendingAspects, 0u);
    if ((changed & tarvix::MusicalStateController::KeyAspect) != 0)
    {
        keys.showKeyRow();
        knobs.pushKnob();
    }

    // A state restore or playback changes the state without the controller's word; what differs
    // from what the views show is shown again.
    knobs.followRestoredSettings();
    keys.followRestoredSettings();

    if (!detect.tick())
        keys.showKeyRow();
    detect.takePreview();

    // The glass repaints only when the value it shows changes; a repaint every tick would only
    // cost CPU while nothing moves.
    hzReadout.followValue();
    showTitleRow();
    hoverHelp.tick();
    settingsCard.tickHoverHelp();
    // The controls ask the X server where the pointer is (the hover help, the boxes, Detect): what
    // came in meanwhile is handed on now rather than when the next event arrives.
    tarvix::dispatchStrandedWindowEvents();
}

float TarvixAudioProcessorEditor::tipScale() const
{
    const auto reference = settingsCard.referenceSize();
    return std::max(std::min(static_cast<float>(reference.y) / static_cast<float>(defaultHeight),
                             static_cast<float>(reference.x) / static_cast<float>(defaultWidth)),
                    0.75f);
}

void TarvixAudioProcessorEditor::mouseMove(const juce::MouseEvent& e)
{
    hoverHelp.update(e.getPosition());
}

void TarvixAudioProcessorEditor::mouseExit(const juce::MouseEvent&)
{
    if (!isMouseOverOrDragging(true))
        hoverHelp.clear();
}

void TarvixAudioProcessorEditor::paintOverChildren(juce::Graphics& g)
{
    keyboardNavigation.paint(g);
    hoverHelp.paint(g);
}

bool TarvixAudioProcessorEditor::isStandalone() const
{
    return tarvixProcessor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}
