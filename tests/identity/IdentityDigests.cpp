// Proves that a change left Tarvix's behaviour alone: renders a fixed set of scenarios through the
// processor (both engines, key steps, MIDI notes, the custom knob, MotionRec playback, detection
// results) and restores every committed state, then prints one digest per case: the output
// samples and the saved state bytes. Recorded at a known-good commit into reference.txt;
//   tarvix_identity --check reference.txt    compares (the CTest case)
//   tarvix_identity --record reference.txt   writes them anew
#include "engine/TarvixAudioProcessor.h"
#include "motionrec/MotionRecTestSupport.h"
#include "support/ProcessorHarness.h"
#include "support/StateBytes.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using tarvix::test::restore;
using tarvix::test::stateOf;
using tarvix::test::TestPlayHead;

// Builds one map from scenario name to digest and then either records it or checks it. renderAll
// runs each scenario through renderScenario, which owns a fresh Rig for that run.
// addStateRoundTrips adds entries for restored state files and for MotionRec import and export.
// main then writes the map as sorted "name digest" lines under a '#' header, or reads a reference
// with readReference and reports entries that are missing, changed or new. Every render shares the
// three constants below, so changing any of them changes every render digest and needs a new
// record.
constexpr double sampleRate = 48000.0;
// At 48 kHz, 480 samples is 10 ms per block, so block index b starts at b * 0.01 seconds; block 60
// starts at 0.6 s.
constexpr int blockSize = 480;
// At the fixed 120 bpm, renderScenario advances ppq by 0.02 per block: 50 blocks per beat, four
// beats in the whole run.
constexpr int blocks = 200; // two seconds

// Digests are printed as text.
struct Digest : tarvix::test::Fnv1a
{
    // Turning the hex text into std::string lets digests sit in std::map and be compared with !=
    // in main.
    std::string text() const { return hex().toStdString(); }
};

// A signal with tones, a glide and noise, the same on every run.
float inputSample(int channel, juce::int64 n)
{
    // Time comes from the absolute sample index, not the index within the block, so the signal
    // runs on without a seam across block boundaries.
    const double t = static_cast<double>(n) / sampleRate;
    // The sine takes glide * t as its phase, so the instantaneous frequency is 220 + 220·t: 220 Hz
    // at the start and 660 Hz at two seconds.
    const double glide = 220.0 + 110.0 * t;
    // The middle tone's phase offset is the channel index in radians, so the two stereo channels
    // differ. The peak sum 0.25 + 0.15 + 0.1 + 0.01 stays near 0.51, well inside ±1.
    double s = 0.25 * std::sin(2.0 * juce::MathConstants<double>::pi * 110.0 * t)
               + 0.15 * std::sin(2.0 * juce::MathConstants<double>::pi * 329.63 * t + channel)
               + 0.1 * std::sin(2.0 * juce::MathConstants<double>::pi * glide * t);
    // A cheap fixed noise: a linear congruential step of the sample index.
    const auto bits = static_cast<juce::uint32>(n * 1664525u + 1013904223u + static_cast<juce::uint32>(channel) * 7919u);
    // Shifting right by 8 keeps 24 bits. Dividing by 2^24 gives [0, 1), subtracting 0.5 centres
    // it, and the 0.02 scale limits the noise to ±0.01.
    s += 0.02 * (static_cast<double>(bits >> 8) / static_cast<double>(1u << 24) - 0.5);
    return static_cast<float>(s);
}

// What a scenario does before block `index` (on the message thread, between blocks), and the
// MIDI it sends with that block.
struct Rig
{
    // Each Rig builds its own processor, so every scenario starts from default settings and shares
    // no state with the others.
    TarvixAudioProcessor proc;
    // renderScenario sets this as the playhead and writes its bpm and ppq before each block.
    TestPlayHead head;
    // Cleared before every step, so events a step adds travel only with that block.
    juce::MidiBuffer midi;
    // Read before each block to choose between processBlockBypassed and processBlock; a step can
    // toggle it per block.
    bool bypassed = false;
};

using Step = std::function<void(Rig&, int index)>;

