#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// Every test binary runs with JUCE initialised (message manager, no display needed), so
// processors, parameters and timers behave as they do in a host.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // With DISPLAY unset JUCE falls back to ":0", which can be a virtual display that a display test
    // running alongside has started and is about to stop; a headless test must stay headless.
    setenv("DISPLAY", "none", 0);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
