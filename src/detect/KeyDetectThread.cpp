#include "detect/KeyDetectThread.h"

namespace tarvix
{

KeyDetectThread::KeyDetectThread(DetectionJob& jobToRun) : juce::Thread("TarvixKeyDetect"), job(jobToRun)
{
}

KeyDetectThread::~KeyDetectThread()
{
    // The job has stopped the thread already (DetectionJob::stopKeyDetectThread); never kill it.
    stopThread(-1);
}

void KeyDetectThread::run()
{
    job.runJob(*this);
}

} // namespace tarvix
