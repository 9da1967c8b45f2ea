#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the settings card goes, apart from any component: inside the editor (which grows to fit
// it, to the size and font scale it had when last closed there) or, beside a small editor, in a
// window of its own centred over the editor and kept on the display.
namespace tarvix
{

struct SettingsPlacement
{
    // Below this width the editor has no room for the card, which then opens in a window of its own.
    static constexpr int narrowEditorWidth = 639;
    static constexpr int editorCardMargin = 12;

    // The card opens inside the editor when the editor, or the editor it was last closed in, is
    // wide enough.
    static bool opensInEditor(int editorWidth, int rememberedOpenWidth) noexcept
    {
        return rememberedOpenWidth > narrowEditorWidth || editorWidth > narrowEditorWidth;
    }

    // What the card was last closed with inside the editor (0 before the first time).
    struct Remembered
    {
        int width = 0, height = 0;
        int fontScaleX1000 = 1000;

        // Last closed in a narrow editor (or never): the card follows the editor's own size.
        bool narrow() const noexcept { return width < 640; }
    };

    // The card inside the editor and the editor size that fits it.
    struct InEditor
    {
        int cardTop = 0, cardWidth = 1, cardHeight = 1;
        float fontScale = 0.0f; // 0: follow the room there is
        int editorWidth = 0, editorHeight = 0;
    };

    // The editor's size now and before the card first opened, where its title row ends, the
    // display's height and the editor's smallest and default size.
    struct EditorFrame
    {
        int width = 0, height = 0;
        int widthBefore = 0, heightBefore = 0;
        int titleBottom = 0;
        int displayHeight = 0;
        int minWidth = 0, minHeight = 0, defaultHeight = 0;
    };
    // First the card: its top, size and font scale.
    static InEditor cardInEditor(const EditorFrame& editor, const Remembered& remembered);
    // Then the width its content is laid out at, and whether in the large layout.
    struct Content
    {
        int width = 0;
        float scale = 1.0f;
        bool large = false;
    };
    static Content contentFor(const InEditor& card, int compactWidth);
    // Last the editor's size, from the height of that content.
    static void growEditor(InEditor& fit, const EditorFrame& editor, const Remembered& remembered,
                           const Content& content, int contentHeight);

    // A resize by the user hands the font size back to the room there is.
    static float fontScaleAfterResize(float fontScale, int width, int height, int openWidth, int openHeight) noexcept;

    // The card's own window: centred over the editor, kept 8 px inside the display; near the
    // display's top, or raised to fit when it is taller than the display.
    static juce::Rectangle<int> windowBounds(juce::Rectangle<int> editorScreenArea, juce::Rectangle<int> display,
                                             int width, int height) noexcept;
};

} // namespace tarvix
