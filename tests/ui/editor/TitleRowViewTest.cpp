// The title row on its own: the tempo readout appears, moves the row's layout and follows the
// tempo without repainting for a tempo that reads the same.
#include "ui/editor/TitleRowView.h"

#include "ui/bench/RepaintCounter.h"
#include "ui/bench/UiEvents.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TitleRowView, ShowsTheTempoOnlyWhenToldAndRepaintsOnlyForNewText)
{
    tarvix::TitleRowView row;
    row.setVisible(true); // repaints reach a visible component only
    row.layout({18, 14, 484, 16}, 1.0f);
    EXPECT_TRUE(row.getTempoBounds().isEmpty());

    tarvix::TitleRowState tempo;
    tempo.showTempo = true;
    tempo.bpm = 96.5;
    ASSERT_TRUE(row.setState(tempo));
    EXPECT_EQ(row.getTempoBounds(), juce::Rectangle<int>(414, 14, 88, 16));
    EXPECT_EQ(row.bpmLabel.getText(), "96.50 BPM");

    const auto count = std::make_shared<int>(0);
    row.setCachedComponentImage(new tarvix::uitest::RepaintCounter(count)); // the row owns it
    *count = 0;
    tempo.bpm = 96.501; // a new reading that shows the same text
    row.setState(tempo);
    EXPECT_EQ(*count, 0);
    tempo.bpm = 97.0;
    row.setState(tempo);
    EXPECT_GT(*count, 0);
    EXPECT_EQ(row.bpmLabel.getText(), "97.00 BPM");
}

TEST(TitleRowView, TheTitleReportsItsClick)
{
    tarvix::TitleRowView row;
    row.layout({18, 14, 484, 16}, 1.0f);
    int clicks = 0;
    row.onTitleClick = [&] { ++clicks; };
    tarvix::uitest::MouseDriver(row.titleLabel).click({240.0f, 8.0f});
    EXPECT_EQ(clicks, 1);
}
