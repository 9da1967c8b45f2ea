#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The control gallery: every control in its states, rendered into one PNG sheet per control
// family under build/artefacts/gallery/. A family joins with one file in this folder holding a
// static registration:
//
//   static const tarvix::gallery::Registration knob{"knob", [] {
//       std::vector<tarvix::gallery::Tile> tiles;
//       tiles.push_back(tarvix::gallery::tile("cyan, 0 Hz", 160, 160, std::make_unique<FreqShiftKnob>()));
//       return tiles;
//   }};
namespace tarvix::gallery
{

// One control in one state, with its caption.
struct Tile
{
    juce::String caption;
    int width = 0, height = 0;
    // Look-and-feels the control uses besides the editor-wide one; they outlive the control.
    std::vector<std::unique_ptr<juce::LookAndFeel>> looks;
    std::unique_ptr<juce::Component> component;
    // Runs once the control is sized and placed under the editor-wide FuturisticLookAndFeel, just
    // before the snapshot: put it into its state here (hover, press, typing...).
    std::function<void(juce::Component&)> prepare;
    // Keeps whatever the control's callbacks read (values, flags) alive until the snapshot.
    std::shared_ptr<void> state;
    // A state in which the control must paint nothing; every other tile must paint something.
    bool paintsNothing = false;
};

// A tile for a control of type C; `prepare` receives the control as C&.
template <typename C, typename Prepare>
Tile tile(juce::String caption, int width, int height, std::unique_ptr<C> control, Prepare prepare)
{
    Tile t;
    t.caption = std::move(caption);
    t.width = width;
    t.height = height;
    t.component = std::move(control);
    t.prepare = [prepare](juce::Component& c) { prepare(static_cast<C&>(c)); };
    return t;
}

template <typename C>
Tile tile(juce::String caption, int width, int height, std::unique_ptr<C> control)
{
    return tile(std::move(caption), width, height, std::move(control), [](C&) {});
}

using SheetFactory = std::function<std::vector<Tile>()>;

struct Sheet
{
    juce::String name; // file name without ".png"
    SheetFactory makeTiles;
    int columns = 4;
};

std::vector<Sheet>& sheets();

// Adds a sheet to the gallery at static-initialisation time.
struct Registration
{
    Registration(juce::String name, SheetFactory makeTiles, int columns = 4);
};

} // namespace tarvix::gallery
