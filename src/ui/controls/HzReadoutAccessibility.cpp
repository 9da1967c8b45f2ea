/*
 * Builds the screen-reader handler for the Hz glass. It uses the slider role and a text value
 * interface that reads the shown value through formatHz with " Hz" appended. Written text goes to
 * onTextEntered when that is set, and otherwise becomes a number clamped to ±maxHz for onHzChange.
 * The interface holds a reference to the readout, so it must not outlive it.
 */
#include "ui/controls/HzReadoutAccessibility.h"

namespace tarvix
{

std::unique_ptr<juce::AccessibilityHandler> makeHzReadoutAccessibility(HzReadoutComponent& readout)
{
    class ShiftValue : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit ShiftValue(HzReadoutComponent& r) : readout(r) {}
        // The value is read-only exactly when neither callback is set, because setValueAsString
        // would then have nowhere to send the text.
        bool isReadOnly() const override { return !readout.onTextEntered && !readout.onHzChange; }
        juce::String getCurrentValueAsString() const override
        {
            return HzReadoutComponent::formatHz(readout.currentHz()) + " Hz";
        }
        void setValueAsString(const juce::String& text) override
        {
            if (readout.onTextEntered)
                readout.onTextEntered(text.trim());
            else if (readout.onHzChange)
                readout.onHzChange(juce::jlimit(-HzReadoutComponent::maxHz, HzReadoutComponent::maxHz,
                                                text.getFloatValue()));
            // Repaints at once, so the owner's new value shows without waiting for the follow
            // timer.
            readout.repaint();
        }

    private:
        HzReadoutComponent& readout;
    };

    return std::make_unique<juce::AccessibilityHandler>(
        readout, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces{std::make_unique<ShiftValue>(readout)});
}

} // namespace tarvix