// Runs one scenario and hashes it: setUp configures the processor, preparation follows, then for
// each block the playhead, step, input and processing run in that order. The returned digest
// covers every output sample and the final saved state.
std::string renderScenario(int channels, const std::function<void(Rig&)>& setUp, const Step& step)
{
    Rig rig;
    rig.head.bpm = 120.0;
    // The playhead is attached before setUp and preparation, so the processor has it from the
    // first call on.
    rig.proc.setPlayHead(&rig.head);
    // setUp runs before prepareLikeAHost, so settings such as the engine mode are already in place
    // when the processor is prepared.
    setUp(rig);
    tarvix::test::prepareLikeAHost(rig.proc, sampleRate, blockSize, channels);
    Digest digest;
    juce::AudioBuffer<float> buffer(channels, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        rig.midi.clear();
        // ppq at the block start is b * 480 * 120 / 2880000 = b * 0.02; block 50 gives 1.0.
        rig.head.ppq = static_cast<double>(b) * blockSize * rig.head.bpm.load() / (60.0 * sampleRate);
        // The step runs before the buffer is filled and processed, so anything it changes applies
        // to this same block.
        step(rig, b);
        // The buffer is refilled every block because processing overwrites it in place.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(c, i, inputSample(c, static_cast<juce::int64>(b) * blockSize + i));
        if (rig.bypassed)
            rig.proc.processBlockBypassed(buffer, rig.midi);
        else
            rig.proc.processBlock(buffer, rig.midi);
        // Each channel's raw float bytes are hashed in channel order, so any bit-level change in
        // the output changes the digest.
        for (int c = 0; c < channels; ++c)
            digest.add(buffer.getReadPointer(c), sizeof(float) * blockSize);
    }
    // The saved state is hashed after all the audio, so settings that steps changed are covered as
    // well.
    digest.add(stateOf(rig.proc));
    // Rig members are destroyed in reverse order, so head goes before proc. Clearing the playhead
    // keeps the processor from holding a pointer to a destroyed object.
    rig.proc.setPlayHead(nullptr);
    return digest.text();
}

// No-op setUp for scenarios that start from defaults.
void nothing(Rig&) {}
// No-op step for scenarios that change nothing between blocks.
void noSteps(Rig&, int) {}

// Hands a made-up detection result to the detection job. Each pair is a pitch class and its
// confidence, stored in the given order, and count ends equal to the number of pairs. Publishing
// alone changes nothing audible; the callers follow it with applyDetectionResult.
void publishDetection(TarvixAudioProcessor& proc, float hz, float cents, std::initializer_list<std::pair<int, float>> keys)
{
    tarvix::KeyDetectResult result;
    result.valid = true;
    result.hz = hz;
    result.centsValid = true;
    result.cents = cents;
    for (const auto& [pitchClass, confidence] : keys)
        result.candidates[static_cast<size_t>(result.count++)] = {pitchClass, confidence};
    proc.getDetectionJob().publish(result);
}

// A host pressing Key + or Key - from its message thread: down, up, and the update it posts.
void pressHostKeyStep(TarvixAudioProcessor& proc, int direction)
{
    // A positive direction selects the Key + parameter and a negative one Key -.
    auto* param = proc.getKeyStepParameter(direction);
    // Writing 1 and then 0 mimics a button press and release as a host would send them.
    param->setValueNotifyingHost(1.0f);
    param->setValueNotifyingHost(0.0f);
    // This flushes the pending asynchronous update now, so the key step lands before the next
    // block instead of at some later message-loop turn.
    proc.handleUpdateNowIfNeeded();
}

// Writes a MotionRec file to a temporary path and returns it; the caller deletes the file once
// imported.
juce::File motionRecFile()
{
    // Knob lane: a ramp; target note lane: four notes; the curve lanes: fixed values.
    tarvix::test::MoreFileBuilder file;
    // 96 steps over four beats is 24 steps per beat.
    constexpr int steps = 96; // four beats
    file.header(2, tarvix::motionRecLaneCount, steps, 4.0);
    for (int lane = 0; lane < tarvix::motionRecLaneCount; ++lane)
        for (int s = 0; s < steps; ++s)
        {
            // Each lane starts from its default, so lanes not named below keep fixed values.
            float v = tarvix::motionRecLaneDefaults[static_cast<size_t>(lane)];
            // The ramp runs from -150 at step 0 to about 146.9 at step 95 (-150 + 300 * 95 / 96).
            if (lane == tarvix::KnobLane || lane == tarvix::HzGlassLane)
                v = -150.0f + 300.0f * static_cast<float>(s) / steps;
            else if (lane == tarvix::TargetNoteLane)
                v = static_cast<float>(60 + 2 * (s / 24));
            else if (lane == tarvix::NegCurveLane)
                v = 0.4f;
            // Values are written lane by lane: all steps of one lane before the next lane.
            file.f32(v);
        }
    auto out = juce::File::createTempFile(".more");
    out.replaceWithData(file.bytes.data(), file.bytes.size());
    return out;
}

