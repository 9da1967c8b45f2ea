/*
 * Draws the title row: a centred title label that forwards its clicks to onTitleClick, and a
 * right-aligned tempo label shown only while the state asks for it. setState stores a new
 * TitleRowState, refreshes the tempo text, and re-runs layout with the row's current bounds and
 * the last scale only when the tempo's visibility flips. layout rescales both fonts and places the
 * tempo label, whose position getTempoBounds reports in the parent's coordinates.
 */
#include "ui/editor/TitleRowView.h"

#include "ui/controls/UiFonts.h"
#include "ui/editor/ViewSupport.h"

namespace tarvix
{

namespace
{
// The label fonts follow the layout; these are their heights at scale 1.
constexpr float titleFontHeight = 13.0f;
constexpr float bpmFontHeight = 11.0f;
} // namespace

TitleRowView::TitleRowView()
{
    // The row itself takes no clicks, but its children do, so clicks reach the title label.
    setInterceptsMouseClicks(false, true);

    titleLabel.setText("TARVIX", juce::dontSendNotification);
    titleLabel.setJustificationType(juce::Justification::centred);
    titleLabel.setColour(juce::Label::textColourId, juce::Colour(0xff70e8d8));
    titleLabel.setFont(UiFonts::bold(titleFontHeight));
    setHelp(titleLabel, titleLabel, "Settings\nOpen plugin settings.");
    titleLabel.onClick = [this] { if (onTitleClick) onTitleClick(); };
    addAndMakeVisible(titleLabel);

    bpmLabel.setInterceptsMouseClicks(false, false);
    bpmLabel.setJustificationType(juce::Justification::centredRight);
    bpmLabel.setColour(juce::Label::textColourId, juce::Colour(0xff9ab0b8));
    bpmLabel.setFont(UiFonts::font(bpmFontHeight));
    setHelp(bpmLabel, bpmLabel,
            "Tempo\nDetected BPM from the input (standalone only).\nUsed when Detect length is bars or beats.");
    // Added hidden; layout shows it only while the state shows the tempo.
    addChildComponent(bpmLabel);
    showTempo();
}

bool TitleRowView::setState(const TitleRowState& next)
{
    // An unchanged state returns false and leaves the labels alone.
    if (next == state)
        return false;
    const bool shownBefore = state.showTempo;
    state = next;
    showTempo();
    // Only a flip of showTempo moves or hides the label; a new bpm alone only changes its text.
    if (state.showTempo != shownBefore)
        layout(getBounds(), layoutScale);
    return true;
}

void TitleRowView::showTempo()
{
    // Two decimals, so 120 reads "120.00 BPM". The text is kept current even while the label is
    // hidden, and equal text is not set again.
    const auto text = juce::String(state.bpm, 2) + " BPM";
    if (text != bpmLabel.getText())
        bpmLabel.setText(text, juce::dontSendNotification);
}

void TitleRowView::layout(juce::Rectangle<int> row, float scale)
{
    layoutScale = scale;
    setBounds(row);
    titleLabel.setBounds(getLocalBounds());
    titleLabel.setFont(UiFonts::bold(titleFontHeight * scale));
    bpmLabel.setFont(UiFonts::font(bpmFontHeight * scale));
    if (state.showTempo)
    {
        // 88 design pixels, 132 at scale 1.5, taken from the row's right end on top of the
        // full-width title.
        const int w = scaledLength(88.0f, scale);
        bpmLabel.setBounds(getWidth() - w, 0, w, getHeight());
        bpmLabel.setVisible(true);
        // Raised above the title label, which covers the whole row, without taking keyboard focus.
        bpmLabel.toFront(false);
    }
    else
    {
        bpmLabel.setVisible(false);
        bpmLabel.setBounds(0, 0, 0, 0);
    }
}

juce::Rectangle<int> TitleRowView::getTempoBounds() const
{
    // The label's bounds are relative to this row, so the row's position is added.
    return bpmLabel.isVisible() ? bpmLabel.getBounds() + getPosition() : juce::Rectangle<int>();
}

} // namespace tarvix
