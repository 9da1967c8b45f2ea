// The settings: opening and closing the card, placing it inside the editor (growing the editor to
// fit it) or in a window of its own beside a small editor, and the catchers that close that window
// when the editor is clicked.
#include "ui/editor/TarvixAudioProcessorEditor.h"

#include "ui/editor/SettingsDismissCatcher.h"
#include "ui/editor/SettingsHostClickCatcher.h"
#include "ui/editor/SettingsOutsideClickWatcher.h"
#include "ui/editor/SettingsOverlay.h"
#include "ui/editor/SettingsPlacement.h"

namespace
{
using tarvix::SettingsPlacement;

// Where windows are placed when no display is known: headless, or an editor not yet on screen.
const juce::Rectangle<int> fallbackDisplayArea(0, 0, 1440, 900);

bool anyDisplayKnown()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace

//==============================================================================
bool TarvixAudioProcessorEditor::isSettingsOpen() const noexcept
{
    return settingsPanel != nullptr;
}

bool TarvixAudioProcessorEditor::isSettingsInOwnWindow() const noexcept
{
    return settingsPanel != nullptr && settingsInOwnWindow;
}

SettingsOverlay* TarvixAudioProcessorEditor::getSettingsOverlay() const noexcept
{
    return settingsPanel.get();
}

juce::Rectangle<int> TarvixAudioProcessorEditor::settingsDisplayArea() const
{
    const auto* top = getTopLevelComponent();
    if (top == nullptr || top->getPeer() == nullptr || !anyDisplayKnown())
        return fallbackDisplayArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds()))
        return display->userArea;
    return fallbackDisplayArea;
}

SettingsPanel::Values TarvixAudioProcessorEditor::currentSettingsValues() const
{
    const auto key = controller.keyState();
    const auto viewState = controller.viewState();
    const auto detect = controller.detectionSettings();
    SettingsPanel::Values v;
    v.tooltips = viewState.tooltipsEnabled;
    v.detectCents = viewState.showDetectCents;
    v.confidenceKeys = viewState.showConfidenceKeys;
    v.mainFreqSplitter = viewState.showMainFreqSplitter;
    v.customCurveWindows = viewState.showCustomCurveWindows;
    v.keyFromBass = detect.keyFromBass;
    v.setToKeyCents = key.setToKeyCentsEnabled;
    v.pitchshifters = key.pitchRatioMode;
    v.materialMode = static_cast<int>(detect.material);
    v.bandMode = static_cast<int>(detect.band);
    v.midiRangeMode = key.midiNoteRangeMode;
    v.lengthKind = static_cast<int>(detect.lengthKind);
    v.bars = detect.bars;
    v.beats = detect.beats;
    v.customHours = detect.customHours;
    v.customMinutes = detect.customMinutes;
    v.customSeconds = detect.customSeconds;
    return v;
}

void TarvixAudioProcessorEditor::wireSettingsPanel(SettingsPanel& panel)
{
    panel.onTooltips = [this](bool on)
    {
        changeView([on](tarvix::ViewState& v) { v.tooltipsEnabled = on; });
        if (!on)
        {
            clearHoverTip();
            if (settingsPanel != nullptr)
                settingsPanel->getHoverHelp().clear();
        }
    };
    panel.onDetectCents = [this](bool on)
    {
        changeView([on](tarvix::ViewState& v) { v.showDetectCents = on; });
        showKeyRow();
    };
    panel.onConfidenceKeys = [this](bool on)
    {
        changeView([on](tarvix::ViewState& v) { v.showConfidenceKeys = on; });
        if (on)
            refreshConfidenceStrip();
        else
            hideConfidenceStrip();
        resized();
    };
    panel.onMainFreqSplitter = [this](bool on)
    {
        changeView([on](tarvix::ViewState& v) { v.showMainFreqSplitter = on; });
        syncKnobMode();
        resized();
    };
    panel.onCustomCurveWindows = [this](bool on)
    {
        changeView([on](tarvix::ViewState& v) { v.showCustomCurveWindows = on; });
        syncKnobMode();
        resized();
    };
    panel.onKeyFromBass = [this](bool on) { changeDetection([on](tarvix::DetectionSettings& d) { d.keyFromBass = on; }); };
    panel.onSetToKeyCents = [this](bool on)
    {
        controller.setCentsFollowKey(on);
        showKeyRow();
        pushKnob();
    };
    panel.onPitchshifters = [this](bool on)
    {
        controller.setPitchRatioMode(on);
        pushKnob();
    };
    panel.onMaterial = [this](int i)
    {
        changeDetection([i](tarvix::DetectionSettings& d)
                        { d.material = static_cast<tarvix::DetectMaterial>(juce::jlimit(0, 2, i)); });
    };
    panel.onBand = [this](int i)
    { changeDetection([i](tarvix::DetectionSettings& d) { d.band = static_cast<tarvix::DetectBand>(juce::jlimit(0, 2, i)); }); };
    panel.onMidiRange = [this](int i) { controller.setMidiNoteRangeMode(i); };
    panel.onLengthAuto = [this]
    { changeDetection([](tarvix::DetectionSettings& d) { d.lengthKind = tarvix::DetectLengthKind::Auto; }); };
    panel.onLengthBars = [this](int bars)
    {
        changeDetection(
            [bars](tarvix::DetectionSettings& d)
            {
                d.bars = bars;
                d.lengthKind = tarvix::DetectLengthKind::Bars;
            });
    };
    panel.onLengthBeats = [this](int beats)
    {
        changeDetection(
            [beats](tarvix::DetectionSettings& d)
            {
                d.beats = beats;
                d.lengthKind = tarvix::DetectLengthKind::Beats;
            });
    };
    panel.onLengthCustom = [this](int h, int m, int s)
    {
        changeDetection(
            [h, m, s](tarvix::DetectionSettings& d)
            {
                d.customHours = h;
                d.customMinutes = m;
                d.customSeconds = s;
                d.lengthKind = tarvix::DetectLengthKind::Custom;
            });
    };
    panel.onRelayout = [this]
    {
        if (settingsInOwnWindow)
            placeSettingsWindow();
        else
            placeSettingsInEditor();
    };
    panel.onClose = [this] { closeSettings(); };
}

