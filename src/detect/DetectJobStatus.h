#pragma once

namespace tarvix
{

// What the detection job is doing, read once from its hand-over flags: what the Detect button
// and the progress bar show.
struct DetectJobStatus
{
    bool listening = false;
    bool running = false;
    bool resultReady = false;
    float progress = 0.0f; // of the running job, 0..1

    bool busy() const noexcept { return running || resultReady; }
};

} // namespace tarvix
