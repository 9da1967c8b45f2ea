#pragma once

#include "CorpusItem.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace tarvix::accuracy
{

// Plays corpus MIDI through the fluidsynth program with a General MIDI sound font and keeps the
// audio in a cache folder: a file is rendered once and found again by a name that holds a hash
// of its MIDI, the sound font and the render settings, so a changed item renders afresh.
class CorpusRenderer
{
public:
    static constexpr double sampleRate = 48000.0;

    // soundFont empty: the TARVIX_SOUNDFONT environment variable, else the sound font that
    // scripts/setup installs.
    CorpusRenderer(juce::File cacheFolder, juce::File soundFont = {});

    // Empty when fluidsynth or the sound font is missing.
    juce::String problem() const;

    // The rendered audio (stereo, sampleRate), or nothing when rendering failed.
    std::optional<juce::AudioBuffer<float>> render(const CorpusItem& item);

    int renderedCount() const noexcept { return rendered; }
    int cachedCount() const noexcept { return cached; }

    const juce::File& soundFontFile() const noexcept { return soundFont; }

    static juce::File defaultSoundFont();
    // The General MIDI sound fonts from scripts/setup other than the default, where installed:
    // the material the key estimation is judged on but not tuned on.
    static std::vector<juce::File> heldOutSoundFonts();

private:
    // The item's own held-out font where it names one that is installed, else the renderer's.
    juce::File fontFor(const CorpusItem& item) const;
    juce::File cacheFileFor(const CorpusItem& item, const std::vector<std::uint8_t>& midiBytes) const;

    juce::File cache;
    juce::File soundFont;
    int rendered = 0;
    int cached = 0;
};

} // namespace tarvix::accuracy
