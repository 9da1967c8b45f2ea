/*
 * Describes every saved attribute as one row holding its key, type, default, range and read rule,
 * plus a get/set pair built from two member pointers: one picks the part of SavedValues, the other
 * the field in it. writeTo gathers the current values from the key model, view settings and
 * detection job and writes each row. readFrom starts from those same current values and lets each
 * row overlay what the tree holds. It then hands the key and knob map, the view and the detection
 * settings back to their owners. firstOutOfRange runs each row's range check over the current
 * values.
 */
#include "engine/SavedSettingsTable.h"

#include "detect/DetectionJob.h"
#include "model/KeyShiftModel.h"
#include "model/NoteMath.h"
#include "model/ViewSettings.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace tarvix
{
namespace
{
using Rule = SavedSetting::ReadRule;
using Type = SavedSetting::Type;
constexpr double unbounded = std::numeric_limits<double>::infinity();

template <typename T>
constexpr Type typeOf()
{
    // bool and float map to their own types; every other field, whether int or enum, travels as
    // Int.
    if constexpr (std::is_same_v<T, bool>)
        return Type::Bool;
    else if constexpr (std::is_same_v<T, float>)
        return Type::Float;
    else
        return Type::Int; // int and the enums saved as their values
}

// A table row for one field of one part of the saved values.
template <typename Part, typename T>
SavedSetting row(const char* key, Part SavedValues::*part, T Part::*field, double defaultValue, double lo,
                 double hi, Rule rule, const char* fallbackKey = nullptr)
{
    SavedSetting s{key, typeOf<T>(), defaultValue, lo, hi, rule, fallbackKey, {}, {}};
    // Enum fields pass through int in both directions, so a stored 2.0 becomes the enumerator
    // whose value is 2.
    if constexpr (std::is_enum_v<T>)
    {
        s.get = [part, field](const SavedValues& v)
        { return static_cast<double>(static_cast<int>(v.*part.*field)); };
        s.set = [part, field](SavedValues& v, double x)
        { v.*part.*field = static_cast<T>(static_cast<int>(x)); };
    }
    else
    {
        s.get = [part, field](const SavedValues& v) { return static_cast<double>(v.*part.*field); };
        // For int fields the cast to T truncates a fractional double toward zero.
        s.set = [part, field](SavedValues& v, double x) { v.*part.*field = static_cast<T>(x); };
    }
    return s;
}

template <typename Part, typename T>
SavedSetting asStored(const char* key, Part SavedValues::*part, T Part::*field, double defaultValue,
                      const char* fallbackKey = nullptr)
{
    // Flags get the range 0..1. Other as-stored fields are unbounded, so their range check rejects
    // only non-finite values.
    const bool flag = std::is_same_v<T, bool>;
    return row(key, part, field, defaultValue, flag ? 0.0 : -unbounded, flag ? 1.0 : unbounded,
               Rule::AsStored, fallbackKey);
}

template <typename Part, typename T>
SavedSetting clamped(const char* key, Part SavedValues::*part, T Part::*field, double defaultValue, double lo,
                     double hi, const char* fallbackKey = nullptr)
{
    return row(key, part, field, defaultValue, lo, hi, Rule::Clamp, fallbackKey);
}

// Upper bounds for the enum clamps, chosen by overload on the argument's type.
double enumMax(DetectMaterial) { return static_cast<double>(DetectMaterial::MixLoop); }
double enumMax(DetectBand) { return static_cast<double>(DetectBand::Octaves3And4); }
double enumMax(DetectLengthKind) { return static_cast<double>(DetectLengthKind::Auto); }

// Exact comparison, so 3 or 2.5 is not a bar count.
bool isBarCount(double v)
{
    return v == 1.0 || v == 2.0 || v == 4.0 || v == 8.0 || v == 16.0;
}
} // namespace

//==============================================================================
juce::var SavedSetting::toVar(const SavedValues& values) const
{
    const double v = get(values);
    switch (type)
    {
    case Type::Bool:
        // Bools are written as bool vars, and Int rows as int vars that truncate the stored
        // double.
        return v != 0.0;
    case Type::Int:
        return static_cast<int>(v);
    case Type::Float:
    default:
        return v;
    }
}

bool SavedSetting::readFrom(const juce::ValueTree& tree, SavedValues& values) const
{
    juce::Identifier id(key);
    if (!tree.hasProperty(id))
    {
        // The fallback is consulted only when the primary key is missing.
        if (fallbackKey == nullptr || !tree.hasProperty(fallbackKey))
            return false;
        id = fallbackKey;
    }
    const juce::var& v = tree.getProperty(id);

    double value = 0.0;
    switch (type)
    {
    case Type::Bool:
        value = static_cast<bool>(v) ? 1.0 : 0.0;
        break;
    case Type::Int:
        value = static_cast<int>(v);
        break;
    case Type::Float:
    {
        // A non-finite number can only come from a damaged block; it would poison every shift
        // computed from it, so it counts as missing.
        const auto f = static_cast<float>(static_cast<double>(v));
        if (!std::isfinite(f))
            return true;
        value = f;
        break;
    }
    }

    switch (rule)
    {
    case ReadRule::AsStored:
        break;
    case ReadRule::Clamp:
        // For example, a stored targetCents of 150 becomes 100, and the note fields are held
        // within minNote..maxNote.
        value = std::clamp(value, lo, hi);
        break;
    case ReadRule::AtLeast:
        // A stored freezeSemitoneHz of 0 or below becomes 0.01f, widened to double.
        value = value > lo ? value : lo;
        break;
    case ReadRule::ZeroBelowOne:
        // A stored 0.6 becomes 0, while 1 and above pass unchanged; hi is not applied when
        // reading.
        value = value < 1.0 ? 0.0 : value;
        break;
    case ReadRule::BarCount:
        // A stored 3 leaves the field as it was, yet the call still returns true.
        if (!isBarCount(value))
            return true;
        break;
    }
    set(values, value);
    return true;
}

bool SavedSetting::holdsValidValue(const SavedValues& values) const
{
    const double v = get(values);
    // Every rule is checked against lo and hi, so a ZeroBelowOne row holding 0 passes, and a Clamp
    // row must lie within its bounds.
    if (!std::isfinite(v) || v < lo || v > hi)
        return false;
    return rule != ReadRule::BarCount || isBarCount(v);
}

//==============================================================================
SavedSettingsTable::SavedSettingsTable(KeyShiftModel& m, ViewSettings& v, DetectionJob& d)
    : model(m), view(v), detection(d)
{
    // Notes and the custom range are kept within the ranges the key model works in; a note
    // outside -12..108 would make infinite frequencies.
    const double lowNote = minNote;
    const double highNote = maxNote;
    const double maxHz = maxShiftHz;
    // Upper bound for the window-size rows, exact as a double.
    constexpr double intMax = std::numeric_limits<int>::max();
    // Member pointers naming which part of SavedValues each row reads and writes.
    constexpr auto key = &SavedValues::key;
    constexpr auto map = &SavedValues::knobMap;
    constexpr auto vw = &SavedValues::view;
    constexpr auto det = &SavedValues::detection;

    // Row order is the order in which writeTo sets the attributes.
    table = {
        clamped("targetMidi", key, &KeyState::targetMidi, 60, lowNote, highNote),
        clamped("detectedMidi", key, &KeyState::detectedMidi, 60, lowNote, highNote),
        asStored("detectedHz", key, &KeyState::detectedHz, 0.0),
        asStored("customKnobMode", map, &KnobMapSettings::customKnobMode, 0),
        asStored("customBaseShiftHz", key, &KeyState::customBaseShiftHz, 0.0),
        // A state from before the custom centre existed centres on its target.
        clamped("customCentreMidi", key, &KeyState::customCentreMidi, 60, lowNote, highNote, "targetMidi"),
        asStored("customKeyFrozen", key, &KeyState::customKeyFrozen, 0),
        clamped("freezeAnchorTargetMidi", key, &KeyState::freezeAnchorTargetMidi, 60, lowNote, highNote),
        asStored("freezeAnchorShiftHz", key, &KeyState::freezeAnchorShiftHz, 0.0),
        row("freezeSemitoneHz", key, &KeyState::freezeSemitoneHz, 7.0, static_cast<double>(0.01f), unbounded,
            Rule::AtLeast),
        asStored("tooltipsEnabled", vw, &ViewState::tooltipsEnabled, 0),
        asStored("showDetectCents", vw, &ViewState::showDetectCents, 1),
        asStored("setToKeyCentsEnabled", key, &KeyState::setToKeyCentsEnabled, 1),
        clamped("targetCents", key, &KeyState::targetCents, 0.0, -100.0, 100.0),
        clamped("detectedCents", key, &KeyState::detectedCents, 0.0, -100.0, 100.0),
        asStored("detectedCentsValid", key, &KeyState::detectedCentsValid, 0),
        asStored("showConfidenceKeys", vw, &ViewState::showConfidenceKeys, 1),
        clamped("midiNoteRangeMode", key, &KeyState::midiNoteRangeMode, SetToKeyOctave, SetToKeyOctave,
                FullRange),
        asStored("keyFromBass", det, &DetectionSettings::keyFromBass, 1),
        clamped("detectMaterialMode", det, &DetectionSettings::material,
                static_cast<int>(DetectMaterial::SingleNote), 0, enumMax(DetectMaterial{})),
        clamped("detectBandMode", det, &DetectionSettings::band, static_cast<int>(DetectBand::Octaves3And4),
                0, enumMax(DetectBand{})),
        clamped("customMinHz", map, &KnobMapSettings::customMinHz, -20.0, -maxHz, -1.0),
        clamped("customMaxHz", map, &KnobMapSettings::customMaxHz, 20.0, 1.0, maxHz),
        clamped("originalFineNegHz", map, &KnobMapSettings::originalFineNegHz, 250.0, 0.0, maxHz),
        clamped("originalFinePosHz", map, &KnobMapSettings::originalFinePosHz, 250.0, 0.0, maxHz),
        asStored("showMainFreqSplitter", vw, &ViewState::showMainFreqSplitter, 0, "originalSplitUiVisible"),
        asStored("showCustomCurveWindows", vw, &ViewState::showCustomCurveWindows, 0),
        row("lastSettingsOpenW", vw, &ViewState::lastSettingsOpenW, 0, 0.0, intMax, Rule::ZeroBelowOne),
        row("lastSettingsOpenH", vw, &ViewState::lastSettingsOpenH, 0, 0.0, intMax, Rule::ZeroBelowOne),
        row("lastSettingsCardH", vw, &ViewState::lastSettingsCardH, 0, 0.0, intMax, Rule::ZeroBelowOne),
        clamped("lastSettingsFontScaleX1000", vw, &ViewState::lastSettingsFontScaleX1000, 1000, 1000, 4000),
        clamped("customNegCurveAmount", map, &KnobMapSettings::customNegCurveAmount, 0.0, -1.0, 1.0),
        clamped("customPosCurveAmount", map, &KnobMapSettings::customPosCurveAmount, 0.0, -1.0, 1.0),
        asStored("pitchRatioMode", key, &KeyState::pitchRatioMode, 0),
        clamped("detectLengthKind", det, &DetectionSettings::lengthKind,
                static_cast<int>(DetectLengthKind::Bars), 0, enumMax(DetectLengthKind{})),
        row("detectBars", det, &DetectionSettings::bars, 2, 1.0, 16.0, Rule::BarCount),
        clamped("detectBeats", det, &DetectionSettings::beats, 4, 1, 4),
        clamped("detectCustomHours", det, &DetectionSettings::customHours, 0, 0, 10),
        clamped("detectCustomMinutes", det, &DetectionSettings::customMinutes, 0, 0, 59),
        clamped("detectCustomSeconds", det, &DetectionSettings::customSeconds, 2, 0, 59),
    };
}

SavedValues SavedSettingsTable::current() const
{
    const auto keyModelState = model.readState();
    // One model snapshot supplies both the key state and the knob map; the view and detection
    // settings are read separately.
    return {keyModelState.key, keyModelState.knobMap, view.load(), detection.settings()};
}

void SavedSettingsTable::writeTo(juce::ValueTree& tree) const
{
    const auto values = current();
    for (const auto& s : table)
        tree.setProperty(s.key, s.toVar(values), nullptr);
}

void SavedSettingsTable::readFrom(const juce::ValueTree& tree) const
{
    // Starts from the current values, so an attribute the tree lacks keeps the value in force now
    // rather than the row's default.
    auto values = current();
    for (const auto& s : table)
        s.readFrom(tree, values);
    // Key state and knob map go to the model in one restore call; the view and detection settings
    // are stored after it.
    model.restore({values.key, values.knobMap});
    view.store(values.view);
    detection.applySettings(values.detection);
}

const SavedSetting* SavedSettingsTable::firstOutOfRange() const
{
    // The returned pointer points into table and stays valid while this object lives and its table
    // is unchanged.
    const auto values = current();
    for (const auto& s : table)
        if (!s.holdsValidValue(values))
            return &s;
    return nullptr;
}

} // namespace tarvix
