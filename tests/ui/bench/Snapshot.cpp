/*
 * Renders a component into an image, then reads its pixels through a read-only BitmapData over the
 * requested area clipped to the image. Pixels are counted when a predicate, or a colour within a
 * tolerance, accepts them. writePng saves an image for inspection.
 */
#include "ui/bench/Snapshot.h"

#include <cstdlib>

namespace tarvix::uitest
{

juce::Image snapshot(juce::Component& c, float scale)
{
    // `true` clips the image to the component's bounds. The scale sets pixels per unit, so 4 turns
    // a 26 x 22 button into 104 x 88 pixels.
    return c.createComponentSnapshot(c.getLocalBounds(), true, scale);
}

juce::Colour pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}

bool isNear(juce::Colour a, juce::Colour b, int tolerance)
{
    // Every channel, alpha included, must lie within the tolerance on its own.
    return std::abs((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs((int) a.getBlue() - (int) b.getBlue()) <= tolerance
           && std::abs((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

int countPixels(const juce::Image& image, juce::Rectangle<int> area,
                const std::function<bool(juce::Colour)>& predicate)
{
    // Clipping keeps reads inside the image. An area lying wholly outside it has zero size and
    // counts 0.
    const auto clipped = area.getIntersection(image.getBounds());
    juce::Image shared(image); // BitmapData wants a non-const image; this shares the pixels
    const juce::Image::BitmapData data(shared, clipped.getX(), clipped.getY(), clipped.getWidth(),
                                       clipped.getHeight(), juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < clipped.getHeight(); ++y)
        for (int x = 0; x < clipped.getWidth(); ++x)
            if (predicate(data.getPixelColour(x, y)))
                ++count;
    return count;
}

int countColour(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    return countPixels(image, area, [&](juce::Colour c) { return isNear(c, colour, tolerance); });
}

bool containsColour(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    return countColour(image, area, colour, tolerance) > 0;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    // The old file is deleted first, because JUCE's FileOutputStream appends to an existing file.
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    // Returns false when encoding fails or the stream reports an error.
    return png.writeImageToStream(image, out) && out.getStatus().wasOk();
}

} // namespace tarvix::uitest
