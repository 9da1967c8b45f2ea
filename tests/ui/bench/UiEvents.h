#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Synthetic input for UI tests and the gallery. Events go straight to the target's handlers
// (mouseDown, mouseDrag, keyPressed, ...), as JUCE would deliver them, so no display, window or
// real mouse is needed.
namespace tarvix::uitest
{

// One mouse gesture at a time on one component, in the component's own coordinates. It keeps
// what JUCE tracks between events (press position, buttons held, click count, whether the mouse
// has moved since the press), so drags carry the right mouseDownPos and modifiers.
class MouseDriver
{
public:
    explicit MouseDriver(juce::Component& target);

    void move(juce::Point<float> position, juce::ModifierKeys mods = {});
    void exit(juce::Point<float> position);

    // `buttons` picks the button (left by default) and may add keyboard modifiers.
    void press(juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    // Moves with the pressed buttons held; `keys` adds keyboard modifiers (e.g. shiftModifier).
    void dragTo(juce::Point<float> position, juce::ModifierKeys keys = {});
    void release();

    void click(juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    // Down, up, down, up and then mouseDoubleClick, the order JUCE uses.
    void doubleClick(juce::Point<float> position);
    // One wheel event; deltaY > 0 is wheel up.
    void wheel(juce::Point<float> position, float deltaY, float deltaX = 0.0f, juce::ModifierKeys keys = {});

private:
    juce::MouseEvent event(juce::Point<float> position, juce::ModifierKeys mods) const;

    juce::Component& target;
    juce::Point<float> downPosition, lastPosition;
    juce::ModifierKeys heldButtons;
    juce::Time downTime;
    int clicks = 1;
    bool dragged = false;
};

// Runs the message loop briefly, so messages JUCE posts to itself are delivered (a TextEditor
// reports Return, Escape and focus loss through posted messages).
void dispatchPendingMessages();

// Sends one key press to the component (as keyPressed) and dispatches what it posted; returns
// whether the key was used.
bool pressKey(juce::Component&, const juce::KeyPress&);
bool pressReturn(juce::Component&);
bool pressEscape(juce::Component&);
// Types each character of `text` as a key press.
void typeText(juce::Component&, const juce::String& text);
// Tells the component it lost keyboard focus, as when the user clicks elsewhere, and dispatches
// what that posted.
void loseFocus(juce::Component&);

} // namespace tarvix::uitest
