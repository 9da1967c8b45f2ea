#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The host tests run on JUCE's message thread, as a host creates plug-ins there.
namespace
{
juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // On a display (the editor tests), JUCE installs its forgiving X error handler only in an
    // app; declaring an application factory, never called, turns it on.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
