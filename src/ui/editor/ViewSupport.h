#pragma once

#include "model/NoteMath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace tarvix
{

// Help texts are a title line and explanation lines: the title is what a screen reader announces,
// the rest its description, and the whole text is the hover help.
inline void setHelp(juce::Component& component, juce::SettableTooltipClient& client, const juce::String& help)
{
    client.setTooltip(help);
    component.setTitle(help.upToFirstOccurrenceOf("\n", false, false));
    component.setDescription(help.fromFirstOccurrenceOf("\n", false, false));
}

// A length k of the 520 x 372 design at the layout's scale; never below one pixel.
inline int scaledLength(float k, float scale)
{
    return std::max(1, static_cast<int>(roundHalfEven(k * scale)));
}

} // namespace tarvix