std::map<std::string, std::string> renderAll()
{
    std::map<std::string, std::string> d;
    // Returns a setUp callback that holds the shift in Hz by value.
    auto setShift = [](float hz) { return [hz](Rig& r) { r.proc.getKeyModel().setShiftHz(hz); }; };

    d["render/freq-default"] = renderScenario(2, nothing, noSteps);
    d["render/freq-shift-137"] = renderScenario(2, setShift(137.0f), noSteps);
    d["render/freq-mono-negative"] = renderScenario(1, setShift(-420.5f), noSteps);
    d["render/freq-automated"] = renderScenario(2, nothing,
                                                [](Rig& r, int b)
                                                {
                                                    // A host writing the parameter every block.
                                                    auto* p = r.proc.getShiftParameter();
                                                    // The normalised value swings between 0.1 and 0.9,
                                                    // one cycle about every 90 blocks.
                                                    p->setValueNotifyingHost(0.5f + 0.4f * std::sin(b * 0.07f));
                                                });
    d["render/custom-knob"] = renderScenario(2,
                                             [](Rig& r)
                                             {
                                                 auto& m = r.proc.getKeyModel();
                                                 m.setCustomKnobMode(true);
                                                 m.setCustomMinHz(-300.0f);
                                                 m.setCustomMaxHz(450.0f);
                                                 m.setCustomNegCurveAmount(0.6f);
                                                 m.setCustomPosCurveAmount(-0.3f);
                                             },
                                             [](Rig& r, int b)
                                             {
                                                 // Blocks 0, 20, …, 180 write b / 200, stepping from
                                                 // 0 to 0.9.
                                                 if (b % 20 == 0)
                                                     r.proc.getShiftParameter()->setValueNotifyingHost(static_cast<float>(b) / blocks);
                                                 if (b == 100)
                                                     r.proc.getKeyModel().setTargetMidi(64, true, false);
                                                 if (b == 150)
                                                     r.proc.getKeyModel().setCustomKeyFrozen(true);
                                             });
    d["render/original-fine"] = renderScenario(2,
                                               [](Rig& r)
                                               {
                                                   r.proc.getKeyModel().setOriginalFineNegHz(120.0f);
                                                   r.proc.getKeyModel().setOriginalFinePosHz(600.0f);
                                               },
                                               [](Rig& r, int b)
                                               {
                                                   // Blocks 0, 25, …, 175 write 0.3 + 0.05·k for k from
                                                   // 0 to 7, so 0.3 up to 0.65.
                                                   if (b % 25 == 0)
                                                       r.proc.getShiftParameter()->setValueNotifyingHost(0.3f + 0.05f * static_cast<float>(b / 25));
                                               });
    d["render/pitch-engine"] = renderScenario(2,
                                              [](Rig& r)
                                              {
                                                  r.proc.getKeyModel().setPitchRatioMode(true);
                                                  r.proc.getKeyModel().setTargetMidi(67, true, false);
                                              },
                                              noSteps);
    d["render/engine-switches"] = renderScenario(2, setShift(80.0f),
                                                 [](Rig& r, int b)
                                                 {
                                                     // Block 50 passes true and block 130 passes false,
                                                     // so the pitch engine runs from block 50 until block
                                                     // 130.
                                                     if (b == 50 || b == 130)
                                                         r.proc.getKeyModel().setPitchRatioMode(b == 50);
                                                     if (b == 90)
                                                         r.proc.getKeyModel().setTargetMidi(55, true, false);
                                                 });
    // Each loop pass adds the same scenarios once per engine, with the engine name in the key.
    for (const bool pitch : {false, true})
    {
        const std::string engine = pitch ? "pitch" : "freq";
        d["render/key-steps-" + engine] = renderScenario(2,
                                                         [pitch](Rig& r) { r.proc.getKeyModel().setPitchRatioMode(pitch); },
                                                         [](Rig& r, int b)
                                                         {
                                                             // Local key steps at blocks 30, 60 and 90, then
                                                             // host-parameter steps at 120 (up) and 140 (down).
                                                             if (b == 30 || b == 60)
                                                                 r.proc.getKeyModel().pressKeyStep(+1);
                                                             if (b == 90)
                                                                 r.proc.getKeyModel().stepTargetKey(-1);
                                                             if (b == 120 || b == 140)
                                                                 pressHostKeyStep(r.proc, b == 120 ? +1 : -1);
                                                         });
        for (const int range : {tarvix::SetToKeyOctave, tarvix::FullRange})
            d["render/midi-notes-" + engine + (range == tarvix::FullRange ? "-full" : "-octave")] =
                renderScenario(2,
                               [pitch, range](Rig& r)
                               {
                                   r.proc.getKeyModel().setPitchRatioMode(pitch);
                                   r.proc.getKeyModel().setMidiNoteRangeMode(range);
                               },
                               [](Rig& r, int b)
                               {
                                   // Blocks 10, 40, …, 190 each send one note, 40 + b / 3, so
                                   // notes 43, 53, … 103. Each note turns on at sample 123 and off
                                   // at sample 300 of the same block.
                                   if (b % 30 == 10)
                                   {
                                       r.midi.addEvent(juce::MidiMessage::noteOn(1, 40 + b / 3, 0.8f), 123);
                                       r.midi.addEvent(juce::MidiMessage::noteOff(1, 40 + b / 3), 300);
                                   }
                               });
        d["render/detection-" + engine] = renderScenario(2,
                                                        [pitch](Rig& r) { r.proc.getKeyModel().setPitchRatioMode(pitch); },
                                                        [](Rig& r, int b)
                                                        {
                                                            if (b == 40)
                                                            {
                                                                // The first result offers two candidates, pitch
                                                                // classes 2 and 9, in falling confidence.
                                                                publishDetection(r.proc, 146.8f, 14.0f, {{2, 0.7f}, {9, 0.4f}});
                                                                r.proc.applyDetectionResult();
                                                            }
                                                            if (b == 100)
                                                                r.proc.getKeyModel().setTargetMidi(45, true, false);
                                                            if (b == 140)
                                                            {
                                                                publishDetection(r.proc, 98.0f, -23.0f, {{7, 0.9f}});
                                                                r.proc.applyDetectionResult();
                                                                // The candidate is selected right after the
                                                                // single-candidate result is applied, in the same
                                                                // step.
                                                                r.proc.getKeyModel().selectConfidenceKey(0);
                                                            }
                                                        });
        d["render/motionrec-" + engine] = renderScenario(2,
                                                        [pitch](Rig& r)
                                                        {
                                                            r.proc.getKeyModel().setPitchRatioMode(pitch);
                                                            // The temporary file is deleted straight after
                                                            // import, so the scenario relies on importMotionRec
                                                            // not opening it again later.
                                                            const auto file = motionRecFile();
                                                            r.proc.importMotionRec(file);
                                                            file.deleteFile();
                                                            auto& mr = r.proc.getMotionRec();
                                                            // Only the knob, target note and negative curve
                                                            // lanes are armed; the HzGlass lane carries a ramp
                                                            // but stays unarmed.
                                                            mr.setMasterArm(true, true, false);
                                                            mr.setLaneArm(tarvix::KnobLane, true, true, false);
                                                            mr.setLaneArm(tarvix::TargetNoteLane, true, true, false);
                                                            mr.setLaneArm(tarvix::NegCurveLane, true, true, false);
                                                        },
                                                        [](Rig& r, int b)
                                                        {
                                                            // Outputs are committed on blocks 0, 7, 14, …, 196.
                                                            if (b % 7 == 0)
                                                                r.proc.commitMotionRecOutputs();
                                                        });
    }
    d["render/bypass-midway"] = renderScenario(2, setShift(250.0f),
                                               [](Rig& r, int b) { r.bypassed = b >= 60 && b < 140; });
    return d;
}

