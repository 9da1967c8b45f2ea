/*
 * Exercises DetectConfidenceStrip through setKeys, its hit testing and its painting, using the key
 * names and scores below as input. The geometry, press and paint tests all use a 140 by 28 strip,
 * so the chip and tick rectangles asserted in the first test are the coordinates the press cases
 * aim at. Every loop case builds a fresh strip, so no selection or callback carries over from one
 * case to the next.
 */
#include "ui/bench/Snapshot.h"
#include "ui/bench/UiEvents.h"
#include "ui/controls/DetectConfidenceStrip.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvix
{
namespace
{

const juce::String names[] = {"A", "C#", "F#", "G"};
// Scores fall in descending order, so index 0 is the best key; index 3 is never shown because the
// strip clamps the count to three keys.
const float scores[] = {0.9f, 0.45f, 0.1f, 0.05f};

TEST(DetectConfidenceStrip, GeometryOfA140By28Strip)
{
    DetectConfidenceStrip strip;
    strip.setBounds(0, 0, 140, 28);

    strip.setKeys(names, scores, 1, 0);
    // Chips are 27 px squares starting 2 px in from the left; the tick button sits flush with the
    // right edge, 2 px below the top.
    EXPECT_EQ(strip.getChipBounds(0), juce::Rectangle<int>(2, 0, 27, 27));
    EXPECT_EQ(strip.getTickBounds(), juce::Rectangle<int>(120, 2, 20, 24));

    strip.setKeys(names, scores, 3, 0);
    // Consecutive chips are 29 px apart: 27 px of chip and a 2 px gap.
    const int expectedX[] = {2, 31, 60};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(strip.getChipBounds(i), juce::Rectangle<int>(expectedX[i], 0, 27, 27)) << i;
}

TEST(DetectConfidenceStrip, SetKeysClampsCountAndSelection)
{
    struct Case
    {
        int count, selected;
        int expectedCount, expectedSelected;
        bool visible;
    };
    // Count is clamped to 0..3 and the selection to 0..count-1, falling back to 0 when there are
    // no keys; the strip is visible only with at least one key.
    const Case cases[] = {
        {5, 1, 3, 1, true}, {3, -1, 3, 0, true}, {2, 7, 2, 1, true}, {0, 2, 0, 0, false}, {-4, 0, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        DetectConfidenceStrip strip;
        strip.setKeys(names, scores, c.count, c.selected);
        EXPECT_EQ(strip.getKeyCount(), c.expectedCount) << c.count;
        EXPECT_EQ(strip.getSelectedIndex(), c.expectedSelected) << c.selected;
        EXPECT_EQ(strip.isVisible(), c.visible);
    }
}

TEST(DetectConfidenceStrip, NullArraysGiveEmptyNamesAndMinimumRings)
{
    DetectConfidenceStrip strip;
    strip.setKeys(nullptr, nullptr, 3, 2);
    EXPECT_TRUE(strip.isVisible());
    EXPECT_TRUE(strip.getKeyName(0).isEmpty());
    // Without scores, key 0 drops to the 0.425 minimum while the selected key 2 keeps 0.95.
    EXPECT_NEAR(strip.getRingAlpha(0), 0.425f, 1.0e-6f);
    EXPECT_NEAR(strip.getRingAlpha(2), 0.95f, 1.0e-6f);
}

TEST(DetectConfidenceStrip, RingAlphaFollowsTheShareOfTheBestScore)
{
    DetectConfidenceStrip strip;
    strip.setKeys(names, scores, 3, 0);
    EXPECT_NEAR(strip.getRingAlpha(0), 0.95f, 1.0e-6f);
    // 0.45 is half of the best score 0.9 and gives 0.55; 0.1 is about a ninth of it and sits at
    // the 0.425 minimum.
    EXPECT_NEAR(strip.getRingAlpha(1), 0.55f, 1.0e-6f);
    EXPECT_NEAR(strip.getRingAlpha(2), 0.425f, 1.0e-6f);

    // The selection moves the full ring; the best unselected key gets 0.8.
    strip.setKeys(names, scores, 3, 2);
    EXPECT_NEAR(strip.getRingAlpha(0), 0.8f, 1.0e-6f);
    EXPECT_NEAR(strip.getRingAlpha(2), 0.95f, 1.0e-6f);
}

TEST(DetectConfidenceStrip, ClearKeysHidesButKeepsTheNames)
{
    DetectConfidenceStrip strip;
    strip.setKeys(names, scores, 3, 2);
    // clearKeys resets the count and the selection but leaves the stored names readable.
    strip.clearKeys();
    EXPECT_FALSE(strip.isVisible());
    EXPECT_EQ(strip.getKeyCount(), 0);
    EXPECT_EQ(strip.getSelectedIndex(), 0);
    EXPECT_EQ(strip.getKeyName(1), "C#");
}

TEST(DetectConfidenceStrip, PressesSelectChipsOrTick)
{
    struct Case
    {
        juce::Point<float> at;
        int selected; // -1: no onSelect
        bool tick;
    };
    // Chip 0 covers x 2..28 and y 0..26, chip 1 starts at x 31 and chip 2 ends at x 86; x 100 lies
    // between the chips and the tick, which covers x 120..139 and y 2..25.
    const Case cases[] = {
        {{2, 0}, 0, false},   {{28, 26}, 0, false}, {{31, 13}, 1, false}, {{86, 13}, 2, false},
        {{30, 13}, -1, false}, // the gap between chips
        {{29, 13}, -1, false}, {{100, 13}, -1, false}, {{120, 2}, -1, true},   {{139, 25}, -1, true},
        {{130, 1}, -1, false}, // above the tick button
    };
    for (const auto& c : cases)
    {
        DetectConfidenceStrip strip;
        strip.setBounds(0, 0, 140, 28);
        strip.setKeys(names, scores, 3, 1);
        std::vector<int> selected;
        int ticks = 0;
        strip.onSelect = [&](int i) { selected.push_back(i); };
        strip.onTick = [&] { ++ticks; };
        uitest::MouseDriver(strip).press(c.at);
        if (c.selected >= 0)
        {
            EXPECT_EQ(selected, std::vector<int>{c.selected}) << c.at.toString();
            EXPECT_EQ(strip.getSelectedIndex(), c.selected);
        }
        else
        {
            EXPECT_TRUE(selected.empty()) << c.at.toString();
            // A miss leaves the selection at the 1 passed to setKeys.
            EXPECT_EQ(strip.getSelectedIndex(), 1);
        }
        EXPECT_EQ(ticks, c.tick ? 1 : 0) << c.at.toString();
    }
}

TEST(DetectConfidenceStrip, TooNarrowForItsChipsDrawsAndHitsNoChip)
{
    DetectConfidenceStrip strip;
    strip.setBounds(0, 0, 20, 28);
    strip.setKeys(names, scores, 3, 0);
    // Three chips cannot fit in 20 px, so their width collapses to zero or less and no press can
    // land on one.
    EXPECT_LE(strip.getChipBounds(0).getWidth(), 0);
    int selects = 0;
    strip.onSelect = [&](int) { ++selects; };
    uitest::MouseDriver(strip).press({2, 10});
    EXPECT_EQ(selects, 0);
}

TEST(DetectConfidenceStrip, PaintsSelectedChipAndTickColours)
{
    DetectConfidenceStrip strip;
    strip.setBounds(0, 0, 140, 28);
    strip.setKeys(names, scores, 3, 0);
    const auto image = uitest::snapshot(strip);
    // Tick button body: its gradient runs from 0xff58f0dc to 0xff2cb8a8.
    EXPECT_TRUE(uitest::isNear(uitest::pixel(image, 123, 4), juce::Colour(0xff58f0dcu), 24));
    // The selected chip's inner fill over the chip body, away from the label; unselected chips lack it.
    const auto selectedFill = juce::Colour(0xff12181cu).overlaidWith(juce::Colour(0x3840e8d0u));
    // Sampled 4 px into chip 0 (selected) and chip 1 (unselected), at mid height.
    EXPECT_TRUE(uitest::isNear(uitest::pixel(image, 2 + 4, 13), selectedFill, 6));
    EXPECT_TRUE(uitest::isNear(uitest::pixel(image, 31 + 4, 13), juce::Colour(0xff12181cu), 6));
}

} // namespace
} // namespace tarvix
