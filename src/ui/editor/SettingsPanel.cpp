#include "ui/editor/SettingsPanel.h"

#include "ui/controls/UiFonts.h"

#include <cmath>

namespace
{
const juce::Colour titleColour(0xff70e8d8);
const juce::Colour headerColour(0xff9ab0b8);
const juce::Colour rowColour(0xffd0e8f0);
const juce::Colour versionColour(0xff8aa0a8);

const char* const versionText = "1.0.3";

const char* const pitchshiftersHelp = "Pitchshifters mode (120ms latency)\nOff: classic frequency shift (adds Hz).\nOn: "
                                      "musical pitch change (notes move as real intervals).\nUses spectral pitch (~120 "
                                      "ms latency).";

// Lengths of the card at scale 1; every one is scaled and rounded the same way.
struct Lengths
{
    int padding, rowHeight, headerHeight, titleHeight, footerHeight, rowGap, headerGap, sectionGap;
    int toggleWidth, letterWidth, digitWidth, minComboWidth, labelGap;
};

Lengths lengthsAt(float k)
{
    const auto px = [k](float v) { return std::max(1, juce::roundToInt(v * k)); };
    return {px(14), px(22), px(18), px(26), px(18), px(4), px(6), px(14),
            px(28), px(16), px(36), px(110), px(6)};
}

// The fonts and lengths grow with the scale only in the wide layout of a large card.
float lengthScale(float scale, bool large)
{
    return large ? std::max(scale, 1.0f) * 1.15f : 1.0f;
}
} // namespace

//==============================================================================
SettingsPanel::SettingsPanel(const Values& initial)
{
    titleLabel.setText("Settings", juce::dontSendNotification);
    titleLabel.setJustificationType(juce::Justification::centred);
    titleLabel.setColour(juce::Label::textColourId, titleColour);
    titleLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(titleLabel);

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
    lengthBox.addItem("Auto", lengthAutoId);
    for (int bars : {1, 2, 4, 8, 16})
        lengthBox.addItem(juce::String(bars) + (bars == 1 ? " Bar" : " Bars"), bars);
    for (int beats = 1; beats <= 4; ++beats)
        lengthBox.addItem(juce::String(beats) + (beats == 1 ? " Beat" : " Beats"), lengthBeatsBaseId + beats);
    lengthBox.addItem(customItemText(initial.customHours, initial.customMinutes, initial.customSeconds),
                      lengthCustomId);
    lengthBox.setSelectedId(initialLengthId(initial.lengthKind, initial.bars, initial.beats),
                            juce::dontSendNotification);
    lengthBox.onChange = [this] { lengthChanged(); };

    setUpTimeDigit(hoursLabel, hoursDigit, "H", 10, initial.customHours);
    setUpTimeDigit(minutesLabel, minutesDigit, "M", 59, initial.customMinutes);
    setUpTimeDigit(secondsLabel, secondsDigit, "S", 59, initial.customSeconds);

    setUpCombo(notesLabel, notesBox, "Notes",
               "MIDI notes\nHow MIDI notes drive Set to Key.\nSet to Key octave stays in the current octave. Full "
               "range uses each note as played.");
    notesLabel.setJustificationType(juce::Justification::centredLeft);
    notesBox.addItem("Set to Key octave", 1);
    notesBox.addItem("Full range", 2);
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
    setSize(320, getContentHeight(320, 1.0f, false));
}

SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::setUpToggle(Row& row, const juce::String& text, const juce::String& tooltip, bool initial,
                                std::function<void(bool)>& callback)
{
    row.label.setText(text, juce::dontSendNotification);
    row.label.setColour(juce::Label::textColourId, rowColour);
    row.label.setTooltip(tooltip);
    row.toggle.setTooltip(tooltip);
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
    digit.setTitle(letter == "H" ? "Hours" : (letter == "M" ? "Minutes" : "Seconds"));
    digit.onChange = [this] { applyCustomTime(); };
    const bool shown = customTimeShown();
    addChildComponent(label);
    addChildComponent(digit);
    label.setVisible(shown);
    digit.setVisible(shown);
}

//==============================================================================
juce::String SettingsPanel::customItemText(int hours, int minutes, int seconds)
{
    const int total = (std::max(hours, 0) * 60 + std::max(minutes, 0)) * 60 + std::max(seconds, 0);
    if (total <= 0)
        return "Custom time...";
    return juce::String(total) + " s";
}

int SettingsPanel::initialLengthId(int lengthKind, int bars, int beats)
{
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
    lengthBox.changeItemText(lengthCustomId, customItemText(hours, minutes, seconds));
    if (customSelected)
        lengthBox.setSelectedId(lengthCustomId, juce::dontSendNotification); // shows the new text

    if (onLengthCustom)
        onLengthCustom(hours, minutes, seconds);
}

