// MotionRec as seen from the processor: the per-block step that feeds the engine with the live
// values and the transport position, applies its playback to the key and shift model, and the
// message-thread operations around it.
#include "engine/TarvixAudioProcessor.h"

#include "model/KeyModelLimits.h"
#include "model/NoteMath.h"

#include <algorithm>
#include <cmath>

using tarvix::MotionRecLane;
using tarvix::MotionRecOutput;

using tarvix::maxShiftHz;

namespace
{
size_t laneIndex(MotionRecLane lane)
{
    return static_cast<size_t>(lane);
}

// A value a file or a lane may carry that must never reach a parameter.
bool playable(const MotionRecOutput& output, MotionRecLane lane)
{
    return output.hasValue[laneIndex(lane)] && !std::isnan(output.value[laneIndex(lane)]);
}

// Rounded to a note and kept in the model's note range, -12..108.
int noteFromLaneValue(float value)
{
    constexpr float lowestNote = -12.0f, highestNote = 108.0f;
    return static_cast<int>(tarvix::roundHalfEven(std::clamp(value, lowestNote, highestNote)));
}
} // namespace

//==============================================================================
tarvix::MotionRecSnapshot TarvixAudioProcessor::makeMotionRecSnapshot() const
{
    tarvix::MotionRecSnapshot snapshot;
    snapshot.knobHz = keyModel.getKnobHz();
    snapshot.mapping = keyModel.getKnobMap()->load();
    snapshot.targetMidi = static_cast<float>(audioThreadTarget());
    return snapshot;
}

void TarvixAudioProcessor::advanceMotionRec(int numSamples)
{
    if (numSamples < 1)
        return;

    const bool standalone = wrapperType == wrapperType_Standalone;
    double ppq = 0.0;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    bool positionReported = false;
    double bpm = 120.0;

    // With Power off the engine only forgets the host position; skip asking the host.
    if (motionRec.isMasterPowered())
    {
        if (auto* head = getPlayHead())
        {
            if (const auto position = head->getPosition())
            {
                if (const auto p = position->getPpqPosition())
                {
                    ppq = *p;
                    positionReported = true;
                }
                if (const auto loop = position->getLoopPoints())
                {
                    loopStart = loop->ppqStart;
                    loopEnd = loop->ppqEnd;
                }
            }
        }
        bpm = getTempoBpm();
    }

    const auto output =
        motionRec.processMotionRecBlock(numSamples, currentSampleRate, bpm, standalone, ppq, loopStart,
                                        loopEnd, positionReported && !standalone, makeMotionRecSnapshot());
    if (output.valid)
        applyMotionRecOutput(output);
}

void TarvixAudioProcessor::applyMotionRecOutput(const MotionRecOutput& output)
{
    using namespace tarvix;
    const auto touched = [this](MotionRecLane lane) { return motionRec.isLaneTouched(lane); };

    // The range, curve and fine-zone lanes first: the knob value converts through the mapping in
    // force when it is set, so a value recorded outside the old range would otherwise be cut for a
    // block. Each takes the limits of the model's setter for it.
    auto& sharedMap = *keyModel.getKnobMap();
    auto mapping = sharedMap.load();
    const auto played = mapping;
    const auto applySetting = [&](MotionRecLane lane, float& setting, float (*limit)(float))
    {
        if (playable(output, lane) && !touched(lane))
            setting = limit(output.value[laneIndex(lane)]);
    };
    applySetting(NegCurveLane, mapping.customNegCurveAmount, limitCurveAmount);
    applySetting(RangeMinLane, mapping.customMinHz, limitCustomMinHz);
    applySetting(RangeMaxLane, mapping.customMaxHz, limitCustomMaxHz);
    applySetting(PosCurveLane, mapping.customPosCurveAmount, limitCurveAmount);
    applySetting(FineNegLane, mapping.originalFineNegHz, limitFineZoneHz);
    applySetting(FinePosLane, mapping.originalFinePosHz, limitFineZoneHz);
    if (mapping != played)
    {
        // The parameter converts through the shared map at once; the model takes it on the message thread.
        sharedMap.store(mapping);
        AudioKeyChange change;
        change.setsKnobMap = true;
        change.knobMap = mapping;
        sendAudioKeyChange(change);
    }

    // The knob lane wins over the glass lane; neither applies while the user holds the glass.
    if (!touched(KnobLane) && !touched(HzGlassLane) && freqShiftParam != nullptr)
    {
        const auto lane = playable(output, KnobLane) ? KnobLane : HzGlassLane;
        if (playable(output, lane))
            *freqShiftParam = std::clamp(output.value[laneIndex(lane)], -maxShiftHz, maxShiftHz);
    }

    // The note only moves the target; the knob lane carries the shift that goes with it.
    if (playable(output, TargetNoteLane) && !touched(TargetNoteLane))
    {
        const int note = noteFromLaneValue(output.value[laneIndex(TargetNoteLane)]);
        if (note != audioThreadTarget())
        {
            AudioKeyChange change;
            change.setsTarget = true;
            change.targetMidi = note;
            sendAudioKeyChange(change);
        }
    }
}

//==============================================================================
void TarvixAudioProcessor::commitMotionRecOutputs()
{
    using namespace tarvix;
    const auto output = motionRec.getLastOutput();
    if (!output.valid)
        return;
    const auto value = [&output](MotionRecLane lane) { return output.value[laneIndex(lane)]; };

    if (playable(output, KnobLane))
        keyModel.setShiftHz(value(KnobLane));
    else if (playable(output, HzGlassLane))
        keyModel.setShiftHz(value(HzGlassLane));

    if (playable(output, NegCurveLane))
        keyModel.setCustomNegCurveAmount(value(NegCurveLane));
    if (playable(output, PosCurveLane))
        keyModel.setCustomPosCurveAmount(value(PosCurveLane));
    if (playable(output, RangeMinLane))
        keyModel.setCustomMinHz(value(RangeMinLane));
    if (playable(output, RangeMaxLane))
        keyModel.setCustomMaxHz(value(RangeMaxLane));
    if (playable(output, FineNegLane))
        keyModel.setOriginalFineNegHz(value(FineNegLane));
    if (playable(output, FinePosLane))
        keyModel.setOriginalFinePosHz(value(FinePosLane));
    if (playable(output, TargetNoteLane))
        keyModel.setTargetMidi(noteFromLaneValue(value(TargetNoteLane)), false, false);
    controller.changedElsewhere(MusicalStateController::KeyAspect | MusicalStateController::ShiftAspect
                                | MusicalStateController::KnobMapAspect);
}

bool TarvixAudioProcessor::exportMotionRec(const juce::File& file)
{
    return motionRec.exportMotionRec(file);
}

bool TarvixAudioProcessor::importMotionRec(const juce::File& file)
{
    return motionRec.importMotionRec(file);
}
