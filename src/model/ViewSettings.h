#pragma once

#include <atomic>

namespace tarvix
{

// What the editor shows and how it last sized its settings panel. Saved with the state, read by
// the editor only; the sound does not depend on any of it.
struct ViewSettings
{
    std::atomic<bool> tooltipsEnabled{false};
    std::atomic<bool> showDetectCents{true};
    std::atomic<bool> showConfidenceKeys{true};
    std::atomic<bool> showMainFreqSplitter{false};
    std::atomic<bool> showCustomCurveWindows{false};
    std::atomic<int> lastSettingsOpenW{0};
    std::atomic<int> lastSettingsOpenH{0};
    std::atomic<int> lastSettingsCardH{0};
    std::atomic<int> lastSettingsFontScaleX1000{1000};
};

} // namespace tarvix
