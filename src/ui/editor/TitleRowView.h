#pragma once

#include "ui/controls/BrandTitleLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

// What the title row shows: the tempo readout only in the standalone app.
struct TitleRowState
{
    bool showTempo = false;
    double bpm = 120.0;

    bool operator==(const TitleRowState& o) const noexcept { return showTempo == o.showTempo && bpm == o.bpm; }
    bool operator!=(const TitleRowState& o) const noexcept { return !(*this == o); }
};

// The "TARVIX" title, which opens the settings, and the tempo readout at the row's right end.
class TitleRowView : public juce::Component
{
public:
    TitleRowView();

    // Shows a new state; returns whether anything differed (only then is anything repainted).
    bool setState(const TitleRowState& next);
    const TitleRowState& getState() const noexcept { return state; }

    // Takes the row `row` (the parent's coordinates) at the layout's scale.
    void layout(juce::Rectangle<int> row, float scale);
    // Where the tempo readout lies in the parent's coordinates; empty while it is hidden.
    juce::Rectangle<int> getTempoBounds() const;

    std::function<void()> onTitleClick;

    BrandTitleLabel titleLabel;
    juce::Label bpmLabel;

private:
    void showTempo();

    TitleRowState state;
    float layoutScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TitleRowView)
};

} // namespace tarvix
