#pragma once

namespace tarvix
{

// JUCE's Linux message loop reads X events when the X connection's socket becomes readable. A round
// trip to the X server made anywhere else (the pointer or the mouse buttons queried from a timer)
// reads every event that arrived before its reply into Xlib's own queue, and the socket then stays
// quiet: a click caught that way waits for the next event to come in, which on an idle desktop can
// be seconds later. Code that makes such round trips calls this afterwards; it hands whatever
// waits in the queue to JUCE's event handler. Does nothing without a display.
void dispatchStrandedWindowEvents();

} // namespace tarvix
