// Text buttons, the freeze button and the arm buttons of both arm-strip styles.
#include "ui/controls/FuturisticLookAndFeel.h"
#include "ui/controls/FuturisticPushLookAndFeel.h"
#include "ui/controls/GlassAutoButtonLookAndFeel.h"
#include "ui/gallery/Gallery.h"

namespace tarvix::gallery
{
namespace
{
// The button toggles on click; its starting toggle state is set without notification.
std::unique_ptr<juce::TextButton> button(const juce::String& text, const juce::String& id, bool on)
{
    auto b = std::make_unique<juce::TextButton>(text);
    b->setComponentID(id);
    b->setClickingTogglesState(true);
    b->setToggleState(on, juce::dontSendNotification);
    return b;
}

// Returns a prepare callback that sets the button's drawn state directly, so hover and press show
// without mouse events.
auto inState(juce::Button::ButtonState state)
{
    return [state](juce::TextButton& b) { b.setState(state); };
}

std::vector<Tile> textButtons()
{
    std::vector<Tile> tiles;
    tiles.push_back(tile("text, off", 110, 32, button("DETECT KEY", "", false)));
    tiles.push_back(tile("text, off, hovered", 110, 32, button("DETECT KEY", "", false),
                         inState(juce::Button::buttonOver)));
    tiles.push_back(tile("text, on", 110, 32, button("DETECT KEY", "", true)));
    tiles.push_back(tile("text, pressed", 110, 32, button("DETECT KEY", "", false),
                         inState(juce::Button::buttonDown)));
    tiles.push_back(tile("freeze, off", 28, 32, button("Freeze", FuturisticLookAndFeel::freezeKeyId, false)));
    tiles.push_back(tile("freeze, on", 28, 32, button("Freeze", FuturisticLookAndFeel::freezeKeyId, true)));
    tiles.push_back(tile("freeze, on, hovered", 28, 32, button("Freeze", FuturisticLookAndFeel::freezeKeyId, true),
                         inState(juce::Button::buttonOver)));
    tiles.push_back(tile("freeze, off, disabled", 28, 32,
                         button("Freeze", FuturisticLookAndFeel::freezeKeyId, false),
                         [](juce::TextButton& b) { b.setEnabled(false); }));
    tiles.push_back(tile("freeze, big", 80, 60, button("Freeze", FuturisticLookAndFeel::freezeKeyId, true)));
    return tiles;
}

// One sheet per look-and-feel. The loops yield off, on, then off-hovered; on-and-hovered is
// skipped, giving 3 × 4 = 12 tiles, one for each role in each state.
template <typename Look>
std::vector<Tile> armButtons()
{
    // Parallel arrays indexed by role, which is cast to ArmButtonRole, so their order must match
    // that enum's; the power button has no text.
    const char* texts[] = {"R", "W", "C", ""};
    const char* roles[] = {"read", "write", "clear", "power"};
    std::vector<Tile> tiles;
    for (int hovered = 0; hovered < 2; ++hovered)
        for (int on = 0; on < 2; ++on)
        {
            if (hovered && on)
                continue;
            for (int role = 0; role < 4; ++role)
            {
                auto b = button(texts[role], "", on != 0);
                auto t = tile(juce::String(roles[role]) + (on ? ", on" : ", off") + (hovered ? ", hovered" : ""), 26,
                              22, std::move(b), inState(hovered ? juce::Button::buttonOver : juce::Button::buttonNormal));
                // A separate look per tile, moved into t.looks so it outlives the button. Tile
                // declares looks before component, and members are destroyed in reverse order, so
                // the button goes first.
                auto look = std::make_unique<Look>(static_cast<ArmButtonRole>(role));
                t.component->setLookAndFeel(look.get());
                t.looks.push_back(std::move(look));
                tiles.push_back(std::move(t));
            }
        }
    return tiles;
}

const Registration textButtonSheet{"buttons", textButtons};
// The same tile builder yields one sheet for each arm-strip style.
const Registration pushSheet{"arm-buttons-push", armButtons<FuturisticPushLookAndFeel>};
const Registration glassSheet{"arm-buttons-glass", armButtons<GlassAutoButtonLookAndFeel>};
} // namespace
} // namespace tarvix::gallery
