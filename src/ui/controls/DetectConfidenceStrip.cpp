/*
 * Holds up to maxKeys detected keys with their scores and a selection, draws them as round chips
 * followed by a tick button, and turns clicks into onSelect or onTick. setKeys and clearKeys set
 * visibility to match keyCount and repaint. geometry() lays out chips and tick from the current
 * size and keyCount. Paint, getChipBounds, getTickBounds and mouseDown all derive positions from
 * it, so drawing and hit testing agree.
 */
#include "ui/controls/DetectConfidenceStrip.h"

#include "ui/controls/UiFonts.h"

namespace tarvix
{
namespace
{
const juce::Colour accent{0xff40e8d0u};
} // namespace

DetectConfidenceStrip::DetectConfidenceStrip()
{
    // Hidden until setKeys supplies at least one key.
    setVisible(false);
}

void DetectConfidenceStrip::setKeys(const juce::String* names, const float* scores, int count, int selected)
{
    keyCount = juce::jlimit(0, maxKeys, count);
    // With no keys the selection clamps to 0; e.g. count 5 becomes 3 and selected 7 becomes 2.
    selectedIndex = juce::jlimit(0, juce::jmax(0, keyCount - 1), selected);
    for (int i = 0; i < maxKeys; ++i)
    {
        const bool shown = i < keyCount;
        // Slots past count are reset too, so entries from an earlier, longer set never linger.
        keyNames[(size_t) i] = (shown && names != nullptr) ? names[i] : juce::String();
        keyScores[(size_t) i] = (shown && scores != nullptr) ? scores[i] : 0.0f;
    }
    setVisible(keyCount > 0);
    repaint();
}

void DetectConfidenceStrip::clearKeys()
{
    // The arrays keep their contents, but keyCount 0 stops paint and mouseDown from reading them.
    keyCount = 0;
    selectedIndex = 0;
    setVisible(false);
    repaint();
}

DetectConfidenceStrip::Geometry DetectConfidenceStrip::geometry() const
{
    const int W = getWidth();
    const int H = getHeight();
    Geometry geo{};
    geo.gap = juce::jmax(2, H / 14);
    geo.tickWidth = juce::jmax(14, juce::jmin(W / 7, 20));
    const int n = juce::jmax(1, keyCount);
    // Chips share the width left after the tick and its gap, with a gap before each chip and one
    // after the last, capped at H - 1. Example: 140x28 with three keys gives gap 2, tick 20 and
    // chip min(27, (118 - 8) / 3 = 36) = 27. That puts chips at x 2, 31 and 60 and the tick at x
    // 120.
    geo.chipSize = juce::jmin(H - 1, (juce::jmax(1, W - geo.tickWidth - geo.gap) - geo.gap * (n + 1)) / n);
    geo.tickHeight = juce::jmax(8, H - 4);
    geo.tickTop = (H - geo.tickHeight) / 2;
    return geo;
}

juce::Rectangle<int> DetectConfidenceStrip::getChipBounds(int index) const
{
    const auto geo = geometry();
    return {geo.gap + index * (geo.chipSize + geo.gap), (getHeight() - geo.chipSize) / 2, geo.chipSize,
            geo.chipSize};
}

juce::Rectangle<int> DetectConfidenceStrip::getTickBounds() const
{
    const auto geo = geometry();
    return {getWidth() - geo.tickWidth, geo.tickTop, geo.tickWidth, geo.tickHeight};
}

float DetectConfidenceStrip::getRingAlpha(int index) const
{
    if (index == selectedIndex)
        return 0.95f;
    // The 0.001 floor avoids dividing by zero when every score is 0; each unselected ratio then
    // clamps to 0.25.
    float best = 0.001f;
    for (int i = 0; i < keyCount; ++i)
        best = juce::jmax(best, keyScores[(size_t) i]);
    // Example: scores 0.6, 0.3 and 0.1 with chip 0 selected give alphas 0.95, 0.55 and 0.425,
    // because 0.1 / 0.6 is lifted to 0.25.
    return 0.3f + 0.5f * juce::jlimit(0.25f, 1.0f, keyScores[(size_t) index] / best);
}

void DetectConfidenceStrip::paint(juce::Graphics& g)
{
    if (keyCount == 0)
        return;
    const auto geo = geometry();
    // A strip too narrow for its chips shows only the tick (strokes of an empty ring leave specks).
    const int chipsShown = geo.chipSize > 0 ? keyCount : 0;
    for (int i = 0; i < chipsShown; ++i)
    {
        const auto chip = getChipBounds(i);
        const auto area = chip.toFloat();
        const float cs = (float) geo.chipSize;
        const bool selected = i == selectedIndex;

        g.setColour(juce::Colour(0xff12181cu));
        g.fillEllipse(area);

        g.setColour(accent.withAlpha(getRingAlpha(i)));
        g.drawEllipse(area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax(0.0f, cs - 1.0f),
                      juce::jmax(0.0f, cs - 1.0f), selected ? 2.2f : 1.4f);

        if (selected)
        {
            g.setColour(juce::Colour(0x3840e8d0u));
            g.fillEllipse(area.getX() + 2.0f, area.getY() + 2.0f, juce::jmax(0.0f, cs - 4.0f),
                          juce::jmax(0.0f, cs - 4.0f));
        }

        g.setColour(juce::Colour(0xffe8f6fau).withAlpha(selected ? 1.0f : 0.8f));
        g.setFont(UiFonts::bold(juce::jmax(10.0f, 0.34f * cs)));
        // 0.7 is JUCE's default minimum squeeze, written out because 0 would mean the same.
        g.drawFittedText(keyNames[(size_t) i], chip, juce::Justification::centred, 1, 0.7f);
    }
    paintTick(g, geo);
}

void DetectConfidenceStrip::paintTick(juce::Graphics& g, const Geometry& geo) const
{
    const float W = (float) getWidth();
    const float bw = (float) geo.tickWidth;
    const float bh = (float) geo.tickHeight;
    const float by = (float) geo.tickTop;
    const float corner = juce::jmin(0.35f * bw, 5.0f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff58f0dcu), 0.0f, by, juce::Colour(0xff2cb8a8u), 0.0f,
                                           by + bh, false));
    g.fillRoundedRectangle(W - bw, by, bw, bh, corner);
    g.setColour(juce::Colour(0x8ca8fff4u));
    g.drawRoundedRectangle(W - bw + 0.5f, by + 0.5f, juce::jmax(0.0f, bw - 1.0f), juce::jmax(0.0f, bh - 1.0f), corner,
                           1.0f);

    // The tick's three points are fractions of an inner box 56% wide and 64% tall, inset inside
    // the button.
    const float ix = W - bw + 0.22f * bw;
    const float iw = 0.56f * bw;
    const float iy = by + 0.18f * bh;
    const float ih = 0.64f * bh;
    juce::Path tick;
    tick.startNewSubPath(ix, iy + 0.52f * ih);
    tick.lineTo(ix + 0.38f * iw, iy + 0.92f * ih);
    tick.lineTo(ix + iw, iy + 0.12f * ih);
    g.setColour(juce::Colour(0xff0a1014u));
    g.strokePath(tick, juce::PathStrokeType(juce::jmax(2.2f, 0.22f * bw), juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded));
}

void DetectConfidenceStrip::mouseDown(const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // Chips are tested before the tick, and the first chip containing the point wins.
    for (int i = 0; i < keyCount; ++i)
    {
        if (getChipBounds(i).contains(p))
        {
            // The selection changes before onSelect runs, so the callback sees the new
            // getSelectedIndex.
            selectedIndex = i;
            repaint();
            if (onSelect)
                onSelect(i);
            return;
        }
    }
    if (getTickBounds().contains(p) && onTick)
        onTick();
}

} // namespace tarvix
