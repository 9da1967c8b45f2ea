#include "app/StartupLog.h"

namespace tarvix
{

juce::File getStartupLogFile()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile("Pondrel-standalone-startup.log");
}

void appendStartupLog(const juce::String& message)
{
    // e.g. "13 Dec 2026 6:55:12pm | StandaloneFilterWindow: ctor begin"
    const auto stamp = juce::Time::getCurrentTime().toString(true, true, true, false);
    const auto line = (stamp + " | " + message + "\r\n").removeCharacters("\r");

    // FileOutputStream opens an existing file positioned at its end, so this appends.
    juce::FileOutputStream out(getStartupLogFile());
    if (!out.openedOk())
        return;
    out.writeText(line, false, false, nullptr);
    out.flush();
}

} // namespace tarvix
