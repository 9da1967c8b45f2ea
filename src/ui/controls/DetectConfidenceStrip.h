#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace tarvix
{

// Up to three likely keys after a detection, as round chips whose ring brightness follows their
// confidence, plus a tick button at the right end. A click on a chip selects it and reports its
// index; a click on the tick reports onTick. The strip is visible exactly while it holds keys.
class DetectConfidenceStrip : public juce::Component
{
public:
    static constexpr int maxKeys = 3;

    DetectConfidenceStrip();

    std::function<void(int)> onSelect;
    std::function<void()> onTick;

    // Null arrays count as empty names and zero scores; count and selection are clamped.
    void setKeys(const juce::String* names, const float* scores, int count, int selected);
    void clearKeys();

    int getKeyCount() const noexcept { return keyCount; }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    const juce::String& getKeyName(int index) const { return keyNames[(size_t) index]; }

    // Where chip `index` and the tick button sit for the current size (the same in paint and in
    // mouse handling). A chip's size can be zero or negative when the strip is too narrow.
    juce::Rectangle<int> getChipBounds(int index) const;
    juce::Rectangle<int> getTickBounds() const;

    // Ring opacity of a chip: full for the selected one, else 0.3 + 0.5 x its score's share of the
    // best score (at least a quarter of it).
    float getRingAlpha(int index) const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

private:
    struct Geometry
    {
        int gap, tickWidth, chipSize, tickHeight, tickTop;
    };
    Geometry geometry() const;
    void paintTick(juce::Graphics& g, const Geometry& geo) const;

    int keyCount = 0;
    int selectedIndex = 0;
    std::array<juce::String, maxKeys> keyNames;
    std::array<float, maxKeys> keyScores{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DetectConfidenceStrip)
};

} // namespace tarvix
