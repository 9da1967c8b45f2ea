#pragma once

#include "detect/DetectionJob.h"

#include <juce_core/juce_core.h>

namespace tarvix
{

// The background thread that runs one detection job at a time; started anew for every job.
class KeyDetectThread : public juce::Thread, private DetectionJob::Runner
{
public:
    explicit KeyDetectThread(DetectionJob& jobToRun);
    ~KeyDetectThread() override;

    void run() override;

private:
    bool shouldExit() const override { return threadShouldExit(); }
    void waitMs(int ms) override { wait(ms); }

    DetectionJob& job;

    JUCE_DECLARE_NON_COPYABLE(KeyDetectThread)
};

} // namespace tarvix
