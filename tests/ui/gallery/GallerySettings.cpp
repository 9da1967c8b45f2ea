// The settings card in its compact form (its own window) and in the wide form an editor of
// 900 x 700 gives it, with the custom time row shown.
#include "ui/gallery/Gallery.h"
#include "ui/editor/SettingsPanel.h"

namespace tarvix::gallery
{
namespace
{
std::unique_ptr<SettingsPanel> panelWith(int lengthKind)
{
    SettingsPanel::Values values;
    values.lengthKind = lengthKind;
    values.customMinutes = 1;
    values.customSeconds = 30;
    return std::make_unique<SettingsPanel>(values);
}

Tile compactTile(const juce::String& caption, int lengthKind)
{
    auto panel = panelWith(lengthKind);
    const int height = panel->getContentHeight(320, 1.0f, false);
    return tile(caption, 320, height, std::move(panel),
                [height](SettingsPanel& p) { p.setScale(320, height, 1.0f, false); });
}

std::vector<Tile> settingsTiles()
{
    std::vector<Tile> tiles;
    tiles.push_back(compactTile("own window, 2 bars", 0));
    tiles.push_back(compactTile("own window, custom time", 2));

    auto wide = panelWith(2);
    const float scale = 812.0f / 640.0f;
    const int height = wide->getContentHeight(812, scale, true);
    tiles.push_back(tile("in a 900 x 700 editor", 812, height, std::move(wide),
                         [height, scale](SettingsPanel& p) { p.setScale(812, height, scale, true); }));
    return tiles;
}

const Registration sheet{"settings", settingsTiles, 3};
} // namespace
} // namespace tarvix::gallery
