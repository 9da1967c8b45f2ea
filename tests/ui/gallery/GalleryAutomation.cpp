/*
 * Registers two gallery sheets: the automation arm strip in push and glass styles, row and grid
 * layouts and several power/read/write combinations, and a sheet of small controls: toggle, file
 * label, title label and time digit. States that can be set on a fresh control go in at
 * construction through arms(); states that need the control sized and placed, such as a click on
 * the clear button, go in the prepare callback, which the gallery runs just before the snapshot.
 */
#include "ui/bench/UiEvents.h"
#include "ui/controls/AutomationArmComponent.h"
#include "ui/controls/BrandTitleLabel.h"
#include "ui/controls/MotionRecFileLabel.h"
#include "ui/controls/SettingsTimeDigit.h"
#include "ui/controls/ZezodazoAutomationToggle.h"
#include "ui/gallery/Gallery.h"

namespace tarvix::gallery
{
namespace
{

// Style and layout are plain ints; setStates takes power, read and write in that order.
std::unique_ptr<AutomationArmComponent> arms(int style, int layout, bool power, bool read, bool write)
{
    auto a = std::make_unique<AutomationArmComponent>(style, layout);
    a->setStates(power, read, write);
    return a;
}

std::vector<Tile> armTiles()
{
    constexpr int glass = AutomationArmComponent::glassStyle, push = 2;
    constexpr int row = AutomationArmComponent::rowLayout, grid = 2;
    std::vector<Tile> tiles;
    tiles.push_back(tile("push row, all off", 120, 20, arms(push, row, false, false, false)));
    tiles.push_back(tile("push row, P+R+W on", 120, 20, arms(push, row, true, true, true)));
    tiles.push_back(tile("push row, C flashing", 120, 20, arms(push, row, true, false, false),
                         [](AutomationArmComponent& a)
                         {
                             // The click lands at the centre of clearButton's own bounds, which
                             // only has a size once the strip is laid out, hence inside prepare.
                             auto& c = a.clearButton;
                             uitest::MouseDriver(c).click(c.getLocalBounds().getCentre().toFloat());
                         }));
    // 30 by 12 shows the row squeezed far below its other tiles' 120 by 20.
    tiles.push_back(tile("push row 30 wide", 30, 12, arms(push, row, true, true, false)));
    tiles.push_back(tile("glass grid, off", 40, 30, arms(glass, grid, false, false, false)));
    tiles.push_back(tile("glass grid, all on", 40, 30, arms(glass, grid, true, true, true)));
    // One pixel wider and taller than the grid tiles above, to show odd sizes.
    tiles.push_back(tile("glass grid 41x31, read only", 41, 31, arms(glass, grid, false, true, false)));
    return tiles;
}

std::vector<Tile> smallTiles()
{
    std::vector<Tile> tiles;
    tiles.push_back(tile("toggle off", 26, 26, std::make_unique<ZezodazoAutomationToggle>()));
    tiles.push_back(tile("toggle on", 26, 26, std::make_unique<ZezodazoAutomationToggle>(),
                         [](ZezodazoAutomationToggle& t) { t.toggledOn = true; }));
    tiles.push_back(tile("file label", 140, 16, std::make_unique<MotionRecFileLabel>(),
                         [](MotionRecFileLabel& l) { l.showFile("/home/user/Documents/Loop take 2.MORE"); }));
    tiles.push_back(tile("title label", 160, 30, std::make_unique<BrandTitleLabel>(),
                         [](BrandTitleLabel& l)
                         {
                             l.setText("TARVIX", juce::dontSendNotification);
                             l.setJustificationType(juce::Justification::centred);
                             l.setColour(juce::Label::textColourId, juce::Colour(0xffe8f6fau));
                             l.clickable = true;
                         }));
    tiles.push_back(tile("time digit 5", 30, 20, std::make_unique<SettingsTimeDigit>(),
                         [](SettingsTimeDigit& d) { d.setValue(5); }));
    tiles.push_back(tile("time digit 10 of 0..10", 30, 20, std::make_unique<SettingsTimeDigit>(),
                         [](SettingsTimeDigit& d)
                         {
                             // maxValue is set before setValue, so 75 is judged against a maximum
                             // of 10; the caption expects 10 to show.
                             d.maxValue = 10;
                             d.setValue(75);
                         }));
    return tiles;
}

// Arm tiles go four to a row, small controls three.
const Registration armSheet{"arm-strips", armTiles, 4};
const Registration smallSheet{"small-controls", smallTiles, 3};

} // namespace
} // namespace tarvix::gallery