//==============================================================================
void TarvixAudioProcessorEditor::openSettings()
{
    clearHoverTip();
    if (settingsPanel != nullptr)
    {
        closeSettings();
        return;
    }

    settingsPanel = std::make_unique<SettingsOverlay>(std::make_unique<SettingsPanel>(currentSettingsValues()));
    auto& overlay = *settingsPanel;
    wireSettingsPanel(overlay.getPanel());
    overlay.onClose = [this] { closeSettings(); };

    if (SettingsPlacement::opensInEditor(getWidth(), controller.viewState().lastSettingsOpenW))
    {
        settingsInOwnWindow = false;
        addAndMakeVisible(overlay);
        fitEditorToSettings();
        overlay.toFront(true);
        return;
    }

    settingsInOwnWindow = true;
    // Not a child of the editor, so it does not inherit the editor's look.
    overlay.setLookAndFeel(&editorLookAndFeel);
    overlay.inOwnWindow = true;
    overlay.setOpaque(false);
    auto& help = overlay.getHoverHelp();
    help.isEnabled = [this] { return controller.viewState().tooltipsEnabled; };
    help.getTipScale = [this] { return tipScale(); };
    help.millisecondCounter = [this] { return static_cast<juce::uint32>(nowMs()); };
    // The window gets its place and size before it exists, and is shown only then. Mapped first
    // at the 1 x 1 a new window starts with and moved afterwards, it races the window manager,
    // which can answer the move with the size it saw at the map and leave the card as a 1 x 1
    // speck in the screen's corner. Always-on-top is set before the window is made, too: changing
    // it afterwards makes X11 windows anew.
    placeSettingsWindow();
    overlay.setAlwaysOnTop(true);
    if (anyDisplayKnown())
        overlay.addToDesktop(settingsWindowStyleFlags());
    overlay.setVisible(true);
    overlay.enterModalState(false);
    overlay.toFront(true);
    createClickCatchers();
    // The editor keeps its size, so no layout follows by itself: the MotionRec strips, which the
    // card covers wherever it is, go now.
    layoutMotionRecPanel(layoutScale, motionRecStripBounds);
}

int TarvixAudioProcessorEditor::settingsWindowStyleFlags()
{
#if JUCE_LINUX || JUCE_BSD
    // On X11 a temporary window bypasses the window manager, which then never gives it the
    // keyboard, so Escape would not reach it: there the card is an undecorated ordinary window.
    return 0;
#else
    return juce::ComponentPeer::windowIsTemporary;
#endif
}

void TarvixAudioProcessorEditor::closeSettings()
{
    tearDownSettings(true);
    if (sizeBeforeSettings.valid)
    {
        const auto remembered = sizeBeforeSettings;
        sizeBeforeSettings = {};
        setResizeLimits(minWidth, minHeight, maxWidth, maxHeight);
        setSize(juce::jlimit(minWidth, maxWidth, remembered.width), juce::jlimit(minHeight, maxHeight, remembered.height));
    }

    clearHoverTip();
    if (motionRecPanel.isOpen())
        resized();
}

