// Saving and restoring the processor's whole user-visible state: the "VC2!" block around one
// single-line XML document holding the parameters and 40 settings.
#include "engine/StateTextScreening.h"
#include "engine/TarvixAudioProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"
constexpr int stateHeaderSize = 8;

// Restores an attribute when present, through the rule given; a missing attribute keeps the
// current value.
template <typename T, typename Rule>
void readAttribute(const juce::ValueTree& tree, const char* name, std::atomic<T>& member, Rule rule)
{
    const juce::Identifier id(name);
    if (!tree.hasProperty(id))
        return;
    const juce::var& v = tree.getProperty(id);
    if constexpr (std::is_same_v<T, bool>)
        member.store(rule(static_cast<bool>(v)));
    else if constexpr (std::is_same_v<T, int>)
        member.store(rule(static_cast<int>(v)));
    else
    {
        // A non-finite number can only come from a damaged block; it would poison every shift
        // computed from it, so it counts as missing.
        const auto value = static_cast<float>(static_cast<double>(v));
        if (std::isfinite(value))
            member.store(rule(value));
    }
}

template <typename T>
void readAttribute(const juce::ValueTree& tree, const char* name, std::atomic<T>& member)
{
    readAttribute(tree, name, member, [](T v) { return v; });
}

template <typename T>
auto clampedTo(T lo, T hi)
{
    return [lo, hi](T v) { return std::clamp(v, lo, hi); };
}

int zeroBelowOne(int v)
{
    return v < 1 ? 0 : v;
}
} // namespace

void TarvixAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // copyState flushes the parameter values into the tree under the parameter state's lock.
    auto state = parameters.copyState();

    auto set = [&state](const char* name, const juce::var& value)
    { state.setProperty(name, value, nullptr); };
    auto asDouble = [](const std::atomic<float>& v) { return static_cast<double>(v.load()); };

    set("targetMidi", targetMidi.load());
    set("detectedMidi", detectedMidi.load());
    set("detectedHz", asDouble(detectedHz));
    set("customKnobMode", customKnobMode.load());
    set("customBaseShiftHz", asDouble(customBaseShiftHz));
    set("customCentreMidi", customCentreMidi.load());
    set("customKeyFrozen", customKeyFrozen.load());
    set("freezeAnchorTargetMidi", freezeAnchorTargetMidi.load());
    set("freezeAnchorShiftHz", asDouble(freezeAnchorShiftHz));
    set("freezeSemitoneHz", asDouble(freezeSemitoneHz));
    set("tooltipsEnabled", tooltipsEnabled.load());
    set("showDetectCents", showDetectCents.load());
    set("setToKeyCentsEnabled", setToKeyCentsEnabled.load());
    set("targetCents", asDouble(targetCents));
    set("detectedCents", asDouble(detectedCents));
    set("detectedCentsValid", detectedCentsValid.load());
    set("showConfidenceKeys", showConfidenceKeys.load());
    set("midiNoteRangeMode", midiNoteRangeMode.load());
    set("keyFromBass", keyFromBass.load());
    set("detectMaterialMode", detectMaterialMode.load());
    set("detectBandMode", detectBandMode.load());
    set("customMinHz", asDouble(customMinHz));
    set("customMaxHz", asDouble(customMaxHz));
    set("originalFineNegHz", asDouble(originalFineNegHz));
    set("originalFinePosHz", asDouble(originalFinePosHz));
    set("showMainFreqSplitter", showMainFreqSplitter.load());
    set("showCustomCurveWindows", showCustomCurveWindows.load());
    set("lastSettingsOpenW", lastSettingsOpenW.load());
    set("lastSettingsOpenH", lastSettingsOpenH.load());
    set("lastSettingsCardH", lastSettingsCardH.load());
    set("lastSettingsFontScaleX1000", lastSettingsFontScaleX1000.load());
    set("customNegCurveAmount", asDouble(customNegCurveAmount));
    set("customPosCurveAmount", asDouble(customPosCurveAmount));
    set("pitchRatioMode", pitchRatioMode.load());
    set("detectLengthKind", detectLengthKind.load());
    set("detectBars", detectBars.load());
    set("detectBeats", detectBeats.load());
    set("detectCustomHours", detectCustomHours.load());
    set("detectCustomMinutes", detectCustomMinutes.load());
    set("detectCustomSeconds", detectCustomSeconds.load());

    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void TarvixAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Short, foreign or corrupt blocks are ignored: the current state stays as it is.
    if (data == nullptr || sizeInBytes < stateHeaderSize + 1)
        return;
    const auto* bytes = static_cast<const juce::uint8*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != stateMagic)
        return;
    const auto length = juce::ByteOrder::littleEndianInt(bytes + 4);
    if (length == 0 || (length & 0x80000000u) != 0)
        return;
    const auto* text = reinterpret_cast<const char*>(bytes + stateHeaderSize);
    auto textSize = std::min(static_cast<size_t>(length), static_cast<size_t>(sizeInBytes - stateHeaderSize));
    // The writer ends the text with a NUL, which the length field may or may not cover.
    if (const auto* nul = static_cast<const char*>(std::memchr(text, 0, textSize)))
        textSize = static_cast<size_t>(nul - text);
    // The state is always written as UTF-8; a broken multi-byte sequence would let the XML parser
    // read past the end of the text, so such a block counts as corrupt.
    if (!juce::CharPointer_UTF8::isValidString(text, static_cast<int>(textSize)))
        return;
    if (!tarvix::holdsOnlyWhatTheStateWriterWrites({text, textSize}))
        return;
    const auto xml = juce::parseXML(juce::String::fromUTF8(text, static_cast<int>(textSize)));
    if (xml == nullptr)
        return;
    const auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.isValid())
        return;

    // Notes and the custom range are kept within the ranges the key model works in; a note
    // outside -12..108 would make infinite frequencies.
    readAttribute(tree, "targetMidi", targetMidi, clampedTo(-12, 108));
    readAttribute(tree, "detectedMidi", detectedMidi, clampedTo(-12, 108));
    readAttribute(tree, "detectedHz", detectedHz);
    readAttribute(tree, "customKnobMode", customKnobMode);
    readAttribute(tree, "customBaseShiftHz", customBaseShiftHz);
    if (tree.hasProperty("customCentreMidi"))
        readAttribute(tree, "customCentreMidi", customCentreMidi, clampedTo(-12, 108));
    else if (tree.hasProperty("targetMidi"))
        customCentreMidi.store(std::clamp(targetMidi.load(), -12, 108));
    readAttribute(tree, "customKeyFrozen", customKeyFrozen);
    readAttribute(tree, "freezeAnchorTargetMidi", freezeAnchorTargetMidi, clampedTo(-12, 108));
    readAttribute(tree, "freezeAnchorShiftHz", freezeAnchorShiftHz);
    readAttribute(tree, "freezeSemitoneHz", freezeSemitoneHz, [](float v) { return v > 0.01f ? v : 0.01f; });
    readAttribute(tree, "tooltipsEnabled", tooltipsEnabled);
    readAttribute(tree, "showDetectCents", showDetectCents);
    readAttribute(tree, "setToKeyCentsEnabled", setToKeyCentsEnabled);
    readAttribute(tree, "targetCents", targetCents, clampedTo(-100.0f, 100.0f));
    readAttribute(tree, "detectedCents", detectedCents, clampedTo(-100.0f, 100.0f));
    readAttribute(tree, "detectedCentsValid", detectedCentsValid);
    readAttribute(tree, "showConfidenceKeys", showConfidenceKeys);
    readAttribute(tree, "midiNoteRangeMode", midiNoteRangeMode, clampedTo(0, 1));
    readAttribute(tree, "keyFromBass", keyFromBass);
    readAttribute(tree, "detectMaterialMode", detectMaterialMode, clampedTo(0, 2));
    readAttribute(tree, "detectBandMode", detectBandMode, clampedTo(0, 2));
    readAttribute(tree, "customMinHz", customMinHz, clampedTo(-5000.0f, -1.0f));
    readAttribute(tree, "customMaxHz", customMaxHz, clampedTo(1.0f, 5000.0f));
    readAttribute(tree, "originalFineNegHz", originalFineNegHz, clampedTo(0.0f, 5000.0f));
    readAttribute(tree, "originalFinePosHz", originalFinePosHz, clampedTo(0.0f, 5000.0f));
    if (tree.hasProperty("showMainFreqSplitter"))
        readAttribute(tree, "showMainFreqSplitter", showMainFreqSplitter);
    else
        readAttribute(tree, "originalSplitUiVisible", showMainFreqSplitter);
    readAttribute(tree, "showCustomCurveWindows", showCustomCurveWindows);
    readAttribute(tree, "lastSettingsOpenW", lastSettingsOpenW, zeroBelowOne);
    readAttribute(tree, "lastSettingsOpenH", lastSettingsOpenH, zeroBelowOne);
    readAttribute(tree, "lastSettingsCardH", lastSettingsCardH, zeroBelowOne);
    readAttribute(tree, "lastSettingsFontScaleX1000", lastSettingsFontScaleX1000, clampedTo(1000, 4000));
    readAttribute(tree, "customNegCurveAmount", customNegCurveAmount, clampedTo(-1.0f, 1.0f));
    readAttribute(tree, "customPosCurveAmount", customPosCurveAmount, clampedTo(-1.0f, 1.0f));
    if (tree.hasProperty("pitchRatioMode"))
    {
        readAttribute(tree, "pitchRatioMode", pitchRatioMode);
        // A restored mode takes over at once, without the switch fade (from the next block when
        // audio runs).
        requestEngineJump(pitchRatioMode.load());
    }
    readAttribute(tree, "detectLengthKind", detectLengthKind, clampedTo(0, 3));
    if (tree.hasProperty("detectBars"))
    {
        const int bars = tree.getProperty("detectBars");
        if (bars == 1 || bars == 2 || bars == 4 || bars == 8 || bars == 16)
            detectBars.store(bars);
    }
    readAttribute(tree, "detectBeats", detectBeats, clampedTo(1, 4));
    readAttribute(tree, "detectCustomHours", detectCustomHours, clampedTo(0, 10));
    readAttribute(tree, "detectCustomMinutes", detectCustomMinutes, clampedTo(0, 59));
    readAttribute(tree, "detectCustomSeconds", detectCustomSeconds, clampedTo(0, 59));

    // The parameters last: the shift parameter converts a value through the knob mapping in force
    // when it is set, so the restored mapping has to be in place first, or a shift outside the
    // mapping the processor held before would be cut to it.
    pushKnobMapSettings();
    parameters.replaceState(tree);
}
