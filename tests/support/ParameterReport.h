#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tarvix::test
{

// What a processor tells its host about one of its parameters: value changes and gesture begins
// and ends, counted from whichever thread they come (an AudioProcessorListener, as a wrapper is).
class ParameterReport : public juce::AudioProcessorListener
{
public:
    ParameterReport(juce::AudioProcessor& p, int parameterIndex) : processor(p), watched(parameterIndex)
    {
        processor.addListener(this);
    }
    ~ParameterReport() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        if (index == watched)
            ++changes;
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            ++begins;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            ++ends;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    std::atomic<int> changes{0}, begins{0}, ends{0};

private:
    juce::AudioProcessor& processor;
    int watched;
};

} // namespace tarvix::test
