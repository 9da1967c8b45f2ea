#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

// A text label that reports clicks (a press released without dragging, any mouse button). When
// `clickable` is set only its text counts as the label: presses beside the text fall through to
// whatever lies behind it. With the keyboard focus, Space or Return is a click.
class BrandTitleLabel : public juce::Label
{
public:
    BrandTitleLabel();

    std::function<void()> onClick;
    bool clickable = false;

    bool hitTest(int x, int y) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BrandTitleLabel)
};

} // namespace tarvix
