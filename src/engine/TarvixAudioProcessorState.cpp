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
} // namespace

void TarvixAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // What the audio thread changed belongs to the state saved now.
    if (juce::MessageManager::existsAndIsCurrentThread())
        applyAudioThreadChanges();

    // copyState flushes the parameter values into the tree under the parameter state's lock.
    auto state = parameters.copyState();

    savedSettings.writeTo(state);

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

    savedSettings.readFrom(tree);
    if (tree.hasProperty("pitchRatioMode"))
    {
        // A restored mode takes over at once, without the switch fade (from the next block when
        // audio runs).
        requestEngineJump(keyModel.state().key.pitchRatioMode);
    }

    // The parameters last: the shift parameter converts a value through the knob mapping in force
    // when it is set, so the restored mapping (in place once the model took the restored state)
    // has to come first, or a shift outside the mapping the processor held before would be cut.
    parameters.replaceState(tree);
    if (juce::MessageManager::existsAndIsCurrentThread())
        controller.changedElsewhere(tarvix::MusicalStateController::allAspects);
}
