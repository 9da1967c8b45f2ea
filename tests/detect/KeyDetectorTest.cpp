/*
 * Tests KeyDetector's capture ring and its analysis route. Audio goes in through writeCapture in
 * blocks, the way an audio thread would send it. It comes back out through copyRecentAudio, or
 * through analyseRecentAudio for a root, cents and candidates. Every test calls setSampleRate
 * before prepareCapture, because the ring's size is given in seconds. The capture tests cover
 * sizing, wrap-around order and concurrent growth. The analysis tests cover synthesised tones,
 * silence and windows that are too short.
 */
#include "detect/KeyDetector.h"

#include "DetectSignals.h"
#include "model/NoteMath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace tarvix;
using namespace tarvix::test;

namespace
{
constexpr double rate = 48000.0;

// The last chunk is shorter when the size is not a multiple of block: 1000 samples in blocks of
// 512 go in as 512, then 488.
void writeInBlocks(KeyDetector& detector, const std::vector<float>& audio, int block = 512)
{
    for (size_t i = 0; i < audio.size(); i += static_cast<size_t>(block))
        detector.writeCapture(audio.data() + i, static_cast<int>(std::min<size_t>(block, audio.size() - i)));
}

// Each sample holds its own index plus start, so a value read back tells exactly which written
// sample it was.
std::vector<float> ramp(int n, float start = 0.0f)
{
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = start + static_cast<float>(i);
    return out;
}
} // namespace

TEST(KeyDetectorCapture, RingIsSizedForTheLengthAndNeverShrinks)
{
    KeyDetector detector;
    detector.setSampleRate(rate);
    EXPECT_EQ(detector.getCaptureCapacity(), 0);
    detector.prepareCapture(1.0); // below the 3 s minimum
    // Asking for 1 s still gives 3 s, which is 144000 samples at 48 kHz.
    EXPECT_EQ(detector.getCaptureCapacity(), static_cast<int>(3 * rate));
    detector.prepareCapture(10.5);
    EXPECT_EQ(detector.getCaptureCapacity(), static_cast<int>(10.5 * rate));
    writeInBlocks(detector, ramp(1000));
    detector.prepareCapture(4.0); // smaller: the ring and what it holds stay
    EXPECT_EQ(detector.getCaptureCapacity(), static_cast<int>(10.5 * rate));
    EXPECT_EQ(detector.getCapturedCount(), 1000);
    detector.prepareCapture(500.0); // at most two minutes
    // 500 s is capped at 120 s, which is 5760000 samples.
    EXPECT_EQ(detector.getCaptureCapacity(), static_cast<int>(120 * rate));
    EXPECT_EQ(detector.getCapturedCount(), 0) << "a new ring starts empty";

    KeyDetector slow;
    slow.setSampleRate(2000.0);
    slow.prepareCapture(3.0);
    // At 2000 Hz, 3 s is only 6000 samples, and the capacity comes out as minimumCaptureSamples
    // instead.
    EXPECT_EQ(slow.getCaptureCapacity(), KeyDetector::minimumCaptureSamples);
}

TEST(KeyDetectorCapture, CopyReturnsTheNewestAudioOldestFirstAcrossTheWrap)
{
    KeyDetector detector;
    detector.setSampleRate(rate);
    detector.prepareCapture(3.0);
    const int capacity = detector.getCaptureCapacity();
    std::vector<float> out;

    // This writes 9599 samples, one short of the 9600 in 0.2 s.
    writeInBlocks(detector, ramp(static_cast<int>(0.2 * rate) - 1));
    EXPECT_FALSE(detector.copyRecentAudio(1.0, out)) << "less than 0.2 s captured";

    // Write well past one turn of the ring, in odd block sizes.
    const int total = capacity + capacity / 3 + 17;
    KeyDetector wrapped;
    wrapped.setSampleRate(rate);
    wrapped.prepareCapture(3.0);
    // With capacity 144000, total is 192017, and blocks of 509 do not divide the ring evenly.
    writeInBlocks(wrapped, ramp(total), 509);
    ASSERT_TRUE(wrapped.copyRecentAudio(1.0, out));
    ASSERT_EQ(out.size(), static_cast<size_t>(rate));
    for (size_t k = 0; k < out.size(); ++k)
        ASSERT_EQ(out[k], static_cast<float>(total - static_cast<int>(rate) + static_cast<int>(k))) << k;

    ASSERT_TRUE(wrapped.copyRecentAudio(60.0, out));
    EXPECT_EQ(out.size(), static_cast<size_t>(capacity)) << "never more than the ring holds";
    EXPECT_EQ(out.back(), static_cast<float>(total - 1));
    EXPECT_EQ(out.front(), static_cast<float>(total - capacity));
}

