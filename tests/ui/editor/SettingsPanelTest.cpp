/*
 * Tests SettingsPanel on its own, built straight from a Values struct with no editor or processor
 * behind it. The tests check that controls start from the given values, and that each toggle,
 * combo and length item reports through its own callback. They also cover the custom time row
 * showing, hiding and changing the content height, and which strips close the card. Layouts at
 * three widths must keep every visible child inside the panel and apart, and labels and controls
 * must share tooltips. Clicks go through MouseDriver, and combo choices use sendNotificationSync
 * so the callbacks have run before the next assertion.
 */
#include "ui/bench/UiEvents.h"
#include "ui/editor/SettingsPanel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Values = SettingsPanel::Values;

// Bar items use the bar count as their id and beat items 100 plus the beat count, so kind 1 with 3
// beats gives id 103. Kind 2 is the custom item, kind 3 auto, and a bar count with no item, such
// as 3, falls back to the 2-bar item.
TEST(SettingsPanel, LengthBoxStartsOnTheStoredLength)
{
    struct Case
    {
        int kind, bars, beats, expectedId;
    };
    const Case cases[] = {
        {3, 2, 4, SettingsPanel::lengthAutoId},   {2, 2, 4, SettingsPanel::lengthCustomId}, {1, 2, 3, 103},
        {0, 16, 4, 16},                           {0, 3, 4, 2}, // 3 bars is no item: 2 bars
    };
    for (const auto& c : cases)
    {
        Values v;
        v.lengthKind = c.kind;
        v.bars = c.bars;
        v.beats = c.beats;
        SettingsPanel panel(v);
        EXPECT_EQ(panel.lengthBox.getSelectedId(), c.expectedId) << "kind " << c.kind << " bars " << c.bars;
        // The hours digit of the custom time row is shown only when the custom item is selected.
        EXPECT_EQ(panel.hoursDigit.isVisible(), c.expectedId == SettingsPanel::lengthCustomId);
    }
}

// Modes map to item text: material 2 is "Mix / loop", band 0 "Full", MIDI range 1 "Full range". A
// custom 1 min 30 s reads "90 s" in the length box.
TEST(SettingsPanel, ControlsStartFromTheGivenValues)
{
    Values v;
    v.tooltips = true;
    v.detectCents = false;
    v.pitchshifters = true;
    v.materialMode = 2;
    v.bandMode = 0;
    v.midiRangeMode = 1;
    v.lengthKind = 2;
    v.customMinutes = 1;
    v.customSeconds = 30;
    SettingsPanel panel(v);
    EXPECT_TRUE(panel.tooltipsRow.toggle.getToggleState());
    EXPECT_FALSE(panel.detectCentsRow.toggle.getToggleState());
    EXPECT_TRUE(panel.pitchshiftersRow.toggle.getToggleState());
    EXPECT_EQ(panel.materialBox.getText(), "Mix / loop");
    EXPECT_EQ(panel.bandBox.getText(), "Full");
    EXPECT_EQ(panel.notesBox.getText(), "Full range");
    EXPECT_EQ(panel.lengthBox.getText(), "90 s");
    EXPECT_EQ(panel.minutesDigit.getValue(), 1);
    EXPECT_EQ(panel.secondsDigit.getValue(), 30);
}

TEST(SettingsPanel, EveryToggleReportsItsNewState)
{
    SettingsPanel panel(Values{});
    std::vector<std::pair<juce::String, bool>> reports;
    // Each callback gets its own lambda tagged with a name, so a report shows which callback
    // fired, not only the state it carried.
    const auto recorder = [&reports](const char* name) { return [&reports, name](bool on) { reports.emplace_back(name, on); }; };
    panel.onTooltips = recorder("tooltips");
    panel.onDetectCents = recorder("detectCents");
    panel.onConfidenceKeys = recorder("confidenceKeys");
    panel.onMainFreqSplitter = recorder("mainFreqSplitter");
    panel.onCustomCurveWindows = recorder("customCurveWindows");
    panel.onKeyFromBass = recorder("keyFromBass");
    panel.onSetToKeyCents = recorder("setToKeyCents");
    panel.onPitchshifters = recorder("pitchshifters");

    const std::pair<SettingsPanel::Row*, const char*> rows[] = {
        {&panel.tooltipsRow, "tooltips"},           {&panel.detectCentsRow, "detectCents"},
        {&panel.confidenceKeysRow, "confidenceKeys"}, {&panel.mainFreqSplitterRow, "mainFreqSplitter"},
        {&panel.customCurveWindowsRow, "customCurveWindows"}, {&panel.keyFromBassRow, "keyFromBass"},
        {&panel.setToKeyCentsRow, "setToKeyCents"},   {&panel.pitchshiftersRow, "pitchshifters"}};
    // Reports are cleared for each row, so a click that fired two callbacks, or the wrong one,
    // fails on this row rather than a later one.
    for (const auto& [row, name] : rows)
    {
        reports.clear();
        const bool before = row->toggle.getToggleState();
        tarvix::uitest::MouseDriver(row->toggle).click({5.0f, 5.0f});
        ASSERT_EQ(reports.size(), 1u) << name;
        EXPECT_EQ(reports[0].first, name);
        EXPECT_EQ(reports[0].second, !before) << name;
    }
}

