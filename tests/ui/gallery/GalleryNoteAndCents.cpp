// The note boxes and the cents fields.
#include "ui/bench/UiEvents.h"
#include "ui/controls/FuturisticLookAndFeel.h"
#include "ui/controls/InteractiveCentsReadout.h"
#include "ui/controls/NoteKeyComboBox.h"
#include "ui/gallery/Gallery.h"

namespace tarvix::gallery
{
namespace
{
// Fills the box with the twelve pitch classes in octave 3, using item IDs pc + 1 because JUCE
// combo IDs must be nonzero. selectedNote is zero-based, so 9 selects ID 10, "A3".
// dontSendNotification sets the selection without firing change callbacks.
std::unique_ptr<NoteKeyComboBox> noteBox(const char* id, int selectedNote)
{
    const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    auto box = std::make_unique<NoteKeyComboBox>();
    box->setComponentID(id);
    for (int pc = 0; pc < 12; ++pc)
        box->addItem(juce::String(names[pc]) + "3", pc + 1);
    box->setSelectedId(selectedNote + 1, juce::dontSendNotification);
    return box;
}

// The readout always reports the captured value, and its change callback discards edits, so the
// tile stays fixed.
std::unique_ptr<InteractiveCentsReadout> cents(float value)
{
    auto c = std::make_unique<InteractiveCentsReadout>();
    c->getCents = [value] { return value; };
    c->onCentsChange = [](float) {};
    return c;
}

std::vector<Tile> fields()
{
    std::vector<Tile> tiles;
    tiles.push_back(tile("system key box, A3", 72, 32, noteBox(FuturisticLookAndFeel::systemKeyBoxId, 9)));
    tiles.push_back(tile("Set to Key box, C#3", 72, 32, noteBox(FuturisticLookAndFeel::setToKeyBoxId, 1)));
    tiles.push_back(tile("Set to Key box, disabled", 72, 32, noteBox(FuturisticLookAndFeel::setToKeyBoxId, 1),
                         [](NoteKeyComboBox& b) { b.setEnabled(false); }));
    tiles.push_back(tile("cents +12", 72, 14, cents(12.4f)));
    // The fractional values sit beside whole-number captions: 0.4 is under "cents 0" and -3.6 is
    // under "cents -4".
    tiles.push_back(tile("cents 0", 72, 14, cents(0.4f)));
    tiles.push_back(tile("cents -4", 72, 14, cents(-3.6f)));
    tiles.push_back(tile("cents -100, disabled", 72, 14, cents(-100.0f),
                         [](InteractiveCentsReadout& c) { c.setEnabled(false); }));
    // (36, 7) is the centre of the 72x14 tile. Double-clicking there puts the readout into its
    // typing state before capture.
    tiles.push_back(tile("cents, typing", 72, 14, cents(12.0f),
                         [](InteractiveCentsReadout& c) { uitest::MouseDriver(c).doubleClick({36.0f, 7.0f}); }));
    return tiles;
}

// Registers the factory under the sheet name "note-and-cents".
const Registration fieldSheet{"note-and-cents", fields};
} // namespace
} // namespace tarvix::gallery
