// Combo boxes (generic and key boxes), the system key's typed entry and horizontal sliders.
#include "ui/controls/FuturisticLookAndFeel.h"
#include "ui/gallery/Gallery.h"

namespace tarvix::gallery
{
namespace
{
// A combo holding one item with id 1, selected without a change notification. The component ID is
// either empty for a plain combo or one of FuturisticLookAndFeel's key-box IDs.
std::unique_ptr<juce::ComboBox> box(const juce::String& id, const juce::String& item)
{
    auto b = std::make_unique<juce::ComboBox>();
    b->setComponentID(id);
    b->addItem(item, 1);
    b->setSelectedId(1, juce::dontSendNotification);
    return b;
}

std::unique_ptr<juce::TextEditor> entry(const juce::String& id, const juce::String& text)
{
    auto e = std::make_unique<juce::TextEditor>();
    e->setComponentID(id);
    e->setJustification(juce::Justification::centred);
    // false: the text is set without a change notification.
    e->setText(text, false);
    return e;
}

std::unique_ptr<juce::Slider> slider(double value)
{
    auto s = std::make_unique<juce::Slider>(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // With a range of -1..1 the tiles at 0, -0.6 and 1 show the thumb centred, left of centre and
    // at the right end.
    s->setRange(-1.0, 1.0);
    s->setValue(value, juce::dontSendNotification);
    return s;
}

// Used as a prepare callback, so it runs after the control is placed.
void disable(juce::Component& c)
{
    c.setEnabled(false);
}

std::vector<Tile> boxes()
{
    std::vector<Tile> tiles;
    tiles.push_back(tile("combo", 150, 28, box("", "Octaves 3 & 4")));
    tiles.push_back(tile("combo, disabled", 150, 28, box("", "Octaves 3 & 4"), disable));
    tiles.push_back(tile("system key box", 90, 34, box(FuturisticLookAndFeel::systemKeyBoxId, "A3")));
    tiles.push_back(tile("Set to Key box", 90, 34, box(FuturisticLookAndFeel::setToKeyBoxId, "C#4")));
    tiles.push_back(tile("key box, disabled", 90, 34, box(FuturisticLookAndFeel::setToKeyBoxId, "C#4"), disable));
    tiles.push_back(tile("system key entry", 90, 34, entry(FuturisticLookAndFeel::systemKeyBoxId, "f#2")));
    tiles.push_back(tile("Set to Key entry (V4)", 90, 34, entry(FuturisticLookAndFeel::setToKeyBoxId, "f#2")));
    tiles.push_back(tile("slider, centre", 160, 30, slider(0.0)));
    tiles.push_back(tile("slider, -0.6", 160, 30, slider(-0.6)));
    tiles.push_back(tile("slider, +1", 160, 30, slider(1.0)));
    return tiles;
}

// Default of four columns: ten tiles make three rows.
const Registration boxSheet{"boxes-and-sliders", boxes};
} // namespace
} // namespace tarvix::gallery