juce::File sourceDir()
{
    // TARVIX_SOURCE_DIR comes from the build, so fixture folders resolve no matter where the
    // binary runs.
    return juce::File(TARVIX_SOURCE_DIR);
}

// Every committed state restored into a fresh processor and saved again.
void addStateRoundTrips(std::map<std::string, std::string>& d)
{
    // Searches one folder, not its subfolders, restores each file into a fresh processor and
    // hashes the state it saves again. The prefix keeps files with the same name in different
    // folders apart.
    const auto add = [&d](const std::string& prefix, const juce::File& folder, const juce::String& pattern)
    {
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, pattern))
        {
            juce::MemoryBlock block;
            file.loadFileAsData(block);
            TarvixAudioProcessor proc;
            restore(proc, block);
            Digest digest;
            digest.add(stateOf(proc));
            d[prefix + file.getFileName().toStdString()] = digest.text();
        }
    };
    add("state/fixture/", sourceDir().getChildFile("tests/engine/fixtures/state"), "*.state");
    // The pattern "*" takes every file in the fuzz corpus, whatever its extension.
    add("state/fuzz/", sourceDir().getChildFile("tests/fuzz/corpus/state"), "*");

    // The MotionRec corpus imported, then saved with the state and exported again.
    for (const auto& file : sourceDir().getChildFile("tests/fuzz/corpus/motionrec").findChildFiles(juce::File::findFiles, false))
    {
        TarvixAudioProcessor proc;
        // Whether the import was accepted is hashed as one byte, so a change in acceptance shows
        // even when the saved state is unchanged.
        const bool imported = proc.importMotionRec(file);
        Digest digest;
        digest.add(&imported, 1);
        digest.add(stateOf(proc));
        const auto exported = juce::File::createTempFile(".more");
        // Exported bytes enter the digest only when export succeeds; a failed export leaves only
        // the import flag and the state.
        if (proc.exportMotionRec(exported))
        {
            juce::MemoryBlock bytes;
            exported.loadFileAsData(bytes);
            digest.add(bytes);
        }
        // The temporary file is deleted whether or not the export succeeded.
        exported.deleteFile();
        d["motionrec/" + file.getFileName().toStdString()] = digest.text();
    }
}

