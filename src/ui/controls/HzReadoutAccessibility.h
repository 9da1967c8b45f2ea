#pragma once

#include "ui/controls/HzReadoutComponent.h"

#include <memory>

namespace tarvix
{

// Screen readers read the shift as text with its unit, and can type a new one: typed text goes
// the way the glass's own typed entry goes.
std::unique_ptr<juce::AccessibilityHandler> makeHzReadoutAccessibility(HzReadoutComponent& readout);

} // namespace tarvix