//==============================================================================
void SettingsPanel::setScale(int width, int height, float scale, bool large)
{
    fontScale = std::max(scale, 1.0f);
    largeLayout = large;
    applyFonts();
    setSize(std::max(width, 320), std::max(height, 1));
    resized(); // the fonts changed even when the size did not
}

void SettingsPanel::applyFonts()
{
    const float k = lengthScale(fontScale, largeLayout);
    titleLabel.setFont(tarvix::UiFonts::bold(15.0f * k));
    for (auto* header : {&visibilityHeader, &detectionHeader, &processingHeader, &midiHeader})
        header->setFont(tarvix::UiFonts::bold(12.0f * k));

    const auto rowFont = tarvix::UiFonts::font(13.0f * k);
    for (auto* row : {&tooltipsRow, &detectCentsRow, &confidenceKeysRow, &mainFreqSplitterRow, &customCurveWindowsRow,
                      &keyFromBassRow, &setToKeyCentsRow})
        row->label.setFont(rowFont);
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
    return const_cast<SettingsPanel*>(this)->layOut(width, scale, large, false);
}

void SettingsPanel::resized()
{
    layOut(getWidth(), fontScale, largeLayout, true);
}

int SettingsPanel::layOut(int width, float scale, bool large, bool apply)
{
    const float k = lengthScale(scale, large);
    const auto m = lengthsAt(k);
    const int pad = m.padding;
    const int inner = std::max(0, width - 2 * pad);

    const auto place = [apply](juce::Component& c, juce::Rectangle<int> r)
    {
        if (apply)
            c.setBounds(r);
    };

    const auto rowSpan = [&m](int rows) { return rows * m.rowHeight + std::max(0, rows - 1) * m.rowGap; };
    const auto sectionHeight = [&](int rows) { return m.headerHeight + m.headerGap + rowSpan(rows); };

    const int detectionRows = 4 + (customTimeShown() ? 1 : 0);

    // A section: its header, then rows of a label on the left and a control on the right.
    const auto layOutSection = [&](juce::Rectangle<int> column, juce::Label& header,
                                   std::initializer_list<std::function<void(juce::Rectangle<int>)>> rows)
    {
        place(header, column.removeFromTop(m.headerHeight));
        column.removeFromTop(m.headerGap);
        for (const auto& row : rows)
        {
            row(column.removeFromTop(m.rowHeight));
            column.removeFromTop(m.rowGap);
        }
    };

    const auto toggleRow = [&](Row& r)
    {
        return [&, rr = &r](juce::Rectangle<int> line)
        {
            place(rr->toggle, line.removeFromRight(m.toggleWidth));
            line.removeFromRight(m.labelGap);
            place(rr->label, line);
        };
    };
    const auto comboRow = [&](juce::Label& label, juce::ComboBox& box)
    {
        return [&, l = &label, b = &box](juce::Rectangle<int> line)
        {
            const int lower = std::min(m.minComboWidth, line.getWidth());
            const int upper = std::max(lower, line.getWidth() - 4 * m.letterWidth);
            const int comboWidth = juce::jlimit(lower, upper, line.getWidth() * 11 / 20);
            place(*b, line.removeFromRight(comboWidth));
            line.removeFromRight(m.labelGap);
            place(*l, line);
        };
    };
    const auto customTimeRow = [&](juce::Rectangle<int> line)
    {
        const std::pair<juce::Label*, tarvix::SettingsTimeDigit*> parts[] = {
            {&secondsLabel, &secondsDigit}, {&minutesLabel, &minutesDigit}, {&hoursLabel, &hoursDigit}};
        for (const auto& [letter, digit] : parts)
        {
            place(*digit, line.removeFromRight(m.digitWidth));
            place(*letter, line.removeFromRight(m.letterWidth));
            line.removeFromRight(m.rowGap);
        }
    };
    const auto pitchRow = [&](juce::Rectangle<int> line)
    {
        place(pitchshiftersRow.toggle, line.removeFromRight(m.toggleWidth));
        line.removeFromRight(m.labelGap);
        const auto boldWidth = juce::roundToInt(
            pitchshiftersRow.label.getFont().getStringWidthFloat(pitchshiftersRow.label.getText()));
        const auto border = pitchshiftersRow.label.getBorderSize().getLeftAndRight();
        place(pitchshiftersRow.label, line.removeFromLeft(std::min(line.getWidth(), boldWidth + border)));
        place(pitchshiftersLatencyLabel, line);
    };

    const auto layOutVisibility = [&](juce::Rectangle<int> column)
    {
        layOutSection(column, visibilityHeader,
                      {toggleRow(tooltipsRow), toggleRow(detectCentsRow), toggleRow(confidenceKeysRow),
                       toggleRow(mainFreqSplitterRow), toggleRow(customCurveWindowsRow)});
    };
    const auto layOutDetection = [&](juce::Rectangle<int> column)
    {
        if (customTimeShown())
            layOutSection(column, detectionHeader,
                          {toggleRow(keyFromBassRow), comboRow(materialLabel, materialBox), comboRow(bandLabel, bandBox),
                           comboRow(lengthLabel, lengthBox), customTimeRow});
        else
            layOutSection(column, detectionHeader,
                          {toggleRow(keyFromBassRow), comboRow(materialLabel, materialBox), comboRow(bandLabel, bandBox),
                           comboRow(lengthLabel, lengthBox)});
    };
    const auto layOutMidi = [&](juce::Rectangle<int> column)
    { layOutSection(column, midiHeader, {comboRow(notesLabel, notesBox)}); };
    const auto layOutProcessing = [&](juce::Rectangle<int> column)
    { layOutSection(column, processingHeader, {pitchRow, toggleRow(setToKeyCentsRow)}); };

    const int visibilityHeight = sectionHeight(5);
    const int detectionHeight = sectionHeight(detectionRows);
    const int midiHeight = sectionHeight(1);
    const int processingHeight = sectionHeight(2);

    const int sectionsTop = pad + m.titleHeight + m.headerGap;
    int sectionsHeight = 0;
    if (!large)
    {
        int y = sectionsTop;
        layOutVisibility({pad, y, inner, visibilityHeight});
        y += visibilityHeight + m.sectionGap;
        layOutDetection({pad, y, inner, detectionHeight});
        y += detectionHeight + m.sectionGap;
        layOutMidi({pad, y, inner, midiHeight});
        y += midiHeight + m.sectionGap;
        layOutProcessing({pad, y, inner, processingHeight});
        sectionsHeight = y + processingHeight - sectionsTop;
    }
    else if (width < 3 * juce::roundToInt(200.0f * 1.15f * std::max(scale, 1.0f)) + 40)
    {
        const int columnWidth = std::max(0, (inner - m.sectionGap) / 2);
        const int rightX = pad + columnWidth + m.sectionGap;
        const int firstHeight = std::max(visibilityHeight, detectionHeight);
        layOutVisibility({pad, sectionsTop, columnWidth, visibilityHeight});
        layOutDetection({rightX, sectionsTop, columnWidth, detectionHeight});
        const int secondTop = sectionsTop + firstHeight + m.sectionGap;
        layOutMidi({pad, secondTop, columnWidth, midiHeight});
        layOutProcessing({rightX, secondTop, columnWidth, processingHeight});
        sectionsHeight = firstHeight + m.sectionGap + std::max(midiHeight, processingHeight);
    }
    else
    {
        const int columnWidth = std::max(0, (inner - 2 * m.sectionGap) / 3);
        const int thirdX = pad + 2 * (columnWidth + m.sectionGap);
        layOutVisibility({pad, sectionsTop, columnWidth, visibilityHeight});
        layOutDetection({pad + columnWidth + m.sectionGap, sectionsTop, columnWidth, detectionHeight});
        layOutMidi({thirdX, sectionsTop, columnWidth, midiHeight});
        layOutProcessing({thirdX, sectionsTop + midiHeight + m.sectionGap, columnWidth, processingHeight});
        sectionsHeight = std::max({visibilityHeight, detectionHeight, midiHeight + m.sectionGap + processingHeight});
    }

    const int contentHeight = sectionsTop + sectionsHeight + m.sectionGap + m.footerHeight + pad;
    if (apply)
    {
        titleLabel.setBounds(pad, pad, inner, m.titleHeight);
        // The footer stays at the bottom when the card is taller than its content.
        versionLabel.setBounds(pad, std::max(contentHeight, getHeight()) - pad - m.footerHeight, inner,
                               m.footerHeight);
    }
    return contentHeight;
}

//==============================================================================
bool SettingsPanel::isInCloseStrip(juce::Point<int> position) const
{
    const auto m = lengthsAt(lengthScale(fontScale, largeLayout));
    if (position.y < std::max(titleLabel.getBottom(), m.padding + m.rowHeight))
        return true;
    return position.y >= versionLabel.getY() - m.rowGap;
}

void SettingsPanel::mouseDown(const juce::MouseEvent& e)
{
    if (isInCloseStrip(e.getPosition()) && onClose)
        onClose();
}

void SettingsPanel::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1a2228), 0.0f, 0.0f, juce::Colour(0xff0a0c0e), 0.0f,
                                           bounds.getHeight(), false));
    g.fillRoundedRectangle(bounds, 10.0f);
    g.setColour(juce::Colour(0x5940e8d0));
    g.drawRoundedRectangle(bounds.reduced(0.5f), 10.0f, 1.2f);
    g.setColour(juce::Colour(0x3340e8d0));
    g.fillRoundedRectangle(12.0f, 8.0f, bounds.getWidth() - 24.0f, 2.0f, 1.0f);
}