void TarvixAudioProcessorEditor::releaseSettingsOnDestruction()
{
    // The editor can close while the card is open (the host closes its window): the card's window,
    // the catcher window, the global listener and the modal state must go before the editor does.
    // The editor is going away, so its size and the card's geometry stay as they are.
    tearDownSettings(false);
    sizeBeforeSettings = {};
}

void TarvixAudioProcessorEditor::tearDownSettings(bool keepGeometry)
{
    if (settingsPanel != nullptr)
    {
        auto& overlay = *settingsPanel;
        if (keepGeometry && !settingsInOwnWindow)
        {
            auto& panel = overlay.getPanel();
            const float scale = panel.isLargeLayout() ? panel.getFontScale() : 1.0f;
            changeView(
                [&](tarvix::ViewState& v)
                {
                    v.lastSettingsOpenW = std::max(0, getWidth());
                    v.lastSettingsOpenH = std::max(0, getHeight());
                    v.lastSettingsCardH = std::max(0, panel.getHeight());
                    v.lastSettingsFontScaleX1000 = juce::jlimit(1000, 4000, juce::roundToInt(scale * 1000.0f));
                });
        }
        if (juce::Component::getCurrentlyModalComponent() == &overlay || overlay.isCurrentlyModal(false))
            overlay.exitModalState(0);
        overlay.setLookAndFeel(nullptr);
        if (overlay.isOnDesktop())
            overlay.removeFromDesktop();
    }

    // The catchers and the watcher go first: they call back into the settings while they exist.
    if (settingsHostCatcher != nullptr && settingsHostCatcher->isOnDesktop())
        settingsHostCatcher->removeFromDesktop();
    settingsHostCatcher.reset();
    settingsOutsideWatcher.reset();
    settingsDismissCatcher.reset();

    settingsFontScale = 0.0f;
    settingsOpenWidth = settingsOpenHeight = 0;
    settingsInOwnWindow = false;
    settingsPanel.reset();
}

//==============================================================================
void TarvixAudioProcessorEditor::fitEditorToSettings()
{
    if (settingsPanel == nullptr)
        return;
    if (!sizeBeforeSettings.valid)
    {
        sizeBeforeSettings = {getWidth(), getHeight(), true};
        resized();
    }

    SettingsPlacement::EditorFrame frame;
    frame.width = getWidth();
    frame.height = getHeight();
    frame.widthBefore = sizeBeforeSettings.width;
    frame.heightBefore = sizeBeforeSettings.height;
    frame.titleBottom = titleRow.getBottom();
    frame.displayHeight = settingsDisplayArea().getHeight();
    frame.minWidth = minWidth;
    frame.minHeight = minHeight;
    frame.defaultHeight = defaultHeight;
    SettingsPlacement::Remembered remembered;
    remembered.width = controller.viewState().lastSettingsOpenW;
    remembered.height = controller.viewState().lastSettingsOpenH;
    remembered.fontScaleX1000 = controller.viewState().lastSettingsFontScaleX1000;

    auto fit = SettingsPlacement::cardInEditor(frame, remembered);
    settingsFontScale = fit.fontScale;
    auto& overlay = *settingsPanel;
    overlay.setBounds(getLocalBounds());
    overlay.cardTop = fit.cardTop;
    overlay.cardMargin = SettingsPlacement::editorCardMargin;
    overlay.cardWidth = fit.cardWidth;
    overlay.cardHeight = fit.cardHeight;
    overlay.cardFontScale = settingsFontScale;
    overlay.resized();

    const auto content = SettingsPlacement::contentFor(fit, SettingsOverlay::compactWidth);
    SettingsPlacement::growEditor(fit, frame, remembered, content,
                                  overlay.getPanel().getContentHeight(content.width, content.scale, content.large));
    const int newWidth = fit.editorWidth;
    const int newHeight = fit.editorHeight;
    setResizeLimits(minWidth, minHeight, std::max(newWidth, maxWidth), std::max(newHeight, maxHeight));
    // Remembered before the resize: the layout it runs must not take it for a user's resize.
    settingsOpenWidth = newWidth;
    settingsOpenHeight = newHeight;
    if (newWidth != getWidth() || newHeight != getHeight())
        setSize(newWidth, newHeight);
    settingsOpenWidth = getWidth();
    settingsOpenHeight = getHeight();

    placeSettingsInEditor();
    // A host may apply the new size later and lay the editor out again.
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<TarvixAudioProcessorEditor>(this)]
                                    {
                                        if (safe != nullptr && safe->settingsPanel != nullptr
                                            && !safe->settingsInOwnWindow)
                                            safe->placeSettingsInEditor();
                                    });
}

