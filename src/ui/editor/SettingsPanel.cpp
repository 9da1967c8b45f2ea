/*
 * Builds the settings card's content: a title, section headers, toggle rows, combo boxes,
 * hour/minute/second digits for a custom detection length and a version line. Every control starts
 * from the Values passed in without sending notifications, and user changes go out through the
 * optional on... callbacks, which do nothing while empty. SettingsPanelLayout::layOut serves both
 * getContentHeight, with its last argument false, and resized, with it true, driven by fontScale
 * and largeLayout, which setScale updates. Presses in the title strip or around the version line
 * call onClose.
 */
#include "ui/editor/SettingsPanel.h"

#include "ui/editor/SettingsPanelLayout.h"

#include "ui/controls/UiFonts.h"

#include <cmath>

namespace
{
// Text colours: the title; section headers and the time digits' letters; row, combo and latency
// labels; the version line.
const juce::Colour titleColour(0xff70e8d8);
const juce::Colour headerColour(0xff9ab0b8);
const juce::Colour rowColour(0xffd0e8f0);
const juce::Colour versionColour(0xff8aa0a8);

const char* const versionText = "1.0.3";

// Shared by the pitchshifters row and its separate latency label so both show the same tooltip.
const char* const pitchshiftersHelp = "Pitchshifters mode (120ms latency)\nOff: classic frequency shift (adds Hz).\nOn: "
                                      "musical pitch change (notes move as real intervals).\nUses spectral pitch (~120 "
                                      "ms latency).";

} // namespace

