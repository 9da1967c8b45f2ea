#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace tarvix
{

// A small field showing a cents offset ("+12¢"). Vertical drag changes it (0.35 cent per pixel,
// a fifth of that with Shift), the wheel steps it by one cent per event, and a double-click opens
// typed entry ("15", "+15¢", "15c"). Every value sent is clamped to minCents..maxCents.
class InteractiveCentsReadout : public juce::Component, public juce::SettableTooltipClient
{
public:
    InteractiveCentsReadout();

    std::function<float()> getCents;          // empty reads as 0
    std::function<void(float)> onCentsChange; // without it drags, wheel and typing change nothing
    std::function<void()> onDragStart, onDragEnd; // a drag, from press to release
    float minCents = -100.0f;
    float maxCents = 100.0f;

    // Whole cents, halves to even, with a sign when not 0, then "¢".
    static juce::String formatCents(float cents);
    // A typed value: digits with an optional sign and point, "¢", "c" or "C" allowed around them.
    static std::optional<double> parseCents(const juce::String& text);

    bool isEditing() const noexcept { return entryEditor.isVisible(); }
    juce::TextEditor& getEntryEditor() noexcept { return entryEditor; }

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint(juce::Graphics&) override;
    void resized() override;

private:
    float currentCents() const;
    void send(double cents);
    void commitEntry();
    void cancelEntry();

    juce::TextEditor entryEditor;
    bool dragging = false;
    float dragStartY = 0.0f;
    float dragStartValue = 0.0f;
};

} // namespace tarvix