// Combo ids start at 1 and reported modes at 0. Material id 3 gives 2, band id 1 gives 0, and
// notes id 2 gives 1, then id 1 gives 0.
TEST(SettingsPanel, CombosReportModesCountedFromZero)
{
    SettingsPanel panel(Values{});
    int material = -1, band = -1, midi = -1;
    panel.onMaterial = [&](int i) { material = i; };
    panel.onBand = [&](int i) { band = i; };
    panel.onMidiRange = [&](int i) { midi = i; };

    panel.materialBox.setSelectedId(3, juce::sendNotificationSync);
    panel.bandBox.setSelectedId(1, juce::sendNotificationSync);
    panel.notesBox.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(material, 2);
    EXPECT_EQ(band, 0);
    EXPECT_EQ(midi, 1);
    panel.notesBox.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(midi, 0);
}

// Every length choice reports its value first and then asks for a relayout: id 16 is 16 bars, id
// 103 is 3 beats, then auto.
TEST(SettingsPanel, LengthItemsReportBarsBeatsAutoAndRelayout)
{
    SettingsPanel panel(Values{});
    juce::StringArray calls;
    panel.onLengthAuto = [&] { calls.add("auto"); };
    panel.onLengthBars = [&](int n) { calls.add("bars " + juce::String(n)); };
    panel.onLengthBeats = [&](int n) { calls.add("beats " + juce::String(n)); };
    panel.onRelayout = [&] { calls.add("relayout"); };

    panel.lengthBox.setSelectedId(16, juce::sendNotificationSync);
    panel.lengthBox.setSelectedId(103, juce::sendNotificationSync);
    panel.lengthBox.setSelectedId(SettingsPanel::lengthAutoId, juce::sendNotificationSync);
    EXPECT_EQ(calls.joinIntoString(", "), "bars 16, relayout, beats 3, relayout, auto, relayout");
}

TEST(SettingsPanel, CustomTimeRowShowsTheTimeInTheItemAndReportsIt)
{
    SettingsPanel panel(Values{});
    // The compact layout at 320 px and scale 1 is measured with the custom row hidden, as the
    // default values leave it.
    panel.setSize(320, panel.getContentHeight(320, 1.0f, false));
    const int heightWithout = panel.getContentHeight(320, 1.0f, false);

    std::vector<int> reported;
    panel.onLengthCustom = [&](int h, int m, int s) { reported = {h, m, s}; };
    // Choosing the custom item shows the time digits and labels, which makes the content taller.
    panel.lengthBox.setSelectedId(SettingsPanel::lengthCustomId, juce::sendNotificationSync);
    EXPECT_TRUE(panel.hoursDigit.isVisible());
    EXPECT_TRUE(panel.secondsLabel.isVisible());
    EXPECT_GT(panel.getContentHeight(320, 1.0f, false), heightWithout);

    panel.hoursDigit.setValue(0);
    panel.minutesDigit.setValue(1);
    panel.secondsDigit.setValue(30);
    // applyCustomTime reads the three digits: 0 h 1 min 30 s is 90 s in the item text, and the
    // callback gets 0, 1, 30.
    panel.applyCustomTime();
    EXPECT_EQ(panel.lengthBox.getText(), "90 s");
    EXPECT_EQ(reported, (std::vector<int>{0, 1, 30}));

    // Going back to a bar item hides the row and gives the content exactly its earlier height.
    panel.lengthBox.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_FALSE(panel.hoursDigit.isVisible());
    EXPECT_EQ(panel.getContentHeight(320, 1.0f, false), heightWithout);
}

// The text counts total seconds, so 1 h 0 min 5 s is 3600 + 5 = 3605 s. A total of zero or below,
// as with -1 h, shows the placeholder.
TEST(SettingsPanel, CustomItemTextCountsSeconds)
{
    EXPECT_EQ(SettingsPanel::customItemText(0, 0, 0), "Custom time...");
    EXPECT_EQ(SettingsPanel::customItemText(0, 1, 30), "90 s");
    EXPECT_EQ(SettingsPanel::customItemText(1, 0, 5), "3605 s");
    EXPECT_EQ(SettingsPanel::customItemText(-1, 0, 0), "Custom time...");
}