void TarvixAudioProcessorEditor::placeSettingsInEditor()
{
    if (settingsPanel == nullptr || settingsInOwnWindow)
        return;
    settingsFontScale = SettingsPlacement::fontScaleAfterResize(settingsFontScale, getWidth(), getHeight(),
                                                                settingsOpenWidth, settingsOpenHeight);

    auto& overlay = *settingsPanel;
    overlay.cardTop = std::max(0, titleRow.getBottom() + 6);
    overlay.cardWidth = getWidth();
    overlay.cardHeight = getHeight();
    overlay.cardMargin = SettingsPlacement::editorCardMargin;
    overlay.cardFontScale = settingsFontScale;
    if (overlay.getBounds() != getLocalBounds())
        overlay.setBounds(getLocalBounds());
    else
        overlay.resized();
}

void TarvixAudioProcessorEditor::placeSettingsWindow()
{
    if (settingsPanel == nullptr || !settingsInOwnWindow)
        return;
    auto& overlay = *settingsPanel;
    const int height = overlay.getPanel().getContentHeight(SettingsOverlay::compactWidth, 1.0f, false);
    overlay.cardTop = 0;
    overlay.cardWidth = SettingsOverlay::compactWidth;
    overlay.cardHeight = std::max(1, height);
    overlay.cardFontScale = 0.0f;

    const auto bounds = SettingsPlacement::windowBounds(getScreenBounds(), settingsDisplayArea(),
                                                        SettingsOverlay::compactWidth, height);
    if (overlay.getBounds() != bounds)
        overlay.setBounds(bounds);
    else
        overlay.resized();

    layoutHostCatcher();
    bringSettingsToFront();
}

void TarvixAudioProcessorEditor::bringSettingsToFront()
{
    // Focus only when it is not already inside the card (taking it back from a time digit being
    // typed into would cut the entry short), and only while one of our windows is the active one:
    // this runs on every relayout, and grabbing the keyboard then would steal it from whatever
    // application the user switched to.
    if (settingsPanel != nullptr)
        settingsPanel->toFront(!settingsPanel->hasKeyboardFocus(true) && juce::Process::isForegroundProcess());
}

void TarvixAudioProcessorEditor::keepSettingsAboveEditorChildren()
{
    // Inside the editor the card is a child that the cents readouts and the confidence strip,
    // brought forward by the sync, would cover. Its own window is always on top already; raising
    // it would, on X11, ask the window manager to activate it (and wait for the X server) on every
    // tick of the timer.
    if (settingsPanel != nullptr && !settingsInOwnWindow)
        settingsPanel->toFront(false);
}

//==============================================================================
void TarvixAudioProcessorEditor::createClickCatchers()
{
    settingsDismissCatcher = std::make_unique<SettingsDismissCatcher>(*this);
    addAndMakeVisible(*settingsDismissCatcher);
    settingsDismissCatcher->setBounds(getLocalBounds());
    // Without the keyboard: the card's window keeps it, so Escape reaches the card.
    settingsDismissCatcher->toFront(false);

    settingsHostCatcher = std::make_unique<SettingsHostClickCatcher>(*this);
    if (SettingsHostClickCatcher::canShowAsWindow() && anyDisplayKnown())
    {
        settingsHostCatcher->addToDesktop(juce::ComponentPeer::windowIsTemporary
                                          | juce::ComponentPeer::windowIgnoresKeyPresses);
        settingsHostCatcher->setAlwaysOnTop(true);
        settingsHostCatcher->setVisible(true);
        settingsHostCatcher->toFront(false);
    }
    layoutHostCatcher();

    settingsOutsideWatcher = std::make_unique<SettingsOutsideClickWatcher>(*this);
    bringSettingsToFront();
}

void TarvixAudioProcessorEditor::layoutHostCatcher()
{
    if (settingsHostCatcher == nullptr)
        return;
    settingsHostCatcher->setBounds(SettingsHostClickCatcher::areaAround(*this));
    bringSettingsToFront();
}

void TarvixAudioProcessorEditor::layoutSettingsOverlays()
{
    if (settingsDismissCatcher != nullptr)
    {
        settingsDismissCatcher->setBounds(getLocalBounds());
        settingsDismissCatcher->toFront(false);
    }
    if (settingsHostCatcher != nullptr)
        layoutHostCatcher();
    if (settingsPanel == nullptr)
        return;
    if (settingsInOwnWindow)
        placeSettingsWindow();
    else
    {
        placeSettingsInEditor();
        bringSettingsToFront();
    }
}