TEST(KeyDetectorCapture, GrowingTheRingWhileTheAudioThreadWritesIsSafe)
{
    KeyDetector detector;
    detector.setSampleRate(rate);
    detector.prepareCapture(3.0);
    std::atomic<bool> stop{false};
    // Writes 480-sample tone blocks without pause while the main thread grows the ring six times
    // and reads from it.
    std::thread audio(
        [&]
        {
            const auto block = makeHarmonicTone(220.0, rate, 480);
            while (!stop.load())
                detector.writeCapture(block.data(), static_cast<int>(block.size()));
        });
    std::vector<float> out;
    for (int i = 0; i < 6; ++i)
    {
        detector.prepareCapture(3.5 + i);
        detector.copyRecentAudio(0.5, out);
    }
    // Waits for a full second of audio after the last growth, so the final copy has something to
    // return.
    while (detector.getCapturedCount() < static_cast<std::int64_t>(rate))
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    // The last growth asked for 3.5 + 5 = 8.5 s.
    EXPECT_EQ(detector.getCaptureCapacity(), static_cast<int>(8.5 * rate));
    ASSERT_TRUE(detector.copyRecentAudio(0.5, out));
    for (float x : out)
        ASSERT_TRUE(std::isfinite(x) && std::abs(x) <= 0.5f);
}

TEST(KeyDetectorAnalysis, SingleNoteGivesRootCentsAndCandidates)
{
    KeyDetector detector;
    detector.setSampleRate(rate);
    detector.prepareCapture(5.0);
    // D3 tuned 18 cents sharp.
    writeInBlocks(detector, makeHarmonicTone(midiToHz(50.18), rate, static_cast<int>(2.0 * rate)));
    const auto r = detector.analyseRecentAudio(1.5, true, DetectMaterial::SingleNote, DetectBand::Octaves3And4);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.root, 2);
    // hz is the in-tune note, while the tuning offset goes into cents.
    EXPECT_FLOAT_EQ(r.hz, noteToHz(50)) << "the root is placed in the octave C3..B3";
    EXPECT_TRUE(r.centsValid);
    EXPECT_NEAR(r.cents, 18.0f, 2.0f);
    ASSERT_GE(r.count, 1);
    EXPECT_EQ(r.candidates[0].pitchClass, 2);
    EXPECT_FLOAT_EQ(r.candidates[0].confidence, 1.0f);
    // The candidates after the first are other classes, with confidences that stay between 0.08
    // and 0.95.
    for (int k = 1; k < r.count; ++k)
    {
        EXPECT_NE(r.candidates[static_cast<size_t>(k)].pitchClass, 2);
        EXPECT_GE(r.candidates[static_cast<size_t>(k)].confidence, 0.08f);
        EXPECT_LE(r.candidates[static_cast<size_t>(k)].confidence, 0.95f);
    }
}

TEST(KeyDetectorAnalysis, NarrowBandsUseThePitchEstimatorForMixes)
{
    KeyDetector detector;
    detector.setSampleRate(rate);
    detector.prepareCapture(5.0);
    writeInBlocks(detector, makeHarmonicTone(midiToHz(55.1), rate, static_cast<int>(2.0 * rate))); // G3 +10 c
    // Both materials must take the note from the pitch estimator in band Octave3: 55.1 is class 7
    // plus 10 cents.
    for (const auto material : {DetectMaterial::Auto, DetectMaterial::MixLoop})
    {
        const auto r = detector.analyseRecentAudio(1.5, true, material, DetectBand::Octave3);
        ASSERT_TRUE(r.valid) << "material " << static_cast<int>(material);
        EXPECT_EQ(r.root, 7);
        EXPECT_NEAR(r.cents, 10.0f, 2.0f);
    }
}

TEST(KeyDetectorAnalysis, TooLittleOrSilentAudioIsInvalid)
{
    KeyDetector detector;
    detector.setSampleRate(rate);
    // prepareCapture has not run yet, so there is no ring to analyse.
    EXPECT_FALSE(detector.analyseRecentAudio(1.0, true, DetectMaterial::SingleNote, DetectBand::Octaves3And4).valid) << "no ring";
    detector.prepareCapture(3.0);
    writeInBlocks(detector, std::vector<float>(static_cast<size_t>(rate), 0.0f));
    const auto r = detector.analyseRecentAudio(1.0, true, DetectMaterial::SingleNote, DetectBand::Octaves3And4);
    EXPECT_FALSE(r.valid);
    // An invalid result carries root -1 and an empty candidate list.
    EXPECT_EQ(r.root, -1);
    EXPECT_EQ(r.count, 0);
    writeInBlocks(detector, makeHarmonicTone(110.0, rate, static_cast<int>(rate)));
    // 0.005 s at 48 kHz is only 240 samples.
    EXPECT_FALSE(detector.analyseRecentAudio(0.005, true, DetectMaterial::SingleNote, DetectBand::Octaves3And4).valid) << "fewer than 512 samples";
}
