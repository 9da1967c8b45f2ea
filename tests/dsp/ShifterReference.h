/*
 * Runs a frequency shifter one sample at a time. For each sample it glides the shift toward its
 * target, glides the high-pass cutoff from that shift, and redesigns the two cascaded high-pass
 * biquads once the cutoff has moved. It then passes each channel through the biquads and the
 * twelve complex one-pole sections, and mixes the complex sum with one oscillator shared by all
 * channels. The constructor must run first: it sets the section coefficients, sizes the
 * per-channel state and designs the resting 5 Hz high-pass.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

// A deliberately plain, one-sample-at-a-time frequency shifter (high-pass, 12 complex one-pole
// sections, oscillator) written out independently of the engine's vectorised code. Tests compare
// the engine against it: both must give the same output up to float rounding.
namespace tarvix::test
{

class ShifterReference
{
public:
    ShifterReference(double sampleRate, int numChannels) : sr(sampleRate), channels(numChannels)
    {
        static constexpr float table[12][4] = {
            {-0.00022435209f, 0.0054349904f, -0.0049533597f, 0.009257988f},
            {0.010750056f, -0.017389068f, -0.01785949f, 0.027349373f},
            {-0.045679588f, 0.022916693f, -0.04137144f, 0.07447569f},
            {0.112825006f, 0.0027841367f, -0.088214844f, 0.17834967f},
            {-0.20806758f, -0.10462896f, -0.17922966f, 0.3960134f},
            {0.28717837f, 0.3361924f, -0.3382618f, 0.82922953f},
            {-0.2546753f, -0.6830339f, -0.5576887f, 1.6129854f},
            {0.048108183f, 0.95406157f, -0.7351577f, 2.799874f},
            {0.22786136f, -0.89127356f, -0.7190574f, 4.163962f},
            {-0.36541185f, 0.5250883f, -0.517871f, 5.2972484f},
            {0.28072906f, -0.1551312f, -0.28019747f, 5.995986f},
            {-0.09350618f, 0.0051224586f, -0.085275136f, 6.304849f},
        };
        const float gain = 2.0f;
        // The section scale s is 20000 / sampleRate, capped at 0.46. It is 0.4167 at 48 kHz and
        // 0.4535 at 44.1 kHz; at 22.05 kHz the cap applies, since the ratio would be 0.907.
        const float s = std::min(20000.0f / static_cast<float>(sr), 0.46f);
        direct = gain * 0.0005241144f * s;
        for (int k = 0; k < 12; ++k)
        {
            residue[k] = {s * gain * table[k][0], s * gain * table[k][1]};
            // Columns 0 and 1 of the table become each section's complex residue, column 2 the log
            // of its pole radius and column 3 its pole angle, all scaled by s.
            pole[k] = std::polar(std::exp(s * table[k][2]), s * table[k][3]);
        }
        state.assign(static_cast<size_t>(channels * 12), {});
        hp.assign(static_cast<size_t>(channels * 4), 0.0f);
        // These are one-pole glide coefficients with 20 ms and 45 ms time constants; at 48 kHz the
        // shift one is 1 - exp(-1/960), about 0.00104 per sample.
        shiftCoeff = 1.0 - std::exp(-1.0 / (sr * 0.02));
        cutoffCoeff = 1.0 - std::exp(-1.0 / (sr * 0.045));
        design(5.0);
    }

    void setTargetShiftHz(float hz) { target = hz; }
    void jumpToTarget() { shift = target; }

    // Processes one block in place: data[channel][sample].
    void process(std::vector<std::vector<float>>& data, int offset, int numSamples)
    {
        constexpr double twoPi = 6.283185307179586476925286766559;
        for (int i = offset; i < offset + numSamples; ++i)
        {
            shift += (target - shift) * shiftCoeff;
            double cutoffTarget = 5.0;
            // The high-pass leaves 5 Hz only for a downward shift of at least 5 Hz, and then
            // follows the shift's size up to 0.45 x sampleRate; for example, -3000 Hz at 48 kHz
            // targets 3000 Hz.
            if (shift < -1.0 && -shift >= 5.0)
                cutoffTarget = std::min(0.45 * sr, -shift);
            cutoff += (cutoffTarget - cutoff) * cutoffCoeff;
            // A redesign happens only once the glided cutoff is more than 0.25 Hz from the last
            // design, so a steady cutoff keeps its coefficients.
            if (std::abs(cutoff - applied) > 0.25)
                design(cutoff);
            const auto c = static_cast<float>(std::cos(phase));
            const auto sn = static_cast<float>(std::sin(phase));
            for (int j = 0; j < channels; ++j)
            {
                float* h = hp.data() + 4 * j;
                const float x = data[static_cast<size_t>(j)][static_cast<size_t>(i)];
                // The same coefficients run twice in transposed direct form, with h[0..1] for the
                // first biquad and h[2..3] for the second, which gives a fourth-order high-pass
                // per channel.
                const float v = b0 * x + h[0];
                h[0] = b1 * x - a1 * v + h[1];
                h[1] = b2 * x - a2 * v;
                const float y = b0 * v + h[2];
                h[2] = b1 * v - a1 * y + h[3];
                h[3] = b2 * v - a2 * y;
                std::complex<float> sum{};
                for (int k = 0; k < 12; ++k)
                {
                    auto& st = state[static_cast<size_t>(j * 12 + k)];
                    st = pole[k] * st + residue[k] * y;
                    sum += st;
                }
                // The output is the real part of (re + i*imag) times (cos + i*sin) of the
                // oscillator phase.
                const float re = direct * y + sum.real();
                data[static_cast<size_t>(j)][static_cast<size_t>(i)] = re * c - sum.imag() * sn;
            }
            phase += shift * twoPi / sr;
        }
        // The phase is wrapped into [0, 2*pi) once per block, including after negative shifts.
        phase = std::fmod(phase, twoPi);
        if (phase < 0.0)
            phase += twoPi;
    }

private:
    void design(double hz)
    {
        applied = hz;
        const double fc = hz < 5.0 ? 5.0 : std::min(hz, 0.45 * sr);
        const double w = 6.283185307179586476925286766559 * fc / sr;
        const double alpha = std::sin(w) / std::sqrt(2.0);
        const double a0 = 1.0 + alpha;
        b0 = static_cast<float>((1.0 + std::cos(w)) / 2.0 / a0);
        b2 = b0;
        b1 = static_cast<float>(-(1.0 + std::cos(w)) / a0);
        a1 = static_cast<float>(-2.0 * std::cos(w) / a0);
        a2 = static_cast<float>((1.0 - alpha) / a0);
    }

    double sr;
    int channels;
    float direct = 0.0f;
    std::complex<float> residue[12], pole[12];
    std::vector<std::complex<float>> state;
    std::vector<float> hp;
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double shiftCoeff = 0.0, cutoffCoeff = 0.0;
    double shift = 0.0, cutoff = 5.0, applied = -1.0, phase = 0.0;
    float target = 0.0f;
};

} // namespace tarvix::test
