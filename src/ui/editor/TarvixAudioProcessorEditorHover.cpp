// The hover help the editor draws over its children, and the help of the settings card while
// that card is a window of its own.
#include "ui/editor/TarvixAudioProcessorEditor.h"

#include "ui/editor/SettingsOverlay.h"

void TarvixAudioProcessorEditor::configureHoverHelp()
{
    hoverHelp.isEnabled = [this] { return controller.viewState().tooltipsEnabled; };
    hoverHelp.getTipScale = [this] { return tipScale(); };
    hoverHelp.millisecondCounter = [this] { return static_cast<juce::uint32>(nowMs()); };
    // Nothing else may show a second tip.
    hoverHelp.onClear = [this] { tooltipWindow.hideTip(); };
}

float TarvixAudioProcessorEditor::tipScale() const
{
    // The box follows the controls' scale, which keeps the size from before the settings opened.
    int referenceWidth = getWidth(), referenceHeight = getHeight();
    if (settingsPanel != nullptr && sizeBeforeSettings.valid)
    {
        if (sizeBeforeSettings.width >= 1)
            referenceWidth = sizeBeforeSettings.width;
        if (sizeBeforeSettings.height >= 1)
            referenceHeight = sizeBeforeSettings.height;
    }
    return std::max(std::min(static_cast<float>(referenceHeight) / static_cast<float>(defaultHeight),
                             static_cast<float>(referenceWidth) / static_cast<float>(defaultWidth)),
                    0.75f);
}

void TarvixAudioProcessorEditor::mouseMove(const juce::MouseEvent& e)
{
    updateHover(e.getPosition());
}

void TarvixAudioProcessorEditor::mouseExit(const juce::MouseEvent&)
{
    if (!isMouseOverOrDragging(true))
        clearHoverTip();
}

void TarvixAudioProcessorEditor::updateHover(juce::Point<int> positionInEditor)
{
    hoverHelp.update(positionInEditor);
}

void TarvixAudioProcessorEditor::clearHoverTip()
{
    hoverHelp.clear();
}

void TarvixAudioProcessorEditor::suppressHoverTip(bool suppressed)
{
    hoverHelp.setSuppressed(suppressed);
}

void TarvixAudioProcessorEditor::tickHoverTip()
{
    hoverHelp.tick();
    if (settingsPanel != nullptr && settingsInOwnWindow)
        settingsPanel->getHoverHelp().tick();
}

void TarvixAudioProcessorEditor::paintOverChildren(juce::Graphics& g)
{
    keyboardNavigation.paint(g);
    hoverHelp.paint(g);
}
