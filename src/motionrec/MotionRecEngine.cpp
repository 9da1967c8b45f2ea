/*
 * Records and plays per-lane values on a looping step timeline. Each block's position comes from
 * either a free-running standalone clock or the host's beat position. The audio thread calls
 * processMotionRecBlock once per block: it finds the beats the block covered, writes touched or
 * latched lanes across those steps, then reads each readable lane at the block's end step into a
 * MotionRecOutput. Arm flags, touch state and loop choices are atomics set from the message
 * thread. The timelines, loop length and last output are shared under laneLock, which the audio
 * thread only tries for a bounded time.
 */
#include "motionrec/MotionRecEngine.h"

#include "model/NoteMath.h"
#include "motionrec/MotionRecFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace tarvix
{

namespace
{
// Standalone tempo is held to 20..300 BPM; anything below 20, NaN included, counts as 20.
constexpr double minStandaloneTempo = 20.0;
constexpr double maxStandaloneTempo = 300.0;
constexpr double minLoopBeatsHost = 1.0;
constexpr double minLoopBeatsStandalone = 4.0;
// Floor on stepsPerLoop, however short loopBeats is.
constexpr int minStepsPerLoop = 96;
// Caps how many positions one ordinary span samples, bounding the audio thread's work per lane.
constexpr int maxSpanWrites = 512;
// How long the audio thread waits for laneLock before it leaves the block out: several times
// the longest copy the message thread makes under the lock.
constexpr std::chrono::microseconds audioLockPatience{500};

// Out-of-range indices pick the first or last entry of loopBarChoices.
int clampedSelector(int index) noexcept
{
    return std::clamp(index, 0, static_cast<int>(MotionRecEngine::loopBarChoices.size()) - 1);
}

// Four beats per bar: a choice of 8 bars gives 32 beats.
double loopChoiceBeats(int index) noexcept
{
    return 4.0 * MotionRecEngine::loopBarChoices[static_cast<size_t>(clampedSelector(index))];
}

size_t laneIndex(int lane) noexcept
{
    return static_cast<size_t>(lane);
}
} // namespace

// Every lane starts filled with its default over the full timeline, so playback before any
// recording returns defaults.
MotionRecEngine::MotionRecEngine()
{
    for (int lane = 0; lane < motionRecLaneCount; ++lane)
    {
        const float def = motionRecLaneDefaults[laneIndex(lane)];
        laneTimeline[laneIndex(lane)].assign(static_cast<size_t>(motionRecMaxSteps), def);
        laneLastWritten[laneIndex(lane)].store(def);
        laneLastOutput[laneIndex(lane)].store(def);
    }
}

//==============================================================================
int MotionRecEngine::stepOf(double position) const noexcept
{
    // NaN or infinite positions land on step 0.
    if (!std::isfinite(position))
        return 0;
    const double loopLength = stepsPerLoop / static_cast<double>(motionRecStepsPerBeat);
    double w = std::fmod(position, loopLength);
    // fmod keeps the sign of its input, so -0.5 in a 4-beat loop comes back as -0.5 and is moved
    // to 3.5.
    if (w < 0.0)
        w += loopLength;
    // Adding loopLength to a tiny negative remainder can round to exactly loopLength; that is step
    // 0.
    if (w >= loopLength)
        w = 0.0;
    const auto step = static_cast<int>(std::floor(w * motionRecStepsPerBeat));
    return std::clamp(step, 0, stepsPerLoop - 1);
}

// Uses blockStartBeats and blockCurrentBeats, so it must run after processMotionRecBlock sets them
// and while laneLock is held.
void MotionRecEngine::writeLaneSpan(int lane, float value) noexcept
{
    auto& timeline = laneTimeline[laneIndex(lane)];
    const double start = blockStartBeats;
    const double current = blockCurrentBeats;
    const int s0 = stepOf(start);
    const int s1 = stepOf(current);
    const double d = current - start;

    if (d > blockWriteSpanBeats || std::abs(d) < 1e-12)
    {
        // A jump forward (or no movement): the block only stands for where it ended.
        timeline[static_cast<size_t>(s1)] = value;
        return;
    }
    if (d < -blockWriteSpanBeats)
    {
        // Backwards by more than a block: a pass over the loop end if the start lies late in the
        // loop and the end early, otherwise the host jumped back and only the landing step counts.
        const int across = stepsPerLoop + s1 - s0;
        // across counts steps forward from s0 to s1 through the wrap: with 384 steps, s0 = 380 and
        // s1 = 5 give 9, so steps 380..383 and 0..5 are filled.
        if (across > 0 && across < stepsPerLoop / 2)
        {
            std::fill(timeline.begin() + s0, timeline.begin() + stepsPerLoop, value);
            std::fill(timeline.begin(), timeline.begin() + s1 + 1, value);
        }
        else
        {
            timeline[static_cast<size_t>(s1)] = value;
        }
        return;
    }

    // Ordinary movement: sample the span densely enough that no step in between is skipped.
    const int n =
        std::clamp(static_cast<int>(std::ceil(std::abs(d) * motionRecStepsPerBeat)) + 2, 1, maxSpanWrites);
    for (int i = 0; i <= n; ++i)
        timeline[static_cast<size_t>(stepOf(start + d * i / n))] = value;
}

MotionRecOutput MotionRecEngine::processMotionRecBlock(int numSamples, double sampleRate, double bpm,
                                                       bool standalone, double hostPpq, double hostLoopStart,
                                                       double hostLoopEnd, bool hostPositionAvailable,
                                                       const MotionRecSnapshot& snapshot) noexcept
{
    MotionRecOutput output;
    if (numSamples < 1)
        return output;
    if (!masterPower.load())
    {
        // Host tracking is dropped while off, so the first block after power returns spans nothing
        // rather than the time spent off.
        hostPositionValid = false;
        blockSkipped = false;
        return output;
    }

    // Positions of the block's start and end, in beats.
    double standaloneLoop = 0.0;
    bool standaloneLoopKnown = false;
    double start = 0.0;
    double current = 0.0;
    if (standalone)
    {
        const double tempo =
            bpm >= minStandaloneTempo ? std::min(bpm, maxStandaloneTempo) : minStandaloneTempo;
        // A custom loop is tempo times minutes, at least 4 beats: 120 BPM for 30 minutes gives
        // 3600 beats before the cap below.
        double loop = customLoop.load() ? std::max(tempo * std::max(customLoopMinutes.load(), 0.01), 4.0)
                                        : loopChoiceBeats(loopSelector.load());
        // The timeline cannot hold more than 1024 beats; a longer clock would wrap at a point
        // the timeline does not, and each wrap would look like a pass over the loop end.
        loop = std::min(loop, maxLoopBeats);
        // Beats this block moved: 512 samples at 48 kHz and 120 BPM give about 0.0213 beats.
        const double advance = numSamples * tempo / (std::max(sampleRate, 1.0) * 60.0);
        if (sampleRate > 0.0)
        {
            double clock = clockBeats.load();
            double next = 0.0;
            // The compare-exchange retries when clockBeats changed between load and store, as when
            // setMasterArm resets it to 0.
            do
            {
                next = std::fmod(clock + advance, loop);
                if (!(next >= 0.0))
                    next = 0.0;
            } while (!clockBeats.compare_exchange_weak(clock, next));
            // Only this clamped length reaches loopBeats, and only when the sample rate is
            // positive.
            standaloneLoop = std::clamp(loop, minLoopBeatsStandalone, maxLoopBeats);
            standaloneLoopKnown = true;
        }
        current = clockBeats.load();
        start = current - advance;
        if (start < 0.0)
            start += loop;
    }
    else
    {
        if (!hostPositionAvailable || !std::isfinite(hostPpq))
            return output;
        current = hostPpq;
        // The first block after tracking starts has a zero span.
        start = hostPositionValid ? lastHostPpq : current;
        lastHostPpq = current;
        hostPositionValid = true;
    }

    if (blockSkipped)
    {
        // After a skipped block, the span reaches back to that block's start, so the missed steps
        // get written too.
        start = skippedBlockStart;
        blockSkipped = false;
    }

    const double tempoForSpan = bpm > 1.0 ? std::clamp(bpm, 20.0, 400.0) : 120.0;
    // Moves longer than this count as jumps in writeLaneSpan: 512 samples at 48 kHz and 120 BPM
    // give 2.5 * 0.0213 + 0.35, about 0.403 beats.
    blockWriteSpanBeats =
        std::max(numSamples * 2.5 * tempoForSpan / (std::max(sampleRate, 1.0) * 60.0) + 0.35, 0.08);
    blockStartBeats = start;
    blockCurrentBeats = current;

    // The message thread holds the lock for a clearing pass or a file copy, well under the
    // patience; only a holder descheduled mid-copy outlasts it. Then this block neither records
    // nor plays: the settings keep their last values and the next block's span covers the gap.
    if (!laneLock.tryLockFor(audioLockPatience))
    {
        skippedBlockStart = start;
        blockSkipped = true;
        return output;
    }
    // adopt_lock takes over the lock that tryLockFor acquired, so it is released on every return
    // below.
    std::lock_guard<SpinLock> hold(laneLock, std::adopt_lock);

    if (standaloneLoopKnown)
        loopBeats = standaloneLoop;
    if (!standalone)
    {
        // In a host the loop grows to the host's loop and never shrinks with it.
        if (hostLoopStart < hostLoopEnd)
            loopBeats = std::max(hostLoopEnd - hostLoopStart, loopBeats);
        loopBeats = std::clamp(loopBeats, minLoopBeatsHost, maxLoopBeats);
    }
    // stepsPerLoop is derived from loopBeats every block, within 96..motionRecMaxSteps.
    stepsPerLoop = std::clamp(static_cast<int>(std::lround(loopBeats * motionRecStepsPerBeat)),
                              minStepsPerLoop, motionRecMaxSteps);
    // Playback reads the step where the block ended.
    const int step = stepOf(current);

    for (int lane = 0; lane < motionRecLaneCount; ++lane)
    {
        const auto i = laneIndex(lane);
        // Hold-off counts down once per block and is refilled while touched, so recording goes on
        // for touchHoldOffBlocks blocks after release.
        if (laneHoldOff[i].load() > 0)
            laneHoldOff[i].fetch_sub(1);
        if (laneTouched[i].load())
            laneHoldOff[i].store(touchHoldOffBlocks);
    }

    for (int lane = 0; lane < motionRecLaneCount; ++lane)
    {
        const auto i = laneIndex(lane);
        if (!lanePower[i].load() || !laneWrite[i].load())
            continue;
        if (laneHoldOff[i].load() > 0 || laneTouched[i].load())
        {
            const float v = snapshot.laneValue(lane);
            writeLaneSpan(lane, v);
            laneLastWritten[i].store(v);
            // Latching keeps the lane writing on later passes, until write is disarmed or the lane
            // is cleared.
            laneLatched[i].store(true);
        }
        else if (laneLatched[i].load())
        {
            // Once a lane has recorded, it keeps writing its last value on every pass.
            writeLaneSpan(lane, laneLastWritten[i].load());
        }
    }

    static constexpr std::array<int, motionRecLaneCount> playbackOrder{
        KnobLane,     HzGlassLane, NegCurveLane, RangeMinLane,  RangeMaxLane,
        PosCurveLane, FineNegLane, FinePosLane,  TargetNoteLane};
    for (const int lane : playbackOrder)
    {
        const auto i = laneIndex(lane);
        if (!lanePower[i].load() || !laneRead[i].load())
            continue;
        // A lane being recorded plays what it records, so playback never fights the user's hand.
        const bool live = laneTouched[i].load() ||
                          (laneWrite[i].load() && (laneHoldOff[i].load() > 0 || laneLatched[i].load()));
        // A lane not live plays its timeline at the current step.
        const float v = live ? snapshot.laneValue(lane) : laneTimeline[i][static_cast<size_t>(step)];
        output.value[i] = v;
        output.hasValue[i] = true;
        laneLastOutput[i].store(v);
        // Set when at least one lane played, so lastOutput keeps the last block that produced
        // values.
        output.valid = true;
    }

    // Copied under the lock so that the message thread's commit never sees half a block.
    if (output.valid)
        lastOutput = output;
    return output;
}

//==============================================================================
void MotionRecEngine::setMasterArm(bool power, bool read, bool write)
{
    // exchange tells whether power just came on; only that rising edge restarts the standalone
    // clock from 0.
    const bool wasOn = masterPower.exchange(power);
    masterRead.store(read);
    masterWrite.store(write);
    if (power && !wasOn)
        clockBeats.store(0.0);
}

void MotionRecEngine::setLaneArm(int lane, bool power, bool read, bool write)
{
    if (!isMotionRecLane(lane))
        return;
    const auto i = laneIndex(lane);
    lanePower[i].store(power);
    laneRead[i].store(read);
    laneWrite[i].store(write);
    // Disarming write unlatches the lane, so it stops rewriting its last value.
    if (!write)
        laneLatched[i].store(false);
}

MotionRecStatus MotionRecEngine::status() const
{
    MotionRecStatus s;
    for (size_t i = 0; i < s.lanes.size(); ++i)
        s.lanes[i] = {lanePower[i].load(), laneRead[i].load(), laneWrite[i].load()};
    s.master = {masterPower.load(), masterRead.load(), masterWrite.load()};
    s.loopSelector = loopSelector.load();
    s.customLoop = customLoop.load();
    s.customLoopMinutes = customLoopMinutes.load();
    return s;
}

void MotionRecEngine::setLaneTouched(int lane, bool touched)
{
    if (isMotionRecLane(lane))
        laneTouched[laneIndex(lane)].store(touched);
}

void MotionRecEngine::nudgeMotionRecLane(int lane)
{
    // Starts a hold-off as a brief touch would, so the next touchHoldOffBlocks blocks record the
    // current value.
    if (isMotionRecLane(lane))
        laneHoldOff[laneIndex(lane)].store(touchHoldOffBlocks);
}

void MotionRecEngine::fillLaneWithDefault(int lane)
{
    const auto i = laneIndex(lane);
    const float def = motionRecLaneDefaults[i];
    {
        // Filled under the lock so the audio thread never plays a half-cleared timeline.
        std::lock_guard<SpinLock> hold(laneLock);
        std::fill(laneTimeline[i].begin(), laneTimeline[i].end(), def);
        laneLastOutput[i].store(def);
        laneLastWritten[i].store(def);
    }
}

void MotionRecEngine::clearMotionRecLane(int lane)
{
    if (!isMotionRecLane(lane))
        return;
    // Unlatched first, so the lane's next pass does not go on rewriting its last value.
    laneLatched[laneIndex(lane)].store(false);
    fillLaneWithDefault(lane);
}

void MotionRecEngine::clearAllMotionRec()
{
    for (auto& latched : laneLatched)
        latched.store(false);
    // One lane per lock hold keeps each wait of the audio thread to a single fill.
    for (int lane = 0; lane < motionRecLaneCount; ++lane)
        fillLaneWithDefault(lane);
}

//==============================================================================
void MotionRecEngine::setLoopSelector(int index)
{
    loopSelector.store(clampedSelector(index));
    // Choosing a bar count always leaves custom length.
    customLoop.store(false);
}

void MotionRecEngine::setCustomLoopMinutes(double minutes)
{
    // A value that is no number (a damaged file) counts as the default length.
    if (std::isnan(minutes))
        minutes = 30.0;
    const double upper = std::max(maxCustomLoopMinutes.load(), 0.5);
    // Below 0.01 minutes counts as 0.01; above the larger of maxCustomLoopMinutes and 0.5 it is
    // capped.
    customLoopMinutes.store(minutes < 0.01 ? 0.01 : std::min(minutes, upper));
    customLoop.store(true);
}

void MotionRecEngine::setLoopLengthBeats(double beats)
{
    const double a = std::isnan(beats) || beats < 1.0 ? 1.0 : std::min(beats, maxLoopBeats);
    const int choices = static_cast<int>(loopBarChoices.size());

    for (int i = 0; i < choices; ++i)
    {
        // A choice within half a beat wins outright, the first such choice in order.
        if (std::abs(a - loopChoiceBeats(i)) <= 0.51)
        {
            setLoopSelector(i);
            return;
        }
    }

    int nearest = 0;
    for (int i = 1; i < choices; ++i)
        if (std::abs(a - loopChoiceBeats(i)) < std::abs(a - loopChoiceBeats(nearest)))
            nearest = i;
    // Otherwise the nearest choice wins if within 12% of it: 30 beats against a 32-beat choice is
    // off by 2, within 3.84.
    if (std::abs(a - loopChoiceBeats(nearest)) <= 0.12 * loopChoiceBeats(nearest))
    {
        setLoopSelector(nearest);
        return;
    }

    const double upper = std::max(maxCustomLoopMinutes.load(), 0.5);
    // Else a custom length in minutes at 120 BPM: 200 beats become about 1.67 minutes.
    customLoopMinutes.store(std::clamp(a / 120.0, 0.01, upper));
    customLoop.store(true);
}

juce::String MotionRecEngine::loopLengthLabel() const
{
    if (customLoop.load())
    {
        const double minutes = customLoopMinutes.load();
        // Ten minutes or more show whole, shorter ones with one decimal such as "2.5m"; bar
        // choices show as "8b".
        if (minutes >= 10.0)
            return juce::String(static_cast<int>(roundHalfEven(minutes))) + "m";
        return juce::String(minutes, 1) + "m";
    }
    return juce::String(loopBarChoices[static_cast<size_t>(clampedSelector(loopSelector.load()))]) + "b";
}

//==============================================================================
bool MotionRecEngine::exportMotionRec(const juce::File& file)
{
    return MotionRecFile::exportToFile(*this, file);
}

bool MotionRecEngine::importMotionRec(const juce::File& file)
{
    return MotionRecFile::importFromFile(*this, file);
}

//==============================================================================
int MotionRecEngine::getStepsPerLoop() const
{
    std::lock_guard<SpinLock> hold(laneLock);
    return stepsPerLoop;
}

double MotionRecEngine::getLoopBeats() const
{
    std::lock_guard<SpinLock> hold(laneLock);
    return loopBeats;
}

float MotionRecEngine::timelineValue(int lane, int step) const
{
    // Bad lane or step gives 0 without taking the lock.
    if (!isMotionRecLane(lane) || step < 0 || step >= motionRecMaxSteps)
        return 0.0f;
    std::lock_guard<SpinLock> hold(laneLock);
    return laneTimeline[laneIndex(lane)][static_cast<size_t>(step)];
}

std::vector<float> MotionRecEngine::copyTimeline(int lane) const
{
    std::vector<float> copy;
    copyTimelineInto(lane, copy);
    return copy;
}

void MotionRecEngine::copyTimelineInto(int lane, std::vector<float>& dest) const
{
    if (!isMotionRecLane(lane))
    {
        dest.clear();
        return;
    }
    // Resized before locking, so any allocation happens while the audio thread is not kept
    // waiting.
    dest.resize(static_cast<size_t>(motionRecMaxSteps));
    std::lock_guard<SpinLock> hold(laneLock);
    const auto& timeline = laneTimeline[laneIndex(lane)];
    std::copy(timeline.begin(), timeline.end(), dest.begin());
}

MotionRecOutput MotionRecEngine::getLastOutput() const
{
    std::lock_guard<SpinLock> hold(laneLock);
    return lastOutput;
}

bool MotionRecEngine::copyLoopForExport(Timelines& lanes, int& steps, double& beats) const
{
    std::lock_guard<SpinLock> hold(laneLock);
    const int n = std::clamp(stepsPerLoop, 1, motionRecMaxSteps);
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        const auto& timeline = laneTimeline[i];
        // Fails rather than grow a destination under the lock; lanes copied before the failing one
        // are already overwritten, while steps and beats are left untouched.
        if (timeline.size() < static_cast<size_t>(n) || lanes[i].capacity() < static_cast<size_t>(n))
            return false;
        lanes[i].assign(timeline.begin(), timeline.begin() + n);
    }
    steps = n;
    beats = loopBeats;
    return true;
}

bool MotionRecEngine::replaceTimelines(Timelines& fresh, int steps, double beats)
{
    // The audio thread indexes up to the full length without checking.
    for (const auto& timeline : fresh)
        if (timeline.size() != static_cast<size_t>(motionRecMaxSteps))
            return false;

    std::lock_guard<SpinLock> hold(laneLock);
    stepsPerLoop = std::clamp(steps, 1, motionRecMaxSteps);
    loopBeats = beats;
    for (size_t i = 0; i < fresh.size(); ++i)
    {
        // Swapping leaves the old timelines in fresh, so no memory is allocated or freed under the
        // lock.
        laneTimeline[i].swap(fresh[i]);
        // Each lane's last output becomes its value at step 0.
        laneLastOutput[i].store(laneTimeline[i].front());
    }
    return true;
}

} // namespace tarvix
