#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The host tests run on JUCE's message thread, as a host creates plug-ins there.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
