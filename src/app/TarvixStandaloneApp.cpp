#include "app/TarvixStandaloneApp.h"

#if JucePlugin_Build_Standalone

namespace tarvix
{

juce::PropertiesFile::Options TarvixStandaloneApp::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tarvix";
    options.filenameSuffix = ".settings";
#if JUCE_LINUX || JUCE_BSD
    // On Linux the folder name is the whole path below the home folder: keep the file where
    // JUCE's standalone wrapper keeps it, ~/.config/Tarvix.settings.
    options.folderName = "~/.config";
#else
    options.folderName = "Vosmara Audio/Tarvix";
#endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

TarvixStandaloneApp::TarvixStandaloneApp()
{
    appProperties.setStorageParameters(settingsOptions());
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
