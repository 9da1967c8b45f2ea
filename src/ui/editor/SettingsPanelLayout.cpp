/*
 * Computes the settings card's geometry for a width, font scale and layout, and places its
 * children only when apply is set. The lengths are scaled once, and each section is a header
 * followed by fixed-height rows that put the control at the right and the label in the rest. A
 * compact card stacks the four sections in one column; a large card uses two columns, or three
 * once the width passes a threshold. Measuring and placing run the same code, so the returned
 * height always matches what is placed.
 */
#include "ui/editor/SettingsPanelLayout.h"

#include "ui/editor/SettingsPanel.h"

#include <algorithm>
#include <functional>

// Each base length is multiplied by k, rounded and kept at least 1 px; at k = 1.15, padding 14
// becomes 16 and rowHeight 22 becomes 25. The values follow the order of Lengths' members.
SettingsPanelLayout::Lengths SettingsPanelLayout::lengthsAt(float k)
{
    const auto px = [k](float v) { return std::max(1, juce::roundToInt(v * k)); };
    return {px(14), px(22), px(18), px(26), px(18),  px(4), px(6),
            px(14), px(28), px(16), px(36), px(110), px(6)};
}

// A compact card is always 1; a large one is 1.15 times the scale, with the scale raised to at
// least 1, so 0.8 gives 1.15 and 2 gives 2.3.
float SettingsPanelLayout::lengthScale(float scale, bool large)
{
    return large ? std::max(scale, 1.0f) * 1.15f : 1.0f;
}

