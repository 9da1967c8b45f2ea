#pragma once

#include "model/ViewState.h"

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

    ViewState load() const noexcept
    {
        return {tooltipsEnabled.load(),   showDetectCents.load(),   showConfidenceKeys.load(),
                showMainFreqSplitter.load(), showCustomCurveWindows.load(), lastSettingsOpenW.load(),
                lastSettingsOpenH.load(), lastSettingsCardH.load(), lastSettingsFontScaleX1000.load()};
    }

    void store(const ViewState& v) noexcept
    {
        tooltipsEnabled.store(v.tooltipsEnabled);
        showDetectCents.store(v.showDetectCents);
        showConfidenceKeys.store(v.showConfidenceKeys);
        showMainFreqSplitter.store(v.showMainFreqSplitter);
        showCustomCurveWindows.store(v.showCustomCurveWindows);
        lastSettingsOpenW.store(v.lastSettingsOpenW);
        lastSettingsOpenH.store(v.lastSettingsOpenH);
        lastSettingsCardH.store(v.lastSettingsCardH);
        lastSettingsFontScaleX1000.store(v.lastSettingsFontScaleX1000);
    }
};

} // namespace tarvix
