// Renders every registered gallery sheet into <output folder>/<sheet>.png, headless.
//
//   tarvix_ui_gallery OUTPUT_FOLDER [SCALE]
//
// SCALE (default 2) is pixels per component unit, so details can be seen. Exits 1 when a sheet
// could not be written or has no tiles, or when a control painted nothing in its tile.
#include "ui/bench/Snapshot.h"
#include "ui/bench/StyledStage.h"
#include "ui/controls/UiFonts.h"
#include "ui/gallery/Gallery.h"

#include <cstdlib>
#include <iostream>

namespace tarvix::gallery
{

std::vector<Sheet>& sheets()
{
    static std::vector<Sheet> all;
    return all;
}

Registration::Registration(juce::String name, SheetFactory makeTiles, int columns)
{
    sheets().push_back({std::move(name), std::move(makeTiles), columns});
}

namespace
{
constexpr int padding = 12;
constexpr int captionHeight = 16;
constexpr int minimumCaptionWidth = 110;
// A tile painted with fewer pixels of another colour than its corner's is taken as blank; the
// sparsest control in the gallery paints hundreds.
constexpr int minimumPaintedPixels = 20;

int paintedPixels(const juce::Image& shot)
{
    const auto corner = uitest::pixel(shot, 0, 0);
    return uitest::countPixels(shot, shot.getBounds(), [corner](juce::Colour c) { return !uitest::isNear(c, corner, 8); });
}

juce::Image renderSheet(const Sheet& sheet, float scale, juce::StringArray& blankTiles, juce::String& sparsest)
{
    auto tiles = sheet.makeTiles();
    if (tiles.empty())
        return {};

    uitest::StyledStage stage;
    std::vector<juce::Image> shots;
    int cellW = 0, cellH = 0;
    for (auto& t : tiles)
    {
        stage.hold(*t.component, {0, 0, t.width, t.height});
        if (t.prepare)
            t.prepare(*t.component);
        shots.push_back(uitest::snapshot(*t.component, scale));
        const int painted = paintedPixels(shots.back());
        const auto name = sheet.name + ": \"" + t.caption + "\" (" + juce::String(painted) + " pixels painted)";
        if (t.paintsNothing)
        {
            if (painted > 0)
                blankTiles.add(name + ", which should paint nothing");
        }
        else
        {
            if (painted < minimumPaintedPixels)
                blankTiles.add(name);
            if (sparsest.isEmpty() || painted < sparsest.fromLastOccurrenceOf("(", false, false).getIntValue())
                sparsest = name;
        }
        stage.removeChildComponent(t.component.get());
        cellW = juce::jmax(cellW, t.width);
        cellH = juce::jmax(cellH, t.height);
    }

    const int columns = juce::jmax(1, juce::jmin(sheet.columns, (int) tiles.size()));
    const int rows = ((int) tiles.size() + columns - 1) / columns;
    const int pitchX = juce::jmax(cellW, minimumCaptionWidth) + 2 * padding;
    const int pitchY = cellH + captionHeight + 2 * padding;

    juce::Image image(juce::Image::ARGB, juce::roundToInt((float) (columns * pitchX) * scale),
                      juce::roundToInt((float) (rows * pitchY) * scale), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xff0b0f12)); // about the editor's background
    g.addTransform(juce::AffineTransform::scale(scale));
    g.setFont(UiFonts::font(11.0f));

    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const int x = (int) (i % (size_t) columns) * pitchX + padding;
        const int y = (int) (i / (size_t) columns) * pitchY + padding;
        // A faint frame shows the control's bounds, so clipping at its edges can be seen.
        g.setColour(juce::Colour(0x30ffffff));
        g.drawRect(x - 1, y - 1, tiles[i].width + 2, tiles[i].height + 2, 1);
        g.setOpacity(1.0f); // drawImage uses the current colour's opacity
        g.drawImage(shots[i], juce::Rectangle<float>((float) x, (float) y, (float) tiles[i].width,
                                                     (float) tiles[i].height));
        g.setColour(juce::Colour(0xffa0b4bc));
        g.drawText(tiles[i].caption, x - padding / 2, y + cellH + 4, pitchX - padding, captionHeight,
                   juce::Justification::centredLeft, false);
    }
    return image;
}
} // namespace
} // namespace tarvix::gallery

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: tarvix_ui_gallery OUTPUT_FOLDER [SCALE]\n";
        return 2;
    }
    // Headless even when a parallel test's virtual display owns ":0", JUCE's fallback when
    // DISPLAY is unset: that display may go away mid-run.
    if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == '\0')
        setenv("DISPLAY", "unix:99999", 1);
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const float scale = argc > 2 ? juce::jlimit(1.0f, 4.0f, (float) std::atof(argv[2])) : 2.0f;

    int failures = 0;
    juce::StringArray blankTiles;
    juce::String sparsest;
    for (const auto& sheet : tarvix::gallery::sheets())
    {
        const auto image = tarvix::gallery::renderSheet(sheet, scale, blankTiles, sparsest);
        const auto file = folder.getChildFile(sheet.name + ".png");
        if (!image.isValid() || !tarvix::uitest::writePng(image, file))
        {
            std::cerr << "gallery: could not render " << sheet.name << " to " << file.getFullPathName() << "\n";
            ++failures;
            continue;
        }
        std::cout << file.getFullPathName() << "\n";
    }
    std::cout << "sparsest tile: " << sparsest << "\n";
    for (const auto& blank : blankTiles)
        std::cerr << "gallery: wrongly painted tile " << blank << "\n";
    return failures == 0 && blankTiles.isEmpty() ? 0 : 1;
}
