/*
 * Implements the render subcommand. run() checks the paths and the format before touching files,
 * opens the input and builds a processor. It applies an optional saved state, then the key options
 * in the editor's order, and loads an optional MIDI schedule at the input's rate. A
 * ProcessorRunner streams the processed blocks into an AudioOutputFile, which is committed only
 * after the whole run succeeds.
 */
#include "RenderCommand.h"

#include "AudioFileIo.h"
#include "CliError.h"
#include "MidiFileSchedule.h"
#include "NoteOption.h"
#include "ProcessorRunner.h"

#include "engine/TarvixAudioProcessor.h"
#include "model/NoteMath.h"

#include <cstring>

namespace tarvix::cli
{
namespace
{
void loadStateFile(TarvixAudioProcessor& processor, const juce::File& file)
{
    const auto name = "'" + file.getFullPathName().toStdString() + "'";
    if (!file.existsAsFile())
        throw CliError("state file " + name + " does not exist");
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        throw CliError("cannot read state file " + name);

    // The processor ignores a block it does not understand, as a host expects; here a wrong file
    // is a user error worth reporting, so check the block's magic first.
    constexpr char magic[] = {'V', 'C', '2', '!'};
    // Blocks shorter than 8 bytes or without the four magic bytes are rejected here, before the
    // processor could silently ignore them.
    if (data.getSize() < 8 || std::memcmp(data.getData(), magic, sizeof(magic)) != 0)
        throw CliError("state file " + name + " is not a saved Tarvix state");
    // The state is loaded before the command-line options, so any option given here overrides the
    // saved value.
    processor.setStateInformation(data.getData(), static_cast<int>(data.getSize()));
}
} // namespace

RenderCommand::RenderCommand(CLI::App& parent)
{
    command = parent.add_subcommand("render", "Process an audio file with Tarvix and write the result");
    command->add_option("IN", inputPath, "Input audio file (WAV, AIFF, FLAC or Ogg; mono or stereo)")
        ->required();
    command->add_option("OUT", outputPath, "Output audio file; its extension picks the format")->required();
    command->add_option("--shift", shiftHz, "Frequency shift in Hz, -5000..5000 (applied last, so it wins)")
        ->check(CLI::Range(-5000.0, 5000.0))
        ->type_name("HZ");
    command->add_flag("--pitch-mode", pitchMode,
                      "Pitchshifters mode: the shift means a pitch ratio at the system key");
    command->add_option("--system-key", systemKey, "System key, the note the material is in (for example A3)")
        ->check(noteNameValidator())
        ->type_name("NOTE");
    command
        ->add_option("--target", targetKey, "Set to Key target note; the shift moves the system key onto it")
        ->check(noteNameValidator())
        ->type_name("NOTE");
    command->add_option("--cents", cents, "Cents of the Set to Key target, -100..100")
        ->check(CLI::Range(-100, 100))
        ->type_name("C");
    command->add_flag("--bypass", bypass, "Run the processor bypassed (the delayed dry signal)");
    command->add_option("--state", statePath, "State file as saved by \"Save current state...\"")
        ->type_name("FILE");
    command
        ->add_option("--midi", midiPath, "Standard MIDI file; its note-ons drive Set to Key at their times")
        ->type_name("FILE");
    command->add_option("--block", blockSize, "Block size in samples, 16..8192")
        ->check(CLI::Range(16, 8192))
        ->capture_default_str()
        ->type_name("N");
    command->add_flag(
        "--tail", tail,
        "Feed the latency's worth of silence at the end and trim it from the start, so the output "
        "lines up with the input");
    command->add_option("--bits", bits, "Output sample format: 16, 24 or 32f (32-bit float, WAV only)")
        ->check(CLI::IsMember({"16", "24", "32f"}))
        ->capture_default_str();
}

int RenderCommand::run()
{
    const juce::File input(juce::File::getCurrentWorkingDirectory().getChildFile(inputPath));
    const juce::File output(juce::File::getCurrentWorkingDirectory().getChildFile(outputPath));
    // The format string was already limited to 16, 24 or 32f by the option check.
    const auto format = parseSampleFormat(bits);

    // Everything that can be checked without doing the work is checked before any file is touched.
    if (isSameFile(input, output))
        throw CliError("the output file must not be the input file", exitUsage);
    // An unsupported extension or bit depth fails here, before any audio is read.
    AudioOutputFile::checkFormat(output, format);
    auto reader = openAudioReader(input);

    auto processor = std::make_unique<TarvixAudioProcessor>();
    if (!statePath.empty())
        loadStateFile(*processor, juce::File::getCurrentWorkingDirectory().getChildFile(statePath));

    // The same operations the editor's controls call, in the order a user would set them: the
    // mode, the system key, the target and its cents; an explicit shift is applied last.
    if (pitchMode)
        processor->getKeyModel().setPitchRatioMode(true);
    if (!systemKey.empty())
        processor->getKeyModel().setSystemKeyMidi(tarvix::parseNoteName(systemKey));
    if (!targetKey.empty())
        processor->getKeyModel().setTargetMidi(tarvix::parseNoteName(targetKey), true, true);
    if (cents.has_value())
        processor->getKeyModel().setTargetCents(static_cast<float>(*cents));
    if (shiftHz.has_value())
        processor->getKeyModel().setShiftHz(static_cast<float>(*shiftHz));

    std::optional<MidiFileSchedule> midi;
    if (!midiPath.empty())
        midi = MidiFileSchedule::load(juce::File::getCurrentWorkingDirectory().getChildFile(midiPath),
                                      reader->sampleRate);

    // The runner is built before the output file, so a rejected channel count or layout throws
    // before any temporary file exists.
    ProcessorRunner runner(*processor, *reader, blockSize);
    AudioOutputFile out(output, format, reader->sampleRate, static_cast<int>(reader->numChannels));
    // `midi` is passed as a pointer only when a MIDI file was given; otherwise each block gets an
    // empty MidiBuffer.
    runner.run(bypass, tail, midi ? &*midi : nullptr,
               [&out](const juce::AudioBuffer<float>& buffer, int start, int n)
               { out.write(buffer, start, n); });
    // Commit is reached only when run returns normally. An interruption or read error unwinds past
    // it, and the temporary file is removed.
    out.commit();
    return exitOk;
}

} // namespace tarvix::cli
