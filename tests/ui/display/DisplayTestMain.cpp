// Test main for UI tests on a real (virtual) X display.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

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
    // JUCE installs its forgiving X error handler (and Xlib's thread support) only in a
    // standalone app; without it a window's first property change can abort the process with a
    // BadAtom error. Declaring an application factory, never called, turns both on.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
