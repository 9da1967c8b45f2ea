#pragma once

#include "app/StandaloneIncludes.h"

#include <memory>

namespace tarvix
{

// The standalone app's main window: JUCE's standalone filter window (the plug-in holder with the
// processor and the audio devices, the "Options" menu, the muted-input notification bar) with the
// start-up trail written to the start-up log and the stored position clamped onto a display that
// still exists.
class TarvixStandaloneWindow : public juce::DocumentWindow, private juce::Button::Listener
{
public:
    enum MenuItem
    {
        audioSettingsItem = 1,
        saveStateItem = 2,
        loadStateItem = 3,
        resetStateItem = 4
    };

    static constexpr int positionNotStored = -100;

    // settings: the app's user settings; the window reads and writes them but never owns them.
    TarvixStandaloneWindow(const juce::String& title, juce::Colour backgroundColour,
                           juce::PropertySet* settings);
    ~TarvixStandaloneWindow() override;

    juce::StandalonePluginHolder* getPluginHolder() const noexcept { return pluginHolder.get(); }
    juce::AudioProcessor* getAudioProcessor() const noexcept;

    // Replaces the processor with a freshly constructed one and forgets the stored state.
    void resetToDefaultState();
    void handleMenuResult(int result);

    void closeButtonPressed() override;
    void resized() override;

    // Where a window of the given size goes: at the stored corner, kept inside the user area of
    // the display showing most of it (or the nearest one when it is on none), else centred on the
    // primary display. displays are (total area, user area) pairs; the first is the primary.
    struct DisplayArea
    {
        juce::Rectangle<int> totalArea, userArea;
    };
    static juce::Rectangle<int> placeWindow(int storedX, int storedY, int width, int height,
                                            const juce::Array<DisplayArea>& displays);

private:
    class MainContentComponent;
    struct DecoratorConstrainer;

    void updateContent();
    void buttonClicked(juce::Button*) override;
    juce::Rectangle<int> initialBounds() const;

    juce::TextButton optionsButton{"Options"};
    std::unique_ptr<DecoratorConstrainer> decoratorConstrainer;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TarvixStandaloneWindow)
};

} // namespace tarvix