//==============================================================================
SettingsPanel::SettingsPanel(const Values& initial)
{
    titleLabel.setText("Settings", juce::dontSendNotification);
    titleLabel.setJustificationType(juce::Justification::centred);
    titleLabel.setColour(juce::Label::textColourId, titleColour);
    titleLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(titleLabel);

    // Headers ignore clicks, like the title, so presses on them reach the panel's mouseDown and
    // its close-strip check.
    const std::pair<juce::Label*, const char*> headers[] = {
        {&visibilityHeader, "Visibility"}, {&detectionHeader, "Detection"}, {&processingHeader, "Processing"},
        {&midiHeader, "MIDI"}};
    for (const auto& [header, text] : headers)
    {
        header->setText(text, juce::dontSendNotification);
        header->setColour(juce::Label::textColourId, headerColour);
        header->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*header);
    }

    // Each tooltip's first line becomes the toggle's accessible title in setUpToggle.
    setUpToggle(tooltipsRow, "Tooltips", "Tooltips\nShow or hide these help tips.", initial.tooltips, onTooltips);
    setUpToggle(detectCentsRow, "Detect cents", "Detect cents\nShow fine tuning under the system key after Detect.",
                initial.detectCents, onDetectCents);
    setUpToggle(confidenceKeysRow, "Confidence keys",
                "Confidence keys\nShows other likely notes after Detect.\nClick one to use it.", initial.confidenceKeys,
                onConfidenceKeys);
    setUpToggle(mainFreqSplitterRow, "Main freq splitter",
                "Main freq splitter\nOriginal mode: show the left/right fine-zone split boxes next to the knob.",
                initial.mainFreqSplitter, onMainFreqSplitter);
    setUpToggle(customCurveWindowsRow, "Custom curve windows",
                "Custom curve windows\nCustom mode: show mapping curve boxes beside the range fields.\nDrag up/down to "
                "shape each half of the knob throw. Double-click to reset.",
                initial.customCurveWindows, onCustomCurveWindows);
    setUpToggle(keyFromBassRow, "Key from Bass", "Key from Bass\nReads the key mainly from the bass / low end.",
                initial.keyFromBass, onKeyFromBass);
    setUpToggle(setToKeyCentsRow, "Set to Key cents",
                "Set to Key cents\nUse fine tuning (cents) when shifting to a new key.", initial.setToKeyCents,
                onSetToKeyCents);
    setUpToggle(pitchshiftersRow, "Pitchshifters mode ", pitchshiftersHelp, initial.pitchshifters, onPitchshifters);
    // The pitchshifters label alone ignores clicks; the latency label beside it has no border and
    // repeats the row's tooltip.
    pitchshiftersRow.label.setInterceptsMouseClicks(false, false);
    pitchshiftersLatencyLabel.setText("(120ms latency)", juce::dontSendNotification);
    pitchshiftersLatencyLabel.setColour(juce::Label::textColourId, rowColour);
    pitchshiftersLatencyLabel.setInterceptsMouseClicks(false, false);
    pitchshiftersLatencyLabel.setTooltip(pitchshiftersHelp);
    pitchshiftersLatencyLabel.setBorderSize(juce::BorderSize<int>(0));
    addAndMakeVisible(pitchshiftersLatencyLabel);

    setUpCombo(materialLabel, materialBox, "Material",
               "Material\nWhat kind of audio you are detecting.\nAuto picks the best mode. Single note is for pure "
               "tones. Mix / loop is for busy tracks.");
    materialBox.addItem("Auto", 1);
    materialBox.addItem("Single note", 2);
    materialBox.addItem("Mix / loop", 3);
    // Modes are clamped to 0..2 and shifted by one into combo ids: materialMode 5 selects id 3, -1
    // selects id 1; onChange subtracts the one again.
    materialBox.setSelectedId(juce::jlimit(0, 2, initial.materialMode) + 1, juce::dontSendNotification);
    materialBox.onChange = [this]
    {
        if (onMaterial)
            onMaterial(materialBox.getSelectedId() - 1);
    };

    setUpCombo(bandLabel, bandBox, "Band",
               "Band\nWhich pitch range Detect listens to.\nOctave 3 or 3&4 focuses on mid-low notes. Full uses the "
               "whole range.");
    bandBox.addItem("Full", 1);
    bandBox.addItem("Octave 3", 2);
    bandBox.addItem("Octaves 3 & 4", 3);
    bandBox.setSelectedId(juce::jlimit(0, 2, initial.bandMode) + 1, juce::dontSendNotification);
    bandBox.onChange = [this]
    {
        if (onBand)
            onBand(bandBox.getSelectedId() - 1);
    };

    setUpCombo(lengthLabel, lengthBox, "Length",
               "Length\nHow long Detect listens before choosing a key.\nAuto stops when stable. Bars/beats follow "
               "tempo. Custom is a fixed time.");
    // Bar counts are their own ids, beats are lengthBeatsBaseId + 1..4; lengthChanged tells them
    // apart by these ranges, checking lengthAutoId first.
    lengthBox.addItem("Auto", lengthAutoId);
    for (int bars : {1, 2, 4, 8, 16})
        lengthBox.addItem(juce::String(bars) + (bars == 1 ? " Bar" : " Bars"), bars);
    for (int beats = 1; beats <= 4; ++beats)
        lengthBox.addItem(juce::String(beats) + (beats == 1 ? " Beat" : " Beats"), lengthBeatsBaseId + beats);
    // The custom item's text already shows the initial custom time.
    lengthBox.addItem(customItemText(initial.customHours, initial.customMinutes, initial.customSeconds),
                      lengthCustomId);
    lengthBox.setSelectedId(initialLengthId(initial.lengthKind, initial.bars, initial.beats),
                            juce::dontSendNotification);
    lengthBox.onChange = [this] { lengthChanged(); };

    // Hours run 0..10, minutes and seconds 0..59; setUpTimeDigit reads the length box's selection,
    // so it must run after that is set.
    setUpTimeDigit(hoursLabel, hoursDigit, "H", 10, initial.customHours);
    setUpTimeDigit(minutesLabel, minutesDigit, "M", 59, initial.customMinutes);
    setUpTimeDigit(secondsLabel, secondsDigit, "S", 59, initial.customSeconds);

    setUpCombo(notesLabel, notesBox, "Notes",
               "MIDI notes\nHow MIDI notes drive Set to Key.\nSet to Key octave stays in the current octave. Full "
               "range uses each note as played.");
    notesLabel.setJustificationType(juce::Justification::centredLeft);
    notesBox.addItem("Set to Key octave", 1);
    notesBox.addItem("Full range", 2);
    // midiRangeMode 1 selects Full range (id 2); any other value selects Set to Key octave;
    // onChange maps back to 1 or 0.
    notesBox.setSelectedId(initial.midiRangeMode == 1 ? 2 : 1, juce::dontSendNotification);
    notesBox.onChange = [this]
    {
        if (onMidiRange)
            onMidiRange(notesBox.getSelectedId() == 2 ? 1 : 0);
    };

    versionLabel.setText(juce::String("Tarvix  v") + versionText, juce::dontSendNotification);
    versionLabel.setJustificationType(juce::Justification::centred);
    versionLabel.setColour(juce::Label::textColourId, versionColour);
    versionLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(versionLabel);

    applyFonts();
    // The initial size is the compact layout at scale 1, 320 pixels wide.
    setSize(320, getContentHeight(320, 1.0f, false));
}

SettingsPanel::~SettingsPanel() = default;

