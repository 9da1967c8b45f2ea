#include "app/TarvixStandaloneApp.h"

#if JucePlugin_Build_Standalone

namespace tarvix
{

namespace
{
constexpr const char* makerFolder = "Vosmara Audio/Tarvix";

#if JUCE_LINUX || JUCE_BSD
// Where users and backup tools look for an application's settings: $XDG_CONFIG_HOME, or
// ~/.config when it is unset (or, against the XDG rules, not an absolute path).
juce::File configurationHome()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    if (juce::File::isAbsolutePath(fromEnvironment))
        return juce::File(fromEnvironment);
    return juce::File("~/.config");
}
#endif
} // namespace

juce::PropertiesFile::Options TarvixStandaloneApp::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tarvix";
    options.filenameSuffix = ".settings";
#if JUCE_LINUX || JUCE_BSD
    // On Linux JUCE takes the folder name as a path below the home folder; give it the whole path.
    options.folderName = configurationHome().getChildFile(makerFolder).getFullPathName();
#else
    options.folderName = makerFolder;
#endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

void TarvixStandaloneApp::moveSettingsFromOldPlace(const juce::File& settingsFile)
{
#if JUCE_LINUX || JUCE_BSD
    // Releases up to 1.0.3 kept the file loose in ~/.config. The first start after the update
    // moves it into the maker's folder, so it is read from there from now on and never again
    // from the old place.
    const juce::File oldPlace("~/.config/Tarvix.settings");
    if (settingsFile.exists() || !oldPlace.existsAsFile() || oldPlace == settingsFile)
        return;
    settingsFile.getParentDirectory().createDirectory();
    if (!oldPlace.moveFileTo(settingsFile))
        oldPlace.copyFileTo(settingsFile);
#else
    juce::ignoreUnused(settingsFile);
#endif
}

TarvixStandaloneApp::TarvixStandaloneApp()
{
    const auto options = settingsOptions();
    moveSettingsFromOldPlace(options.getDefaultFile());
    appProperties.setStorageParameters(options);
}

void TarvixStandaloneApp::initialise(const juce::String&)
{
    if (juce::Desktop::getInstance().getDisplays().displays.size() > 0)
    {
        mainWindow = std::make_unique<TarvixStandaloneWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings());
        mainWindow->setVisible(true);
        return;
    }

    // No display (a server, a session without X): still run the processor on the audio devices.
    pluginHolder = std::make_unique<juce::StandalonePluginHolder>(
        appProperties.getUserSettings(), false, juce::String(), nullptr,
        juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
}

void TarvixStandaloneApp::shutdown()
{
    if (pluginHolder != nullptr)
    {
        // Without a window the only way out is a signal, which never reaches systemRequestedQuit;
        // keep what MIDI input changed in the meantime.
        pluginHolder->savePluginState();
        pluginHolder = nullptr;
    }
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void TarvixStandaloneApp::systemRequestedQuit()
{
    if (pluginHolder != nullptr)
        pluginHolder->savePluginState();
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    // An open dialog or menu is dismissed first; quitting waits until it has gone.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay(100,
                                    []
                                    {
                                        if (auto* app = juce::JUCEApplicationBase::getInstance())
                                            app->systemRequestedQuit();
                                    });
        return;
    }
    quit();
}

} // namespace tarvix

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new tarvix::TarvixStandaloneApp();
}

#endif
