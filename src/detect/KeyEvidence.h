#pragma once

#include "detect/KeyTemplates.h"

#include <array>
#include <vector>

namespace tarvix
{

// What a capture holds that speaks for a key, gathered once per capture in absolute pitch
// classes and read from each candidate tonic: the chroma and the bass line as a whole, which
// triads sound through the frames, and which chords the harmony dwells on long enough to be
// heard as chords. A window cut from the middle of a progression may hold only IV and V, or a
// loop that another key shares: the chords' qualities on each degree (a major chord on IV and
// V, minor ones on ii and vi) tell the key where the pitch content alone is nearly even.
class KeyEvidence
{
public:
    // A frame's folded chroma (all zero for a frame passed over), the bass class sounding with
    // it (-1 for none) and that bass note's MIDI number where known (-1 otherwise).
    struct Frame
    {
        Chroma12 chroma{};
        int bass = -1;
        int bassNote = -1;
    };

    // From the capture's chroma, its bass-line shares and its frames. With no frames the
    // capture's chroma stands in as one frame over the bass class it dwells on most.
    static KeyEvidence gather(const Chroma12& chroma12, const Chroma12& bassLine,
                              const std::vector<Frame>& frames);

    static constexpr int numFeatures = 109;
    using Features = std::array<float, numFeatures>;

    // Read from a tonic: chroma shares, bass shares and their square roots (a line that touches
    // a degree at all counts for more than its share), then major and minor triads per degree
    // through the frames, then the chords held per degree (major, minor), each by degree above
    // the tonic, then dominant sevenths per degree through the frames (a blues holds one on I
    // and IV alike), then the class of the lowest bass note held (a line laid out from the
    // tonic up, where a loop's chord cycle alone cannot say which chord is home), and last
    // how fully dominant sevenths sound on both the tonic and its fourth: a blues, whose I7
    // would otherwise be heard as the V7 of its IV.
    Features from(int tonic) const noexcept;

    bool hasBassLine() const noexcept { return bassTotal > 0.0; }
    bool hasChroma() const noexcept { return chromaTotal > 0.0; }

    // A chord held this many frames in a row counts as heard (about a third of a second).
    static constexpr int heldFrames = 3;

private:
    Chroma12 chroma{}, bass{};
    double chromaTotal = 0.0, bassTotal = 0.0;
    std::array<float, 24> triads{}; // per root: major, then minor
    std::array<float, 24> chords{};
    Chroma12 sevenths{}, lowest{};
};

} // namespace tarvix