TEST(SettingsPanel, TitleAndFooterStripsCloseTheCard)
{
    SettingsPanel panel(Values{});
    panel.setScale(320, panel.getContentHeight(320, 1.0f, false), 1.0f, false);
    int closes = 0;
    panel.onClose = [&] { ++closes; };
    tarvix::uitest::MouseDriver mouse(panel);

    // y = 20 falls in the title strip; a click on the version label's row also closes, but one on
    // the left edge between rows does not.
    mouse.click({160.0f, 20.0f}); // the title
    EXPECT_EQ(closes, 1);
    mouse.click({160.0f, static_cast<float>(panel.versionLabel.getBounds().getCentreY())});
    EXPECT_EQ(closes, 2);
    mouse.click({3.0f, static_cast<float>(panel.getHeight() / 2)}); // the card's left edge, between rows
    EXPECT_EQ(closes, 2);
}

TEST(SettingsPanel, RowsStayInsideTheCardAndApart)
{
    // Small, two-column and three-column layouts.
    struct Case
    {
        int width;
        float scale;
        bool large;
    };
    // 320 px compact, 700 px two columns at scale 1.1, and 1400 px three columns at scale 1.5.
    for (const auto& c : {Case{320, 1.0f, false}, Case{700, 1.1f, true}, Case{1400, 1.5f, true}})
    {
        Values v;
        // Kind 2 selects the custom item, so the custom time row is shown and counted among the
        // children.
        v.lengthKind = 2;
        SettingsPanel panel(v);
        const int height = panel.getContentHeight(c.width, c.scale, c.large);
        panel.setScale(c.width, height, c.scale, c.large);
        EXPECT_EQ(panel.getHeight(), height);

        std::vector<juce::Rectangle<int>> placed;
        for (auto* child : panel.getChildren())
        {
            if (!child->isVisible())
                continue;
            EXPECT_TRUE(panel.getLocalBounds().contains(child->getBounds()))
                << child->getTitle() << " width " << c.width;
            EXPECT_GT(child->getWidth(), 0) << c.width;
            // Each visible child is checked against every one placed before it, so any overlapping
            // pair fails.
            for (const auto& other : placed)
                EXPECT_FALSE(other.intersects(child->getBounds())) << child->getTitle() << " width " << c.width;
            placed.push_back(child->getBounds());
        }
        // Eight rows of a label and a toggle, the latency note, four labelled boxes, the three
        // labelled time digits of the custom length, the title, the version and four headers.
        EXPECT_EQ(placed.size(), 8u * 2 + 1 + 4 * 2 + 3 * 2 + 2 + 4) << "children shown at width " << c.width;
    }
}

TEST(SettingsPanel, WideLayoutUsesColumnsAndGrowsWithTheScale)
{
    SettingsPanel panel(Values{});
    // At scale 1, more columns give a shorter panel; doubling the scale at 1400 px makes it taller
    // again.
    const int narrow = panel.getContentHeight(320, 1.0f, false);
    const int twoColumns = panel.getContentHeight(700, 1.0f, true);
    const int threeColumns = panel.getContentHeight(1400, 1.0f, true);
    EXPECT_LT(twoColumns, narrow);
    EXPECT_LT(threeColumns, twoColumns);
    EXPECT_GT(panel.getContentHeight(1400, 2.0f, true), threeColumns);

    panel.setScale(1400, threeColumns, 1.0f, true);
    // Three columns: Visibility, Detection, and MIDI above Processing.
    EXPECT_LT(panel.visibilityHeader.getX(), panel.detectionHeader.getX());
    EXPECT_LT(panel.detectionHeader.getX(), panel.midiHeader.getX());
    // MIDI and Processing share the third column, with MIDI above.
    EXPECT_EQ(panel.midiHeader.getX(), panel.processingHeader.getX());
    EXPECT_LT(panel.midiHeader.getY(), panel.processingHeader.getY());
}

TEST(SettingsPanel, TooltipsSitOnLabelsAndControls)
{
    SettingsPanel panel(Values{});
    // A row's toggle carries the same tooltip as its label, and the latency note carries the
    // pitchshifters toggle's tooltip.
    EXPECT_EQ(panel.tooltipsRow.label.getTooltip(), "Tooltips\nShow or hide these help tips.");
    EXPECT_EQ(panel.tooltipsRow.toggle.getTooltip(), panel.tooltipsRow.label.getTooltip());
    EXPECT_EQ(panel.notesBox.getTooltip(), panel.notesLabel.getTooltip());
    EXPECT_TRUE(panel.notesLabel.getTooltip().startsWith("MIDI notes\n"));
    EXPECT_EQ(panel.pitchshiftersLatencyLabel.getTooltip(), panel.pitchshiftersRow.toggle.getTooltip());
    EXPECT_EQ(panel.versionLabel.getText(), "Tarvix  v1.0.3");
}
} // namespace
