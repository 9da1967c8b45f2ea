#pragma once

#include "engine/MusicalStateController.h"
#include "ui/editor/SettingsPanel.h"

#include <functional>

// The settings panel bound to the controller: its values read from the controller's state, and
// each of its controls turned into the controller's command.
namespace tarvix
{

// What a control of the panel changed that the editor shows elsewhere.
enum class SettingsChange
{
    Tooltips,
    DetectCents,
    ConfidenceKeys,
    KnobParts, // the main splitter or the curve windows
    SetToKeyCents,
    Pitchshifters
};

SettingsPanel::Values readSettingsValues(const MusicalStateController& controller);

// After a command, followUp is told what changed and whether the setting is now on.
void bindSettingsPanel(SettingsPanel& panel, MusicalStateController& controller,
                       std::function<void(SettingsChange, bool on)> followUp);

} // namespace tarvix
