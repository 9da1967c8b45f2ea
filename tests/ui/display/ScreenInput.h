// Real X input for the display tests: xdotool run while the message loop goes on, the pointer put
// where JUCE sees it, and the keyboard handed to a window before typing. Every wait is a bounded
// poll of the message loop on a condition, never a fixed sleep.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvix::screen
{

// Runs the message loop until `done` holds or `limitMs` passes.
template <typename Predicate>
bool pumpUntil(Predicate done, double limitMs = 3000.0)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > limitMs)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

inline void pumpFor(double ms)
{
    pumpUntil([] { return false; }, ms);
}

// Runs xdotool with the message loop going, so the windows see the events as they come. False
// when it fails or does not finish in time (then it is stopped).
inline bool xdotool(const juce::StringArray& arguments, double limitMs = 5000.0)
{
    juce::ChildProcess process;
    juce::StringArray command{"xdotool"};
    command.addArray(arguments);
    if (!process.start(command, 0))
        return false;
    if (!pumpUntil([&] { return !process.isRunning(); }, limitMs))
    {
        process.kill();
        return false;
    }
    return process.getExitCode() == 0;
}

// What xwininfo says about the X window holding `c` (with the message loop going); empty when it
// has no window or xwininfo fails.
inline juce::String windowInfo(juce::Component& c, const juce::String& option = {})
{
    auto* peer = c.getPeer();
    if (peer == nullptr)
        return {};
    juce::StringArray command{"xwininfo", "-id", juce::String((juce::pointer_sized_uint) peer->getNativeHandle())};
    if (option.isNotEmpty())
        command.add(option);
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut))
        return {};
    // Read while it runs: a full pipe would hold it up.
    juce::String output;
    const double start = juce::Time::getMillisecondCounterHiRes();
    while (process.isRunning() && juce::Time::getMillisecondCounterHiRes() - start < 5000.0)
    {
        output += process.readAllProcessOutput();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    output += process.readAllProcessOutput();
    return output;
}

// The X window's place and size on the screen as the X server has them.
inline juce::Rectangle<int> windowGeometry(juce::Component& c)
{
    const auto lines = juce::StringArray::fromLines(windowInfo(c));
    const auto value = [&lines](const char* label)
    {
        for (const auto& line : lines)
            if (line.trim().startsWith(label))
                return line.fromFirstOccurrenceOf(":", false, false).trim().getIntValue();
        return -1;
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

// Whether the window manager has taken the window in: it then sits in a frame of the window
// manager's, not directly on the root window.
inline bool isFramedByWindowManager(juce::Component& c)
{
    const auto lines = juce::StringArray::fromLines(windowInfo(c, "-tree"));
    juce::String root, parent;
    for (const auto& line : lines)
    {
        if (line.trim().startsWith("Root window id:"))
            root = line.fromFirstOccurrenceOf(":", false, false).trim().upToFirstOccurrenceOf(" ", false, false);
        if (line.trim().startsWith("Parent window id:"))
            parent = line.fromFirstOccurrenceOf(":", false, false).trim().upToFirstOccurrenceOf(" ", false, false);
    }
    return root.isNotEmpty() && parent.isNotEmpty() && root != parent;
}

// <build>/artefacts/<name>, where the display tests leave their pictures for a person to look at.
// The build folder is the one holding CMakeCache.txt above the test executable.
inline juce::File artefactsFolder(const juce::String& name)
{
    auto dir = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    while (dir.getParentDirectory() != dir && !dir.getChildFile("CMakeCache.txt").existsAsFile())
        dir = dir.getParentDirectory();
    auto out = dir.getChildFile("artefacts").getChildFile(name);
    out.createDirectory();
    return out;
}

inline juce::Point<int> centreOnScreen(juce::Component& c)
{
    return c.localPointToGlobal(c.getLocalBounds().getCentre());
}

// Puts the pointer on the component and waits until JUCE sees it there. The window manager may
// still be placing or resizing a window, so the position is read again on each try.
inline bool pointAt(juce::Component& c)
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        // (Not with --sync: it waits forever when the pointer is already there.)
        const auto p = centreOnScreen(c);
        xdotool({"mousemove", juce::String(p.x), juce::String(p.y)});
        if (pumpUntil([&] { return c.isMouseOver(true); }, 100.0))
            return true;
    }
    return false;
}

// Makes the X server give the keyboard to the window holding `c`, and waits until it has.
// JUCE moves its own keyboard focus only inside a window that holds the X focus; a click's request
// for that focus races the window manager's own focus handling, so a test that types does this
// first instead of hoping the click wins.
inline bool giveKeyboardToWindowOf(juce::Component& c)
{
    auto* peer = c.getPeer();
    if (peer == nullptr)
        return false;
    const auto window = juce::String((juce::pointer_sized_uint) peer->getNativeHandle());
    for (int attempt = 0; attempt < 5 && !peer->isFocused(); ++attempt)
    {
        xdotool({"windowactivate", "--sync", window}, 2000.0);
        xdotool({"windowfocus", "--sync", window}, 2000.0);
        pumpUntil([peer] { return peer->isFocused(); }, 500.0);
    }
    return peer->isFocused();
}

} // namespace tarvix::screen
