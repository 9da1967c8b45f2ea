#include "detect/KeyDetectThread.h"

namespace tarvix
{

KeyDetectThread::KeyDetectThread(DetectionJob& jobToRun) : juce::Thread("TarvixKeyDetect"), job(jobToRun)
{
}

KeyDetectThread::~KeyDetectThread()
{
    stopThread(1000);
}

void KeyDetectThread::run()
{
    job.runJob(*this);
}

} // namespace tarvix
