#pragma once

#include <juce_core/juce_core.h>

namespace tarvix
{

// The standalone app's start-up trail: one line per step of building the window, appended to a
// text file in the temporary folder, so a start that hangs or crashes on a user's machine leaves
// evidence of how far it got.
juce::File getStartupLogFile();

// Appends "<local time> | <message>" as one line. Never fails loudly: a log that cannot be written
// must not stop the app from starting.
void appendStartupLog(const juce::String& message);

} // namespace tarvix
