/*
 * Implements the detect subcommand. The options are declared in the constructor, and run() handles
 * the rest. run() reads at most the last two minutes of the input's first channel into a
 * KeyDetector's capture ring, in 4096-sample blocks. It passes the analysis through
 * DetectionJob::toDetectedKey into a throwaway KeyShiftModel, so the root, cents and confidence
 * keys come from the model's state, not from the raw result. The report is printed either as one
 * JSON object or as text, and the exit code is exitOk whether or not a key was found.
 */
#include "DetectCommand.h"

#include "AudioFileIo.h"
#include "CliError.h"

#include "detect/DetectionJob.h"
#include "detect/KeyDetector.h"
#include "model/KeyShiftModel.h"
#include "model/NoteMath.h"
#include "model/PlainKeyModelParameters.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>

namespace tarvix::cli
{
namespace
{
// Detection never looks further back than this, as in the editor.
constexpr double maxSeconds = 120.0;

// Any text other than "auto" or "mix" gives SingleNote. The option's IsMember check leaves
// "single" as the only other value that reaches here.
DetectMaterial materialMode(const std::string& s)
{
    if (s == "auto")
        return DetectMaterial::Auto;
    if (s == "mix")
        return DetectMaterial::MixLoop;
    return DetectMaterial::SingleNote;
}

// "full" and "octave3" map directly; "octaves34" falls through to the last return.
DetectBand bandMode(const std::string& s)
{
    if (s == "full")
        return DetectBand::Full;
    if (s == "octave3")
        return DetectBand::Octave3;
    return DetectBand::Octaves3And4;
}

// The confidence keys and the system key are placed in the octave C3..B3, as the editor shows them.
std::string keyName(int pc)
{
    // Example: pitch class 9 gives note 48 + 9 = 57, which falls inside the C3..B3 octave
    // described above.
    return tarvix::noteName(48 + tarvix::pitchClass(pc));
}

// Example: rounded(440.12345, 0.001) gives 440123 × 0.001, about 440.123. The result is still a
// double, so it keeps binary rounding error.
double rounded(double x, double step)
{
    return std::round(x / step) * step;
}
} // namespace

DetectCommand::DetectCommand(CLI::App& parent)
{
    command = parent.add_subcommand("detect", "Detect the key of an audio file (its first channel)");
    command->add_option("IN", inputPath, "Input audio file (WAV, AIFF, FLAC or Ogg)")->required();
    command
        ->add_option("--material", material,
                     "Kind of material: auto, single (a single note) or mix (mix / loop)")
        ->check(CLI::IsMember({"auto", "single", "mix"}))
        ->capture_default_str();
    command->add_option("--band", band, "Band to listen to: full, octave3 or octaves34 (octaves 3 & 4)")
        ->check(CLI::IsMember({"full", "octave3", "octaves34"}))
        ->capture_default_str();
    command->add_flag("--no-bass", noBass,
                      "Do not read the key mainly from the low end (\"Key from Bass\" off)");
    command
        ->add_option("--seconds", seconds,
                     "Analyse the last S seconds (default: the whole file, up to 120 s)")
        ->check(CLI::Range(0.2, maxSeconds))
        ->type_name("S");
    command->add_flag("--json", json, "Print the result as one JSON object");
}

int DetectCommand::run()
{
    // Relative paths are resolved against the current working directory.
    const juce::File input(juce::File::getCurrentWorkingDirectory().getChildFile(inputPath));
    auto reader = openAudioReader(input);
    const double sampleRate = reader->sampleRate;
    const auto length = reader->lengthInSamples;

    // Only the audio the analysis can see is read, so long files cost no more than two minutes.
    const double fileSeconds = static_cast<double>(length) / sampleRate;
    // The window is the smallest of the requested seconds, the 120 s cap and the file's length.
    // Example: a 300 s file without --seconds gives 120; a 10 s file with --seconds 30 gives 10.
    const double window = std::min({seconds.value_or(maxSeconds), maxSeconds, fileSeconds});
    // ceil rounds the window up to whole samples, and the min keeps the result from exceeding the
    // file's length.
    const auto wanted =
        std::min<juce::int64>(length, static_cast<juce::int64>(std::ceil(window * sampleRate)));

    KeyDetector detector;
    detector.setSampleRate(sampleRate);
    // The capture ring is sized for the window before any audio is written, so the whole tail
    // fits.
    detector.prepareCapture(window);

    // Feed the capture ring block by block, as the audio thread does.
    constexpr int block = 4096;
    juce::AudioBuffer<float> buffer(1, block);
    // Reading starts `wanted` samples before the end, so the detector sees the file's final
    // window. The last block may be shorter than 4096.
    for (juce::int64 pos = length - wanted; pos < length; pos += block)
    {
        if (interruptRequested())
            throw CliError("interrupted", exitInterrupted);
        const int n = static_cast<int>(std::min<juce::int64>(block, length - pos));
        // Clearing first leaves samples past n at zero, although only n samples are handed to the
        // detector.
        buffer.clear();
        // Only the reader's left channel is read (useLeft true, useRight false), which is why the
        // help text says "its first channel".
        if (!reader->read(&buffer, 0, n, pos, true, false))
            throw CliError("reading the input failed at sample " + std::to_string(pos));
        detector.writeCapture(buffer.getReadPointer(0), n);
    }

    // --no-bass inverts the key-from-bass switch, which is on by default.
    const auto r = detector.analyseRecentAudio(window, !noBass, materialMode(material), bandMode(band));

    // Hand the result over the way a detection job does and let the key model take it, so the
    // root, its cents and the candidates are exactly what the editor would show.
    PlainKeyModelParameters shift;
    KeyShiftModel model(shift);
    const auto key = DetectionJob::toDetectedKey(r);
    // `valid` decides whether any root or candidates are reported. Cents additionally need the
    // detected key's own centsValid.
    const bool valid = model.applyDetectionResult(key);
    const bool centsValid = valid && key.centsValid;

    struct Candidate
    {
        int pitchClass;
        float confidence;
    };
    std::vector<Candidate> candidates;
    const auto& keyState = model.state().key;
    const auto& shown = keyState.confidenceKeys;
    // At most three candidates are listed: the count is clamped to 0..3, and slots with a negative
    // pitch class are skipped.
    if (valid)
        for (size_t k = 0; k < static_cast<size_t>(std::clamp(shown.count, 0, 3)); ++k)
            if (shown.pitchClass[k] >= 0)
                candidates.push_back({shown.pitchClass[k], shown.confidence[k]});

    const int root = keyState.detectedMidi;
    const float hz = keyState.detectedHz;
    const float cents = keyState.detectedCents;

    if (json)
    {
        nlohmann::json out;
        out["valid"] = valid;
        // When no key is valid, the root, pitch class and Hz fields are JSON null rather than
        // missing. Cents are null unless centsValid.
        out["root"] = valid ? nlohmann::json(tarvix::noteName(root)) : nlohmann::json(nullptr);
        out["pitchClass"] = valid ? nlohmann::json(tarvix::pitchClass(root)) : nlohmann::json(nullptr);
        out["hz"] = valid ? nlohmann::json(rounded(hz, 0.001)) : nlohmann::json(nullptr);
        out["cents"] = centsValid ? nlohmann::json(cents) : nlohmann::json(nullptr);
        out["centsValid"] = centsValid;
        out["candidates"] = nlohmann::json::array();
        for (const auto& c : candidates)
            out["candidates"].push_back({{"root", keyName(c.pitchClass)},
                                         {"pitchClass", c.pitchClass},
                                         {"confidence", rounded(c.confidence, 0.0001)}});
        std::cout << out.dump() << '\n';
        // JSON mode returns here, so no text lines are mixed into the JSON output.
        return exitOk;
    }

    if (!valid)
    {
        // Finding no key is a normal result, not an error, so the exit code stays exitOk.
        std::cout << "No key detected\n";
        return exitOk;
    }
    std::printf("Key: %s (pitch class %d, %.3f Hz", tarvix::noteName(root).c_str(), tarvix::pitchClass(root),
                static_cast<double>(hz));
    if (centsValid)
        std::printf(", %+d cents", static_cast<int>(std::lround(cents)));
    std::printf(")\n");
    if (!candidates.empty())
    {
        std::printf("Candidates:");
        for (size_t k = 0; k < candidates.size(); ++k)
            std::printf("%s %s %.0f%%", k == 0 ? "" : ",", keyName(candidates[k].pitchClass).c_str(),
                        100.0 * static_cast<double>(candidates[k].confidence));
        std::printf("\n");
    }
    return exitOk;
}

} // namespace tarvix::cli
