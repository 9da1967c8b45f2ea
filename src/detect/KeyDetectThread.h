#pragma once

#include "engine/TarvixAudioProcessor.h"

// The background thread that runs one key detection job: it listens for the job's length (or until
// Auto finds two agreeing answers, or the user stops it), analyses the captured audio and
// publishes the result through the processor's atomics. Started anew for every job.
class TarvixAudioProcessor::KeyDetectThread : public juce::Thread
{
public:
    explicit KeyDetectThread(TarvixAudioProcessor& owner);
    ~KeyDetectThread() override;

    void run() override;

private:
    TarvixAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE(KeyDetectThread)
};