int SettingsPanelLayout::layOut(SettingsPanel& panel, int width, float scale, bool large, bool apply)
{
    const float k = lengthScale(scale, large);
    const auto m = lengthsAt(k);
    const int pad = m.padding;
    // Clamped at 0 so a card narrower than its two paddings gets empty columns rather than
    // negative ones.
    const int inner = std::max(0, width - 2 * pad);

    // With apply false nothing moves, and the pass only yields the height.
    const auto place = [apply](juce::Component& c, juce::Rectangle<int> r)
    {
        if (apply)
            c.setBounds(r);
    };

    // Gaps lie only between rows: at k = 1, three rows span 3 × 22 + 2 × 4 = 74, and a section of
    // them is 18 + 6 + 74 = 98.
    const auto rowSpan = [&m](int rows) { return rows * m.rowHeight + std::max(0, rows - 1) * m.rowGap; };
    const auto sectionHeight = [&](int rows) { return m.headerHeight + m.headerGap + rowSpan(rows); };

    // Key from bass, material, band and length, plus the custom time digits while they are shown.
    const int detectionRows = 4 + (panel.customTimeShown() ? 1 : 0);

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

    const auto toggleRow = [&](SettingsPanel::Row& r)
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
            // The combo takes 11/20 of the line, at least minComboWidth and at most what leaves
            // four letter widths for the label. For a 300 px line at k = 1: lower 110, upper 300 −
            // 64 = 236, and 165 is chosen.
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
        // Taken from the right, seconds first, so the row reads hours, minutes, seconds from left
        // to right, each letter before its digit.
        const std::pair<juce::Label*, tarvix::SettingsTimeDigit*> parts[] = {
            {&panel.secondsLabel, &panel.secondsDigit},
            {&panel.minutesLabel, &panel.minutesDigit},
            {&panel.hoursLabel, &panel.hoursDigit}};
        for (const auto& [letter, digit] : parts)
        {
            place(*digit, line.removeFromRight(m.digitWidth));
            place(*letter, line.removeFromRight(m.letterWidth));
            line.removeFromRight(m.rowGap);
        }
    };
    const auto pitchRow = [&](juce::Rectangle<int> line)
    {
        place(panel.pitchshiftersRow.toggle, line.removeFromRight(m.toggleWidth));
        line.removeFromRight(m.labelGap);
        // The label is only as wide as its text in its font plus its border, so the latency note
        // starts right after the name; it is clamped to the line's width.
        const auto boldWidth = juce::roundToInt(panel.pitchshiftersRow.label.getFont().getStringWidthFloat(
            panel.pitchshiftersRow.label.getText()));
        const auto border = panel.pitchshiftersRow.label.getBorderSize().getLeftAndRight();
        place(panel.pitchshiftersRow.label,
              line.removeFromLeft(std::min(line.getWidth(), boldWidth + border)));
        place(panel.pitchshiftersLatencyLabel, line);
    };

    const auto layOutVisibility = [&](juce::Rectangle<int> column)
    {
        layOutSection(column, panel.visibilityHeader,
                      {toggleRow(panel.tooltipsRow), toggleRow(panel.detectCentsRow),
                       toggleRow(panel.confidenceKeysRow), toggleRow(panel.mainFreqSplitterRow),
                       toggleRow(panel.customCurveWindowsRow)});
    };
    const auto layOutDetection = [&](juce::Rectangle<int> column)
    {
        // The two branches differ only by the custom time row, since an initializer list cannot
        // take an optional element.
        if (panel.customTimeShown())
            layOutSection(column, panel.detectionHeader,
                          {toggleRow(panel.keyFromBassRow), comboRow(panel.materialLabel, panel.materialBox),
                           comboRow(panel.bandLabel, panel.bandBox),
                           comboRow(panel.lengthLabel, panel.lengthBox), customTimeRow});
        else
            layOutSection(column, panel.detectionHeader,
                          {toggleRow(panel.keyFromBassRow), comboRow(panel.materialLabel, panel.materialBox),
                           comboRow(panel.bandLabel, panel.bandBox),
                           comboRow(panel.lengthLabel, panel.lengthBox)});
    };
    const auto layOutMidi = [&](juce::Rectangle<int> column)
    { layOutSection(column, panel.midiHeader, {comboRow(panel.notesLabel, panel.notesBox)}); };
    const auto layOutProcessing = [&](juce::Rectangle<int> column) {
        layOutSection(column, panel.processingHeader, {pitchRow, toggleRow(panel.setToKeyCentsRow)});
    };

    const int visibilityHeight = sectionHeight(5);
    const int detectionHeight = sectionHeight(detectionRows);
    const int midiHeight = sectionHeight(1);
    const int processingHeight = sectionHeight(2);

    // Sections start below the title and a header gap.
    const int sectionsTop = pad + m.titleHeight + m.headerGap;
    int sectionsHeight = 0;
    if (!large)
    {
        // One column: each section below the last, with sectionGap between them; the height runs
        // from the first top to the end of processing.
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
        // Two columns: visibility beside detection, then MIDI beside processing; the second pair
        // starts below the taller of the first.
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
        // Three columns: MIDI and processing share the third, stacked, and the height is the
        // tallest column.
        const int columnWidth = std::max(0, (inner - 2 * m.sectionGap) / 3);
        const int thirdX = pad + 2 * (columnWidth + m.sectionGap);
        layOutVisibility({pad, sectionsTop, columnWidth, visibilityHeight});
        layOutDetection({pad + columnWidth + m.sectionGap, sectionsTop, columnWidth, detectionHeight});
        layOutMidi({thirdX, sectionsTop, columnWidth, midiHeight});
        layOutProcessing({thirdX, sectionsTop + midiHeight + m.sectionGap, columnWidth, processingHeight});
        sectionsHeight =
            std::max({visibilityHeight, detectionHeight, midiHeight + m.sectionGap + processingHeight});
    }

    // Top padding, title and gap, sections, gap, footer and bottom padding.
    const int contentHeight = sectionsTop + sectionsHeight + m.sectionGap + m.footerHeight + pad;
    if (apply)
    {
        panel.titleLabel.setBounds(pad, pad, inner, m.titleHeight);
        // The footer stays at the bottom when the card is taller than its content.
        panel.versionLabel.setBounds(pad, std::max(contentHeight, panel.getHeight()) - pad - m.footerHeight,
                                     inner, m.footerHeight);
    }
    // Returned whether or not apply was set.
    return contentHeight;
}
