#pragma once

#include "app/TarvixStandaloneWindow.h"

#include <memory>

namespace tarvix
{

// The desktop application: one processor with its editor in a window, or, on a machine without
// a display, the processor alone running on the audio devices.
class TarvixStandaloneApp : public juce::JUCEApplication
{
public:
    TarvixStandaloneApp();

    const juce::String getApplicationName() override { return "Tarvix"; }
    const juce::String getApplicationVersion() override { return "1.0.3"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override;

    static juce::PropertiesFile::Options settingsOptions();

private:
    static void moveSettingsFromOldPlace(const juce::File& settingsFile);

    juce::ApplicationProperties appProperties;
    std::unique_ptr<TarvixStandaloneWindow> mainWindow;
    // Used only when no window can be made.
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
};

} // namespace tarvix