// The click handler holds a reference to the callback member and reads it at click time, so
// handlers assigned after construction, as wirePanel does, still fire.
void SettingsPanel::setUpToggle(Row& row, const juce::String& text, const juce::String& tooltip, bool initial,
                                std::function<void(bool)>& callback)
{
    row.label.setText(text, juce::dontSendNotification);
    row.label.setColour(juce::Label::textColourId, rowColour);
    row.label.setTooltip(tooltip);
    row.toggle.setTooltip(tooltip);
    // For the tooltips row the title is "Tooltips", the text before the first newline.
    row.toggle.setTitle(tooltip.upToFirstOccurrenceOf("\n", false, false));
    row.toggle.setToggleState(initial, juce::dontSendNotification);
    row.toggle.onClick = [&row, &callback]
    {
        if (callback)
            callback(row.toggle.getToggleState());
    };
    addAndMakeVisible(row.label);
    addAndMakeVisible(row.toggle);
}

void SettingsPanel::setUpCombo(juce::Label& label, juce::ComboBox& box, const juce::String& text,
                               const juce::String& tooltip)
{
    label.setText(text, juce::dontSendNotification);
    label.setColour(juce::Label::textColourId, rowColour);
    label.setTooltip(tooltip);
    box.setTooltip(tooltip);
    box.setTitle(text);
    addAndMakeVisible(label);
    addAndMakeVisible(box);
}

void SettingsPanel::setUpTimeDigit(juce::Label& label, tarvix::SettingsTimeDigit& digit, const juce::String& letter,
                                   int maxValue, int value)
{
    label.setText(letter, juce::dontSendNotification);
    label.setColour(juce::Label::textColourId, headerColour);
    label.setJustificationType(juce::Justification::centred);
    label.setBorderSize(juce::BorderSize<int>(0));
    label.setInterceptsMouseClicks(false, false);
    digit.minValue = 0;
    digit.maxValue = maxValue;
    digit.setValue(value);
    // Any letter other than "H" or "M" is titled Seconds.
    digit.setTitle(letter == "H" ? "Hours" : (letter == "M" ? "Minutes" : "Seconds"));
    digit.onChange = [this] { applyCustomTime(); };
    // The letter and digit are shown only while Custom is the selected length.
    const bool shown = customTimeShown();
    addChildComponent(label);
    addChildComponent(digit);
    label.setVisible(shown);
    digit.setVisible(shown);
}

//==============================================================================
juce::String SettingsPanel::customItemText(int hours, int minutes, int seconds)
{
    // Negative parts count as zero: 0 h 2 m 5 s gives "125 s", and a total of zero gives the
    // placeholder text.
    const int total = (std::max(hours, 0) * 60 + std::max(minutes, 0)) * 60 + std::max(seconds, 0);
    if (total <= 0)
        return "Custom time...";
    return juce::String(total) + " s";
}

int SettingsPanel::initialLengthId(int lengthKind, int bars, int beats)
{
    // Kind 3 is Auto, 2 Custom, 1 beats clamped to 1..4 (beats 7 gives lengthBeatsBaseId + 4); any
    // other kind is bars, where a count outside 1, 2, 4, 8, 16 falls back to 2.
    switch (lengthKind)
    {
    case 3:
        return lengthAutoId;
    case 2:
        return lengthCustomId;
    case 1:
        return juce::jlimit(1, 4, beats) + lengthBeatsBaseId;
    default:
        return (bars == 1 || bars == 2 || bars == 4 || bars == 8 || bars == 16) ? bars : 2;
    }
}

bool SettingsPanel::customTimeShown() const
{
    return lengthBox.getSelectedId() == lengthCustomId;
}

// Shows or hides the time digits, reports the new length through the callback matching the id's
// range, with Custom resending the current digits, then asks for a new layout because the visible
// rows changed the content height.
void SettingsPanel::lengthChanged()
{
    const bool custom = customTimeShown();
    for (juce::Component* c : std::initializer_list<juce::Component*>{&hoursLabel, &minutesLabel, &secondsLabel,
                                                                       &hoursDigit, &minutesDigit, &secondsDigit})
        c->setVisible(custom);

    const int id = lengthBox.getSelectedId();
    if (id == lengthAutoId)
    {
        if (onLengthAuto)
            onLengthAuto();
    }
    else if (id >= 1 && id <= 16)
    {
        if (onLengthBars)
            onLengthBars(id);
    }
    else if (id > lengthBeatsBaseId && id <= lengthBeatsBaseId + 4)
    {
        if (onLengthBeats)
            onLengthBeats(id - lengthBeatsBaseId);
    }
    else if (id == lengthCustomId)
    {
        applyCustomTime();
    }

    if (onRelayout)
        onRelayout();
    if (auto* parent = getParentComponent())
        parent->resized();
}

