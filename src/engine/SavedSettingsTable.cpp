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
    if constexpr (std::is_same_v<T, bool>)
        return Type::Bool;
    else if constexpr (std::is_same_v<T, float>)
        return Type::Float;
    else
        return Type::Int; // int and the enums saved as their values
}

// A table row for an atomic member; the value travels as a double, which holds every bool, int,
// enum value and float exactly.
template <typename T>
SavedSetting row(const char* key, std::atomic<T>& member, double defaultValue, double lo, double hi, Rule rule,
                 const char* fallbackKey = nullptr)
{
    SavedSetting s{key, typeOf<T>(), defaultValue, lo, hi, rule, fallbackKey, {}, {}};
    if constexpr (std::is_enum_v<T>)
    {
        s.load = [&member] { return static_cast<double>(static_cast<int>(member.load())); };
        s.store = [&member](double v) { member.store(static_cast<T>(static_cast<int>(v))); };
    }
    else
    {
        s.load = [&member] { return static_cast<double>(member.load()); };
        s.store = [&member](double v) { member.store(static_cast<T>(v)); };
    }
    return s;
}

template <typename T>
SavedSetting asStored(const char* key, std::atomic<T>& member, double defaultValue, const char* fallbackKey = nullptr)
{
    const bool flag = std::is_same_v<T, bool>;
    return row(key, member, defaultValue, flag ? 0.0 : -unbounded, flag ? 1.0 : unbounded, Rule::AsStored,
               fallbackKey);
}

template <typename T>
SavedSetting clamped(const char* key, std::atomic<T>& member, double defaultValue, double lo, double hi,
                     const char* fallbackKey = nullptr)
{
    return row(key, member, defaultValue, lo, hi, Rule::Clamp, fallbackKey);
}

double enumMax(DetectMaterial) { return static_cast<double>(DetectMaterial::MixLoop); }
double enumMax(DetectBand) { return static_cast<double>(DetectBand::Octaves3And4); }
double enumMax(DetectLengthKind) { return static_cast<double>(DetectLengthKind::Auto); }

bool isBarCount(double v)
{
    return v == 1.0 || v == 2.0 || v == 4.0 || v == 8.0 || v == 16.0;
}
} // namespace

//==============================================================================
juce::var SavedSetting::toVar() const
{
    const double v = load();
    switch (type)
    {
    case Type::Bool:
        return v != 0.0;
    case Type::Int:
        return static_cast<int>(v);
    case Type::Float:
    default:
        return v;
    }
}

bool SavedSetting::readFrom(const juce::ValueTree& tree) const
{
    juce::Identifier id(key);
    if (!tree.hasProperty(id))
    {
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
        value = std::clamp(value, lo, hi);
        break;
    case ReadRule::AtLeast:
        value = value > lo ? value : lo;
        break;
    case ReadRule::ZeroBelowOne:
        value = value < 1.0 ? 0.0 : value;
        break;
    case ReadRule::BarCount:
        if (!isBarCount(value))
            return true;
        break;
    }
    store(value);
    return true;
}

bool SavedSetting::holdsValidValue() const
{
    const double v = load();
    if (!std::isfinite(v) || v < lo || v > hi)
        return false;
    return rule != ReadRule::BarCount || isBarCount(v);
}

