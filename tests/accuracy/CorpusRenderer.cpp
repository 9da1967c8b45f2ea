/*
 * Renders corpus items to audio through the fluidsynth command-line program and caches the
 * resulting WAV files. render builds a cache name from a hash of the MIDI bytes, the chosen font's
 * path and the settings string. It reads the file straight back on a hit, or runs fluidsynth into
 * a temporary file and moves it into place on a miss. Held-out items pick a font by index from
 * those installed, and the counters record hits and renders.
 */
#include "CorpusRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <cstring>

namespace tarvix::accuracy
{

namespace
{
// Part of every cache name: a change here renders everything again.
const char* renderSettings = "fluidsynth -r 48000 -g 0.6 s16 v1";

// Xors each byte into the hash and then multiplies. Passing the previous result as the seed chains
// several inputs into one hash.
std::uint64_t fnv1a(const void* data, size_t size, std::uint64_t hash = 1469598103934665603ull)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

bool runQuietly(const juce::StringArray& args)
{
    juce::ChildProcess process;
    // Only stderr is captured; the exit code alone decides success.
    if (!process.start(args, juce::ChildProcess::wantStdErr))
        return false;
    process.readAllProcessOutput(); // drains the pipe so the child never blocks on it
    // Waits up to 120 s for the child to finish.
    process.waitForProcessToFinish(120000);
    return process.getExitCode() == 0;
}

// Asks a POSIX shell's command -v; a zero exit status means the program is on the PATH.
bool programExists(const juce::String& name)
{
    juce::ChildProcess probe;
    if (!probe.start(juce::StringArray{"sh", "-c", "command -v " + name}))
        return false;
    probe.readAllProcessOutput();
    probe.waitForProcessToFinish(10000);
    return probe.getExitCode() == 0;
}
} // namespace

CorpusRenderer::CorpusRenderer(juce::File cacheFolder, juce::File font)
    : cache(std::move(cacheFolder)), soundFont(font == juce::File() ? defaultSoundFont() : font)
{
}

juce::File CorpusRenderer::defaultSoundFont()
{
    // The environment variable wins over the fixed install path.
    if (const char* fromEnvironment = std::getenv("TARVIX_SOUNDFONT"))
        return juce::File(fromEnvironment);
    return juce::File("/usr/share/sounds/sf2/TimGM6mb.sf2");
}

std::vector<juce::File> CorpusRenderer::heldOutSoundFonts()
{
    std::vector<juce::File> fonts;
    // Only fonts that exist as files are listed, so the list's length and indices depend on what
    // is installed.
    for (const char* path : {"/usr/share/sounds/sf3/MuseScore_General_Lite.sf3", "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3"})
        if (juce::File(path).existsAsFile())
            fonts.emplace_back(path);
    return fonts;
}

juce::String CorpusRenderer::problem() const
{
    if (!soundFont.existsAsFile())
        return "sound font " + soundFont.getFullPathName() + " not found (run scripts/setup)";
    if (!programExists("fluidsynth"))
        return "fluidsynth not installed (run scripts/setup)";
    return {};
}

juce::File CorpusRenderer::fontFor(const CorpusItem& item) const
{
    if (item.heldOutFont < 0)
        return soundFont;
    const auto fonts = heldOutSoundFonts();
    // The index wraps: heldOutFont 3 with two installed fonts picks index 1. With none installed,
    // the item falls back to the renderer's own font, and the cache name changes with it.
    return fonts.empty() ? soundFont : fonts[static_cast<size_t>(item.heldOutFont) % fonts.size()];
}

juce::File CorpusRenderer::cacheFileFor(const CorpusItem& item, const std::vector<std::uint8_t>& midiBytes) const
{
    std::uint64_t hash = fnv1a(midiBytes.data(), midiBytes.size());
    const auto fontName = fontFor(item).getFullPathName().toStdString();
    // The font's full path is hashed, not its contents, so replacing a font file in place does not
    // trigger a fresh render.
    hash = fnv1a(fontName.data(), fontName.size(), hash);
    // Only this string stands for the render settings in the hash, so the fluidsynth arguments in
    // render must change together with it.
    hash = fnv1a(renderSettings, std::strlen(renderSettings), hash);
    return cache.getChildFile(juce::String(item.id) + "-" + juce::String::toHexString(static_cast<juce::int64>(hash)) +
                              ".wav");
}

std::optional<juce::AudioBuffer<float>> CorpusRenderer::render(const CorpusItem& item)
{
    const auto midiBytes = item.midi.toBytes();
    const juce::File wav = cacheFileFor(item, midiBytes);
    if (wav.existsAsFile())
    {
        ++cached;
    }
    else
    {
        cache.createDirectory();
        const juce::File mid = wav.withFileExtension("mid");
        mid.replaceWithData(midiBytes.data(), midiBytes.size());
        // Rendering into a partial file and then moving it means an interrupted or failed run
        // never leaves a .wav that a later call would take as a cache hit.
        const juce::File partial = wav.withFileExtension("partial.wav");
        const bool ok = runQuietly({"fluidsynth", "-n", "-i", "-q", "-g", "0.6", "-r", "48000",
                                    "-O", "s16", "-T", "wav", "-F", partial.getFullPathName(),
                                    fontFor(item).getFullPathName(), mid.getFullPathName()});
        // The MIDI file is only fluidsynth's input and is removed whether or not the render
        // succeeded.
        mid.deleteFile();
        if (!ok || !partial.moveFileTo(wav))
        {
            partial.deleteFile();
            return std::nullopt;
        }
        ++rendered;
    }

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(wav.createInputStream().release(), true));
    // A cached or freshly rendered file that cannot be read, or holds no samples, yields nothing,
    // even though the hit or render was already counted.
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return std::nullopt;
    juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

} // namespace tarvix::accuracy
