#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

// A tiny integer field of the settings panel (hours, minutes or seconds of a time). It is edited
// by typing up to three digits (committed by Return or by leaving the field), by vertical drag
// (one step per 6 px, after 3 px of slack) and by the wheel (Shift: steps of 5). A click without
// movement selects the whole text, so typing replaces it. The value lives only in the text.
class SettingsTimeDigit : public juce::Component
{
public:
    // Watches the mouse on the text editor, which covers the whole digit and takes its events.
    struct EditorMouseForwarder : public juce::MouseListener
    {
        explicit EditorMouseForwarder(SettingsTimeDigit& owner) : digit(owner) {}

        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

        SettingsTimeDigit& digit;
    };

    SettingsTimeDigit();
    ~SettingsTimeDigit() override;

    int minValue = 0;
    int maxValue = 59;
    // After a commit (whether or not the value changed), a drag step or a wheel step.
    std::function<void()> onChange;

    juce::TextEditor digitEditor;
    // Registered on digitEditor; what it receives drives the drag, the click and the wheel.
    EditorMouseForwarder mouseForwarder{*this};

    // Shows v clamped to the range; onChange is not called.
    void setValue(int v);
    // The text read as an integer (0 without digits), clamped to the range.
    int getValue() const;

    void resized() override;
    // The wheel is the digit's: it must not also scroll a panel the digit sits in.
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    int clamp(int v) const noexcept;
    void commit();
    void pressed(const juce::MouseEvent& e);
    void dragged(const juce::MouseEvent& e);
    void released();
    void wheelMoved(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);

    bool dragging = false;
    bool dragMoved = false;
    float dragStartY = 0.0f;
    int dragStartValue = 0;
    // Return and the focus loss that follows it are one commit, not two.
    bool committedSinceEdit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsTimeDigit)
};

} // namespace tarvix
