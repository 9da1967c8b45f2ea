#include "dsp/DryDelay.h"

#include "model/NoteMath.h"

#include <algorithm>

namespace tarvix
{
namespace
{
constexpr double longestDelaySeconds = 0.35;
constexpr int headroomSamples = 4096;
constexpr int shortestLine = 2048;
constexpr int smallestBlock = 64;
} // namespace

void DryDelay::prepare(double sampleRate, int maximumBlockSize, int numChannels)
{
    numLines = std::max(numChannels, 1);
    lineLength = std::max(static_cast<int>(roundHalfEven(sampleRate * longestDelaySeconds)) + headroomSamples,
                          shortestLine);
    lines.assign(static_cast<size_t>(numLines), std::vector<float>(static_cast<size_t>(lineLength), 0.0f));
    writePos = 0;
    output.setSize(numLines, std::max(maximumBlockSize, smallestBlock));
    output.clear();
}

void DryDelay::reset() noexcept
{
    for (auto& line : lines)
        std::fill(line.begin(), line.end(), 0.0f);
    writePos = 0;
    output.clear();
}

void DryDelay::process(const juce::AudioBuffer<float>& input, int delaySamples)
{
    const int n = input.getNumSamples();
    int k = std::min({input.getNumChannels(), numLines, output.getNumChannels()});
    if (n < 1 || k < 1 || lineLength < 2 || lines.empty())
        return;

    // Only a block longer than prepared (or more channels) grows the output on the audio thread.
    if (n > output.getNumSamples() || k > output.getNumChannels())
        output.setSize(std::max(k, output.getNumChannels()), std::max(n, output.getNumSamples()), false, false,
                       true);
    k = std::min(k, static_cast<int>(lines.size()));

    const int d = std::clamp(delaySamples, 0, lineLength - 2);
    const int length = lineLength;
    const int start = writePos;
    for (int j = 0; j < k; ++j)
    {
        float* line = lines[static_cast<size_t>(j)].data();
        const float* in = input.getReadPointer(j);
        float* dry = output.getWritePointer(j);
        if (n <= length - d)
        {
            // Write the block into the line, then read it back d samples earlier: the read range
            // cannot reach positions this block has yet to write, so two block copies (each
            // split at the wrap) give exactly what a sample-by-sample loop would.
            const int first = std::min(n, length - start);
            std::copy(in, in + first, line + start);
            std::copy(in + first, in + n, line);
            const int readStart = start - d < 0 ? start - d + length : start - d;
            const int firstRead = std::min(n, length - readStart);
            std::copy(line + readStart, line + readStart + firstRead, dry);
            std::copy(line, line + (n - firstRead), dry + firstRead);
            continue;
        }
        int w = start;
        for (int i = 0; i < n; ++i)
        {
            line[w] = in[i];
            dry[i] = line[(4 * length - d + w) % length];
            w = (w + 1) % length;
        }
    }
    writePos = (start + n) % length;
}

} // namespace tarvix
