/*
 * A plain value of the editor's display switches and the settings panel's remembered size. It must
 * stay trivially copyable because ViewSettings publishes it through PublishedValue, which copies
 * it as bytes.
 */
#pragma once

namespace tarvix
{

// The view settings as one plain value (ViewSettings holds them for the state and the editor).
struct ViewState
{
    bool tooltipsEnabled = false;
    bool showDetectCents = true;
    bool showConfidenceKeys = true;
    bool showMainFreqSplitter = false;
    bool showCustomCurveWindows = false;
    int lastSettingsOpenW = 0;
    int lastSettingsOpenH = 0;
    int lastSettingsCardH = 0;
    int lastSettingsFontScaleX1000 = 1000;

    // Compares all nine fields one by one; any field added must be added here too.
    bool operator==(const ViewState& o) const noexcept
    {
        return tooltipsEnabled == o.tooltipsEnabled && showDetectCents == o.showDetectCents
               && showConfidenceKeys == o.showConfidenceKeys && showMainFreqSplitter == o.showMainFreqSplitter
               && showCustomCurveWindows == o.showCustomCurveWindows && lastSettingsOpenW == o.lastSettingsOpenW
               && lastSettingsOpenH == o.lastSettingsOpenH && lastSettingsCardH == o.lastSettingsCardH
               && lastSettingsFontScaleX1000 == o.lastSettingsFontScaleX1000;
    }
    bool operator!=(const ViewState& o) const noexcept { return !(*this == o); }
};

} // namespace tarvix
