#pragma once

#include <array>
#include <cstdint>

namespace tarvix
{

// Where the harmony changes, for the tempo tracker's choice between a beat and its half: chords
// change on bar lines, so the spacing of the changes tells a bar of four beats from a bar of
// eight eighth notes when the drums alone cannot. Fed the tracker's decimated mono signal; a bank
// of Goertzel filters on the notes C4..B6 gives a chroma per frame (about 85 ms), and the
// novelty of each frame is how far the chroma of the frames before it differs from the frames
// after. Fixed-size state, no allocation: runs on the audio thread.
class HarmonicChangeHistory
{
public:
    static constexpr int frameLength = 1024;  // decimated samples per chroma frame
    static constexpr int historyFrames = 128; // about 11 s at 12 kHz
    static constexpr int noveltyReach = 4;    // frames averaged on each side of a change

    void reset() noexcept;
    // One decimated sample at `rate` samples per second.
    void push(float sample, double rate) noexcept;

    // How regularly the harmony changes every `periodSeconds`: the normalised autocorrelation of
    // the novelty at that lag (1 = changes exactly that far apart), or NaN when the history is
    // too short or holds no harmony to speak of.
    float changeRegularity(double periodSeconds) const noexcept;

    // How much the frames sound like chords rather than noise: the mean of each frame's strongest
    // pitch class on the unit chroma (about 0.3 for noise, 0.5 and more for a chord).
    float tonality() const noexcept;

    double frameSeconds() const noexcept { return rate > 0.0 ? frameLength / rate : 0.0; }
    int frameCount() const noexcept { return framesFilled; }

private:
    static constexpr int firstNote = 60, noteCount = 36;

    void prepareFor(double newRate) noexcept;
    void finishFrame() noexcept;
    float noveltyAt(int framesBack) const noexcept;

    double rate = 0.0;
    std::array<float, noteCount> coefficients{};
    std::array<float, noteCount> state1{}, state2{};
    int frameFill = 0;

    // Chroma frames (unit length, or zero when silent) and the novelty computed from them, both
    // oldest first from the write position.
    std::array<std::array<float, 12>, historyFrames> chroma{};
    std::array<float, historyFrames> novelty{};
    int write = 0;
    int framesFilled = 0;
    int noveltyFilled = 0;
    float chromaPeak = 1.0e-12f;
};

} // namespace tarvix