//==============================================================================
SavedSettingsTable::SavedSettingsTable(KeyShiftModel& m, ViewSettings& view, DetectionJob& d)
{
    // Notes and the custom range are kept within the ranges the key model works in; a note
    // outside -12..108 would make infinite frequencies.
    const double lowNote = minNote;
    const double highNote = maxNote;
    const double maxHz = maxShiftHz;
    constexpr double intMax = std::numeric_limits<int>::max();

    table = {
        clamped("targetMidi", m.targetMidi, 60, lowNote, highNote),
        clamped("detectedMidi", m.detectedMidi, 60, lowNote, highNote),
        asStored("detectedHz", m.detectedHz, 0.0),
        asStored("customKnobMode", m.customKnobMode, 0),
        asStored("customBaseShiftHz", m.customBaseShiftHz, 0.0),
        // A state from before the custom centre existed centres on its target.
        clamped("customCentreMidi", m.customCentreMidi, 60, lowNote, highNote, "targetMidi"),
        asStored("customKeyFrozen", m.customKeyFrozen, 0),
        clamped("freezeAnchorTargetMidi", m.freezeAnchorTargetMidi, 60, lowNote, highNote),
        asStored("freezeAnchorShiftHz", m.freezeAnchorShiftHz, 0.0),
        row("freezeSemitoneHz", m.freezeSemitoneHz, 7.0, static_cast<double>(0.01f), unbounded, Rule::AtLeast),
        asStored("tooltipsEnabled", view.tooltipsEnabled, 0),
        asStored("showDetectCents", view.showDetectCents, 1),
        asStored("setToKeyCentsEnabled", m.setToKeyCentsEnabled, 1),
        clamped("targetCents", m.targetCents, 0.0, -100.0, 100.0),
        clamped("detectedCents", m.detectedCents, 0.0, -100.0, 100.0),
        asStored("detectedCentsValid", m.detectedCentsValid, 0),
        asStored("showConfidenceKeys", view.showConfidenceKeys, 1),
        clamped("midiNoteRangeMode", m.midiNoteRangeMode, SetToKeyOctave, SetToKeyOctave, FullRange),
        asStored("keyFromBass", d.keyFromBass, 1),
        clamped("detectMaterialMode", d.detectMaterialMode, static_cast<int>(DetectMaterial::SingleNote), 0,
                enumMax(DetectMaterial{})),
        clamped("detectBandMode", d.detectBandMode, static_cast<int>(DetectBand::Octaves3And4), 0,
                enumMax(DetectBand{})),
        clamped("customMinHz", m.customMinHz, -20.0, -maxHz, -1.0),
        clamped("customMaxHz", m.customMaxHz, 20.0, 1.0, maxHz),
        clamped("originalFineNegHz", m.originalFineNegHz, 250.0, 0.0, maxHz),
        clamped("originalFinePosHz", m.originalFinePosHz, 250.0, 0.0, maxHz),
        asStored("showMainFreqSplitter", view.showMainFreqSplitter, 0, "originalSplitUiVisible"),
        asStored("showCustomCurveWindows", view.showCustomCurveWindows, 0),
        row("lastSettingsOpenW", view.lastSettingsOpenW, 0, 0.0, intMax, Rule::ZeroBelowOne),
        row("lastSettingsOpenH", view.lastSettingsOpenH, 0, 0.0, intMax, Rule::ZeroBelowOne),
        row("lastSettingsCardH", view.lastSettingsCardH, 0, 0.0, intMax, Rule::ZeroBelowOne),
        clamped("lastSettingsFontScaleX1000", view.lastSettingsFontScaleX1000, 1000, 1000, 4000),
        clamped("customNegCurveAmount", m.customNegCurveAmount, 0.0, -1.0, 1.0),
        clamped("customPosCurveAmount", m.customPosCurveAmount, 0.0, -1.0, 1.0),
        asStored("pitchRatioMode", m.pitchRatioMode, 0),
        clamped("detectLengthKind", d.detectLengthKind, static_cast<int>(DetectLengthKind::Bars), 0,
                enumMax(DetectLengthKind{})),
        row("detectBars", d.detectBars, 2, 1.0, 16.0, Rule::BarCount),
        clamped("detectBeats", d.detectBeats, 4, 1, 4),
        clamped("detectCustomHours", d.detectCustomHours, 0, 0, 10),
        clamped("detectCustomMinutes", d.detectCustomMinutes, 0, 0, 59),
        clamped("detectCustomSeconds", d.detectCustomSeconds, 2, 0, 59),
    };
}

void SavedSettingsTable::writeTo(juce::ValueTree& tree) const
{
    for (const auto& s : table)
        tree.setProperty(s.key, s.toVar(), nullptr);
}

void SavedSettingsTable::readFrom(const juce::ValueTree& tree) const
{
    for (const auto& s : table)
        s.readFrom(tree);
}

const SavedSetting* SavedSettingsTable::firstOutOfRange() const
{
    for (const auto& s : table)
        if (!s.holdsValidValue())
            return &s;
    return nullptr;
}

} // namespace tarvix