void SettingsPanel::applyCustomTime()
{
    const int hours = hoursDigit.getValue();
    const int minutes = minutesDigit.getValue();
    const int seconds = secondsDigit.getValue();
    hoursDigit.setValue(hours);
    minutesDigit.setValue(minutes);
    secondsDigit.setValue(seconds);

    // Asked before the rename: the box reports no selection while its text differs from the item's.
    const bool customSelected = lengthBox.getSelectedId() == lengthCustomId;
    // The renamed item is selected again without notification so the box shows the new text
    // instead of losing its selection.
    lengthBox.changeItemText(lengthCustomId, customItemText(hours, minutes, seconds));
    if (customSelected)
        lengthBox.setSelectedId(lengthCustomId, juce::dontSendNotification); // shows the new text

    // Sent on every digit change, even while another length is selected.
    if (onLengthCustom)
        onLengthCustom(hours, minutes, seconds);
}

//==============================================================================
void SettingsPanel::setScale(int width, int height, float scale, bool large)
{
    // The scale never drops below 1, the width below 320 or the height below 1.
    fontScale = std::max(scale, 1.0f);
    largeLayout = large;
    applyFonts();
    setSize(std::max(width, 320), std::max(height, 1));
    resized(); // the fonts changed even when the size did not
}

void SettingsPanel::applyFonts()
{
    // Every font follows one factor from lengthScale; base sizes are 15 for the title, 12 for
    // headers, 13 for rows and labels, 11 for the version.
    const float k = SettingsPanelLayout::lengthScale(fontScale, largeLayout);
    titleLabel.setFont(tarvix::UiFonts::bold(15.0f * k));
    for (auto* header : {&visibilityHeader, &detectionHeader, &processingHeader, &midiHeader})
        header->setFont(tarvix::UiFonts::bold(12.0f * k));

    const auto rowFont = tarvix::UiFonts::font(13.0f * k);
    for (auto* row : {&tooltipsRow, &detectCentsRow, &confidenceKeysRow, &mainFreqSplitterRow, &customCurveWindowsRow,
                      &keyFromBassRow, &setToKeyCentsRow})
        row->label.setFont(rowFont);
    // The pitchshifters label alone is bold among the rows.
    pitchshiftersRow.label.setFont(tarvix::UiFonts::bold(13.0f * k));
    pitchshiftersLatencyLabel.setFont(rowFont);
    for (auto* label : {&materialLabel, &bandLabel, &lengthLabel, &notesLabel, &hoursLabel, &minutesLabel,
                        &secondsLabel})
        label->setFont(rowFont);
    for (auto* digit : {&hoursDigit, &minutesDigit, &secondsDigit})
        digit->digitEditor.applyFontToAllText(rowFont);
    versionLabel.setFont(tarvix::UiFonts::font(11.0f * k));
}

int SettingsPanel::getContentHeight(int width, float scale, bool large) const
{
    // Measures at any width and scale with the routine resized uses to place the children, so
    // callers can size the panel before calling setScale.
    return SettingsPanelLayout::layOut(*const_cast<SettingsPanel*>(this), width, scale, large, false);
}

void SettingsPanel::resized()
{
    SettingsPanelLayout::layOut(*this, getWidth(), fontScale, largeLayout, true);
}

//==============================================================================
bool SettingsPanel::isInCloseStrip(juce::Point<int> position) const
{
    // The close strip is everything above the larger of the title's bottom and padding plus one
    // row height, and everything from one row gap above the version label downward.
    const auto m = SettingsPanelLayout::lengthsAt(SettingsPanelLayout::lengthScale(fontScale, largeLayout));
    if (position.y < std::max(titleLabel.getBottom(), m.padding + m.rowHeight))
        return true;
    return position.y >= versionLabel.getY() - m.rowGap;
}

void SettingsPanel::mouseDown(const juce::MouseEvent& e)
{
    // Nothing happens while onClose is unset.
    if (isInCloseStrip(e.getPosition()) && onClose)
        onClose();
}

void SettingsPanel::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // A vertical gradient fills the rounded card; the outline is inset half a pixel, and a thin
    // bar runs 12 pixels in from each side at y 8.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1a2228), 0.0f, 0.0f, juce::Colour(0xff0a0c0e), 0.0f,
                                           bounds.getHeight(), false));
    g.fillRoundedRectangle(bounds, 10.0f);
    g.setColour(juce::Colour(0x5940e8d0));
    g.drawRoundedRectangle(bounds.reduced(0.5f), 10.0f, 1.2f);
    g.setColour(juce::Colour(0x3340e8d0));
    g.fillRoundedRectangle(12.0f, 8.0f, bounds.getWidth() - 24.0f, 2.0f, 1.0f);
}
