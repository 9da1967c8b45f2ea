/*
 * Feeds synthetic mouse and key input straight into a component's handlers, with no window or real
 * pointer. MouseDriver keeps the state JUCE carries between mouse events: press position and time,
 * held buttons, click count and whether the pointer has moved since the press. Every event it
 * sends is built by event() from that state, so a gesture must run press, then any dragTo calls,
 * then release. The key and focus helpers call the handler directly and then run the message loop
 * briefly, so anything the component posts arrives before the test checks.
 */
#include "ui/bench/UiEvents.h"

namespace tarvix::uitest
{

MouseDriver::MouseDriver(juce::Component& c) : target(c) {}

juce::MouseEvent MouseDriver::event(juce::Point<float> position, juce::ModifierKeys mods) const
{
    // The main mouse source stands in for the pointer, and the target is both the event component
    // and its originator. The down position, down time, click count and dragged flag come from the
    // last press.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &target, &target, juce::Time::getCurrentTime(),
                            downPosition, downTime, clicks, dragged);
}

void MouseDriver::move(juce::Point<float> position, juce::ModifierKeys mods)
{
    lastPosition = position;
    target.mouseMove(event(position, mods));
}

void MouseDriver::exit(juce::Point<float> position)
{
    lastPosition = position;
    target.mouseExit(event(position, {}));
}

void MouseDriver::press(juce::Point<float> position, juce::ModifierKeys buttons)
{
    downPosition = lastPosition = position;
    downTime = juce::Time::getCurrentTime();
    heldButtons = buttons;
    dragged = false;
    target.mouseDown(event(position, buttons));
}

void MouseDriver::dragTo(juce::Point<float> position, juce::ModifierKeys keys)
{
    lastPosition = position;
    // Once set, the flag stays set for the rest of the gesture. For example, press at (10,10),
    // drag to (12,10), then back to (10,10): the event still reports a drag.
    dragged = dragged || position != downPosition;
    // withFlags merges the keyboard flags into the held buttons. Left button plus shiftModifier
    // therefore arrives as a left-button drag with Shift down.
    target.mouseDrag(event(position, heldButtons.withFlags(keys.getRawFlags())));
}

void MouseDriver::release()
{
    // JUCE reports the buttons that were held on the release event.
    target.mouseUp(event(lastPosition, heldButtons));
    // The buttons are cleared only after mouseUp has been sent, so the release event still carries
    // them.
    heldButtons = {};
}

void MouseDriver::click(juce::Point<float> position, juce::ModifierKeys buttons)
{
    clicks = 1;
    press(position, buttons);
    release();
}

void MouseDriver::doubleClick(juce::Point<float> position)
{
    clicks = 1;
    press(position, juce::ModifierKeys::leftButtonModifier);
    release();
    clicks = 2;
    press(position, juce::ModifierKeys::leftButtonModifier);
    // This event is captured while the click count is 2, so mouseDoubleClick sees the second
    // press's count and position.
    const auto second = event(position, juce::ModifierKeys::leftButtonModifier);
    release();
    target.mouseDoubleClick(second);
    // The count goes back to 1 so that a later press or click is reported as a single click.
    clicks = 1;
}

void MouseDriver::wheel(juce::Point<float> position, float deltaY, float deltaX, juce::ModifierKeys keys)
{
    lastPosition = position;
    juce::MouseWheelDetails details{};
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    target.mouseWheelMove(event(position, keys), details);
}

void dispatchPendingMessages()
{
    // Posted messages are queued in order; a few milliseconds of dispatching delivers them.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

bool pressKey(juce::Component& c, const juce::KeyPress& key)
{
    const bool used = c.keyPressed(key);
    dispatchPendingMessages();
    return used;
}

bool pressReturn(juce::Component& c)
{
    return pressKey(c, juce::KeyPress(juce::KeyPress::returnKey));
}

bool pressEscape(juce::Component& c)
{
    return pressKey(c, juce::KeyPress(juce::KeyPress::escapeKey));
}

void typeText(juce::Component& c, const juce::String& text)
{
    // The loop walks the text one code point at a time. Empty text sends no keys but still
    // dispatches messages.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto ch = p.getAndAdvance();
        // The code point serves as both the key code and the typed character.
        c.keyPressed(juce::KeyPress((int) ch, juce::ModifierKeys(), ch));
    }
    dispatchPendingMessages();
}

void loseFocus(juce::Component& c)
{
    c.focusLost(juce::Component::focusChangedDirectly);
    dispatchPendingMessages();
}

} // namespace tarvix::uitest
