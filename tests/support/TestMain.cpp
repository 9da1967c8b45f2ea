#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// Every test binary runs with JUCE initialised (message manager, no display needed), so
// processors, parameters and timers behave as they do in a host.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // With DISPLAY unset JUCE falls back to ":0". A virtual display started by a test running in
    // parallel (app and UI display tests) may own that number and go away mid-run, which kills
    // this process with an X I/O error; naming a display that cannot exist keeps it headless.
    if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == '\0')
        setenv("DISPLAY", "unix:99999", 1);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
