#pragma once

#include "ui/controls/SettingsTimeDigit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The card of options behind the product title: what the editor shows, how Detect listens, how
// the sound is processed and how MIDI notes drive Set to Key. It knows nothing of the processor:
// it starts from the values it is given and reports every change at once through its callbacks,
// so nothing waits to be applied when the card closes.
class SettingsPanel : public juce::Component
{
public:
    // The Length box's item IDs: bars are 1..16, beats 101..104.
    static constexpr int lengthAutoId = 300;
    static constexpr int lengthCustomId = 200;
    static constexpr int lengthBeatsBaseId = 100;

    struct Values
    {
        bool tooltips = false, detectCents = true, confidenceKeys = true, mainFreqSplitter = false;
        bool customCurveWindows = false, keyFromBass = true, setToKeyCents = true, pitchshifters = false;
        int materialMode = 1, bandMode = 2, midiRangeMode = 0;
        int lengthKind = 0, bars = 2, beats = 4; // kinds: 0 bars, 1 beats, 2 custom time, 3 auto
        int customHours = 0, customMinutes = 0, customSeconds = 2;
    };

    explicit SettingsPanel(const Values& initial);
    ~SettingsPanel() override;

    std::function<void(bool)> onTooltips, onDetectCents, onConfidenceKeys, onMainFreqSplitter, onCustomCurveWindows,
        onKeyFromBass, onSetToKeyCents, onPitchshifters;
    std::function<void(int)> onMaterial, onBand, onMidiRange;
    std::function<void()> onLengthAuto;
    std::function<void(int)> onLengthBars, onLengthBeats;
    std::function<void(int, int, int)> onLengthCustom;
    std::function<void()> onRelayout, onClose;

    // The height the card needs at a width, font scale and layout; one row more while the custom
    // time row is shown.
    int getContentHeight(int width, float scale, bool large) const;
    void setScale(int width, int height, float scale, bool large);
    float getFontScale() const noexcept { return fontScale; }
    bool isLargeLayout() const noexcept { return largeLayout; }

    // Reads the three time digits, writes them back within their ranges, renames the custom item
    // and reports the time.
    void applyCustomTime();
    static juce::String customItemText(int hours, int minutes, int seconds);
    static int initialLengthId(int lengthKind, int bars, int beats);

    // Whether the Length box holds the custom time, whose digits then take a row of their own.
    bool customTimeShown() const;

    // The strips at the top and bottom of the card, where a click closes the settings.
    bool isInCloseStrip(juce::Point<int> position) const;

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override;

    // Reached by tests and by the hover help, which reads the rows' tooltips.
    struct Row
    {
        juce::Label label;
        juce::ToggleButton toggle;
    };
    Row tooltipsRow, detectCentsRow, confidenceKeysRow, mainFreqSplitterRow, customCurveWindowsRow, keyFromBassRow,
        setToKeyCentsRow, pitchshiftersRow;
    juce::Label pitchshiftersLatencyLabel;
    juce::Label materialLabel, bandLabel, lengthLabel, notesLabel;
    juce::ComboBox materialBox, bandBox, lengthBox, notesBox;
    juce::Label hoursLabel, minutesLabel, secondsLabel;
    tarvix::SettingsTimeDigit hoursDigit, minutesDigit, secondsDigit;
    juce::Label titleLabel, versionLabel;
    juce::Label visibilityHeader, detectionHeader, processingHeader, midiHeader;

private:
    void lengthChanged();
    void applyFonts();
    void setUpToggle(Row&, const juce::String& text, const juce::String& tooltip, bool initial,
                     std::function<void(bool)>& callback);
    void setUpCombo(juce::Label&, juce::ComboBox&, const juce::String& text, const juce::String& tooltip);
    void setUpTimeDigit(juce::Label&, tarvix::SettingsTimeDigit&, const juce::String& letter, int maxValue, int value);

    float fontScale = 1.0f;
    bool largeLayout = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsPanel)
};
