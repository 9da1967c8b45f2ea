/*
 * Copies the controller's view, key and detection state into the panel's starting values, and
 * turns each panel callback into a controller command. View toggles and detection choices change a
 * copy of the controller's state and write it back whole, while Set to Key cents and pitch ratio
 * mode go through their own setters. Only the changes the editor shows elsewhere are then reported
 * to followUp, with the new on or off value. The controller is captured by reference, so it has to
 * outlive the panel's callbacks.
 */
#include "ui/editor/SettingsPanelBinding.h"

#include <utility>

namespace tarvix
{
namespace
{
// Fetches the whole view state, changes one field and sets it back, so every other field keeps its
// current value.
template <typename Change>
void changeView(MusicalStateController& controller, Change&& change)
{
    auto state = controller.viewState();
    change(state);
    controller.setViewState(state);
}

// The same read, change and write as changeView, for the detection settings.
template <typename Change>
void changeDetection(MusicalStateController& controller, Change&& change)
{
    auto settings = controller.detectionSettings();
    change(settings);
    controller.setDetectionSettings(settings);
}
} // namespace

// Material, band and length kind become plain ints here and are cast back to their enums in
// bindSettingsPanel, so both directions rely on the same numbering.
SettingsPanel::Values readSettingsValues(const MusicalStateController& controller)
{
    const auto key = controller.keyState();
    const auto viewState = controller.viewState();
    const auto detect = controller.detectionSettings();
    SettingsPanel::Values v;
    v.tooltips = viewState.tooltipsEnabled;
    v.detectCents = viewState.showDetectCents;
    v.confidenceKeys = viewState.showConfidenceKeys;
    v.mainFreqSplitter = viewState.showMainFreqSplitter;
    v.customCurveWindows = viewState.showCustomCurveWindows;
    v.keyFromBass = detect.keyFromBass;
    v.setToKeyCents = key.setToKeyCentsEnabled;
    v.pitchshifters = key.pitchRatioMode;
    v.materialMode = static_cast<int>(detect.material);
    v.bandMode = static_cast<int>(detect.band);
    v.midiRangeMode = key.midiNoteRangeMode;
    v.lengthKind = static_cast<int>(detect.lengthKind);
    v.bars = detect.bars;
    v.beats = detect.beats;
    v.customHours = detect.customHours;
    v.customMinutes = detect.customMinutes;
    v.customSeconds = detect.customSeconds;
    return v;
}

void bindSettingsPanel(SettingsPanel& panel, MusicalStateController& controller,
                       std::function<void(SettingsChange, bool)> followUp)
{
    auto& c = controller;
    // A view setting: changed in the controller, then shown.
    const auto viewToggle = [&c, followUp](bool ViewState::*field, SettingsChange change)
    {
        return [&c, followUp, field, change](bool on)
        {
            changeView(c, [&](ViewState& v) { v.*field = on; });
            followUp(change, on);
        };
    };
    panel.onTooltips = viewToggle(&ViewState::tooltipsEnabled, SettingsChange::Tooltips);
    panel.onDetectCents = viewToggle(&ViewState::showDetectCents, SettingsChange::DetectCents);
    panel.onConfidenceKeys = viewToggle(&ViewState::showConfidenceKeys, SettingsChange::ConfidenceKeys);
    // Both the main splitter and the curve windows report KnobParts, so the follow-up cannot tell
    // them apart.
    panel.onMainFreqSplitter = viewToggle(&ViewState::showMainFreqSplitter, SettingsChange::KnobParts);
    panel.onCustomCurveWindows = viewToggle(&ViewState::showCustomCurveWindows, SettingsChange::KnobParts);
    panel.onSetToKeyCents = [&c, followUp](bool on)
    {
        c.setCentsFollowKey(on);
        followUp(SettingsChange::SetToKeyCents, on);
    };
    panel.onPitchshifters = [&c, followUp](bool on)
    {
        c.setPitchRatioMode(on);
        followUp(SettingsChange::Pitchshifters, on);
    };
    // The MIDI range index is passed on as given and is not reported to followUp.
    panel.onMidiRange = [&c](int i) { c.setMidiNoteRangeMode(i); };

    // None of the detection changes below are reported to followUp.
    panel.onKeyFromBass = [&c](bool on) { changeDetection(c, [on](DetectionSettings& d) { d.keyFromBass = on; }); };
    // The combo index is clamped to 0..2 before the cast, so an index of 5 becomes 2.
    panel.onMaterial = [&c](int i)
    { changeDetection(c, [i](DetectionSettings& d) { d.material = static_cast<DetectMaterial>(juce::jlimit(0, 2, i)); }); };
    panel.onBand = [&c](int i)
    { changeDetection(c, [i](DetectionSettings& d) { d.band = static_cast<DetectBand>(juce::jlimit(0, 2, i)); }); };
    // Only the kind changes; the stored bars, beats and custom time stay as they were.
    panel.onLengthAuto = [&c] { changeDetection(c, [](DetectionSettings& d) { d.lengthKind = DetectLengthKind::Auto; }); };
    // The count and the kind are changed in one copy, so the controller receives both in a single
    // setDetectionSettings call.
    panel.onLengthBars = [&c](int bars)
    {
        changeDetection(c,
                        [bars](DetectionSettings& d)
                        {
                            d.bars = bars;
                            d.lengthKind = DetectLengthKind::Bars;
                        });
    };
    panel.onLengthBeats = [&c](int beats)
    {
        changeDetection(c,
                        [beats](DetectionSettings& d)
                        {
                            d.beats = beats;
                            d.lengthKind = DetectLengthKind::Beats;
                        });
    };
    // The hours, minutes and seconds are stored as given; the panel's applyCustomTime keeps them
    // within their ranges before it reports them.
    panel.onLengthCustom = [&c](int h, int m, int s)
    {
        changeDetection(c,
                        [h, m, s](DetectionSettings& d)
                        {
                            d.customHours = h;
                            d.customMinutes = m;
                            d.customSeconds = s;
                            d.lengthKind = DetectLengthKind::Custom;
                        });
    };
}

} // namespace tarvix
