/*
 * Works out the card's place in steps, using integer and float arithmetic only. cardInEditor sets
 * its top, size and font scale from what was remembered at the last close, contentFor sets the
 * width and scale its layout runs at, and growEditor sizes the editor once the content height is
 * known, so the calls come in that order. fontScaleAfterResize drops a fixed font scale after a
 * real resize, and windowBounds places the separate window on the display.
 */
#include "ui/editor/SettingsPlacement.h"

#include <algorithm>
#include <cstdlib>

namespace tarvix
{

SettingsPlacement::InEditor SettingsPlacement::cardInEditor(const EditorFrame& editor, const Remembered& remembered)
{
    InEditor fit;
    // 6 px below the title row, but never above 28.
    fit.cardTop = std::max(editor.titleBottom + 6, 28);
    const bool narrow = remembered.narrow();
    // 0 when narrow, meaning follow the room; otherwise the stored scale is divided by 1000 and
    // kept at least 1, so 1250 gives 1.25 and 800 gives 1.0.
    fit.fontScale = narrow ? 0.0f : std::max(static_cast<float>(remembered.fontScaleX1000) / 1000.0f, 1.0f);
    fit.cardWidth = std::max(1, narrow ? editor.width : remembered.width);
    // A height never stored falls back to the editor's own.
    fit.cardHeight = std::max(1, (narrow || remembered.height < 1) ? editor.height : remembered.height);
    return fit;
}

SettingsPlacement::Content SettingsPlacement::contentFor(const InEditor& card, int compactWidth)
{
    Content content{compactWidth, 1.0f, false};
    if (card.cardWidth > narrowEditorWidth)
    {
        // The side margin grows with the width: at 960 px, 1.5 × 24.5 rounds to 37, the content is
        // 960 − 74 − 20 = 866 px wide, and without a fixed scale it is drawn at 866 / 640 ≈ 1.35.
        const int side = std::max(
            18, juce::roundToInt(juce::jlimit(1.0f, 2.0f, static_cast<float>(card.cardWidth) / 640.0f) * 24.5f));
        content.width = std::max(card.cardWidth - 2 * side - 20, 640);
        content.large = true;
        content.scale = card.fontScale >= 1.0f ? card.fontScale
                                               : std::max(static_cast<float>(content.width) / 640.0f, 1.0f);
    }
    return content;
}

void SettingsPlacement::growEditor(InEditor& fit, const EditorFrame& editor, const Remembered& remembered,
                                   const Content& content, int contentHeight)
{
    const bool narrow = remembered.narrow();
    int height = contentHeight + fit.cardTop + editorCardMargin;
    // The width never drops below the editor's width before the card opened.
    const int width = narrow ? std::max(editor.widthBefore, content.width + 36)
                             : std::max(editor.widthBefore, remembered.width);
    if (!narrow)
        height = std::max(height, remembered.height);
    // Making room never takes room away: a tall editor keeps its height for a shorter card.
    height = std::max(height, editor.heightBefore);
    // Capped at the display height less 32, but never below the default height; this cap comes
    // after the keep-height rule, so it can still cut a tall editor.
    height = std::min(height, std::max(editor.displayHeight - 32, editor.defaultHeight));

    // The editor's minimum sizes are applied last and win over the display cap.
    fit.editorWidth = std::max(width, editor.minWidth);
    fit.editorHeight = std::max(height, editor.minHeight);
}

float SettingsPlacement::fontScaleAfterResize(float fontScale, int width, int height, int openWidth,
                                              int openHeight) noexcept
{
    // A change of 8 px or less in each side counts as no resize, and only a fixed scale, 1 or
    // more, is given up.
    if (fontScale >= 1.0f && (std::abs(width - openWidth) > 8 || std::abs(height - openHeight) > 8))
        return 0.0f;
    return fontScale;
}

juce::Rectangle<int> SettingsPlacement::windowBounds(juce::Rectangle<int> editorScreenArea,
                                                     juce::Rectangle<int> display, int width, int height) noexcept
{
    int x = editorScreenArea.getX() + editorScreenArea.getWidth() / 2 - width / 2;
    // Centred over the editor, then kept 8 px inside the display; when the window is wider than
    // the display, the left limit wins.
    x = std::max(display.getX() + 8, std::min(x, display.getRight() - width - 8));
    // A card within 18 px of the display's height starts 8 or 9 px from the top, where any other
    // starts at 10.
    const int y = height > display.getHeight() - 18 ? display.getY() + std::max(8, display.getHeight() - height - 8)
                                                    : display.getY() + 10;
    return {x, y, width, height};
}

} // namespace tarvix