// Parses reference lines into name and digest, skipping lines without a space and lines that start
// with '#'. The name is the text before the first space and the digest the text after the last, so
// "a b c" maps a to c. A repeated name keeps its last line.
std::map<std::string, std::string> readReference(const juce::File& file)
{
    std::map<std::string, std::string> d;
    juce::StringArray lines;
    lines.addLines(file.loadFileAsString());
    for (const auto& line : lines)
        if (line.containsChar(' ') && !line.startsWithChar('#'))
            d[line.upToFirstOccurrenceOf(" ", false, false).toStdString()] =
                line.fromLastOccurrenceOf(" ", false, false).toStdString();
    return d;
}
} // namespace

// Exits with 2 on bad arguments, 1 on a failed write or any difference, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 3 || (std::string(argv[1]) != "--check" && std::string(argv[1]) != "--record"))
    {
        std::fprintf(stderr, "usage: %s --check|--record <reference file>\n", argv[0]);
        return 2;
    }
    // Keeps JUCE initialised, message manager included, for the whole run, before any processor is
    // built.
    juce::ScopedJuceInitialiser_GUI juceInit;
    // A relative path is resolved against the working directory, not the binary's folder.
    const juce::File reference = juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]);

    auto digests = renderAll();
    addStateRoundTrips(digests);

    if (std::string(argv[1]) == "--record")
    {
        // The header starts with '#', so readReference skips it when checking.
        juce::String text = "# Digests of tests/identity/IdentityDigests.cpp: output samples and saved state bytes.\n";
        // std::map iterates sorted by name, so the recorded file keeps a stable order.
        for (const auto& [name, digest] : digests)
            text << name << " " << digest << "\n";
        if (!reference.replaceWithText(text))
            return 1;
        std::printf("recorded %d digests in %s\n", static_cast<int>(digests.size()), reference.getFullPathName().toRawUTF8());
        return 0;
    }

    // A missing or empty reference yields an empty map, which the final return treats as failure.
    const auto recorded = readReference(reference);
    int differences = 0;
    for (const auto& [name, digest] : recorded)
    {
        const auto found = digests.find(name);
        if (found == digests.end())
            std::printf("MISSING  %s (recorded %s)\n", name.c_str(), digest.c_str());
        else if (found->second != digest)
            std::printf("CHANGED  %s: recorded %s, now %s\n", name.c_str(), digest.c_str(), found->second.c_str());
        else
            continue;
        // Reached only for missing or changed entries; matches leave the loop body through
        // continue.
        ++differences;
    }
    // Names produced now but absent from the reference also count as differences, so added
    // scenarios or corpus files need a new record.
    for (const auto& [name, digest] : digests)
        if (recorded.find(name) == recorded.end())
        {
            std::printf("NEW      %s %s (not in the reference)\n", name.c_str(), digest.c_str());
            ++differences;
        }
    // The count printed is the number of recorded entries, not the number produced now.
    std::printf("%d digests compared, %d differ\n", static_cast<int>(recorded.size()), differences);
    // An empty reference fails even with zero differences, so a check never passes against
    // nothing.
    return differences == 0 && !recorded.empty() ? 0 : 1;
}
