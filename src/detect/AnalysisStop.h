#pragma once

#include <atomic>
#include <functional>

namespace tarvix
{

// A request to end a running analysis early. The estimators poll it between frames, so the thread
// running one can be told to finish within one frame's work instead of after minutes of audio; an
// analysis that stops early finds nothing.
class AnalysisStop
{
public:
    void request() noexcept { requested.store(true); }
    void clear() noexcept { requested.store(false); }

    // The estimators' poll between frames.
    bool isRequested() const noexcept
    {
        if (pollHook)
            pollHook();
        return requested.load(std::memory_order_relaxed);
    }

    // Whether a stop was requested, without counting as a poll.
    bool wasRequested() const noexcept { return requested.load(); }

    // When set, runs on the analysing thread at every poll, so a test can act at a known point in
    // the middle of an analysis. Set and cleared only while no analysis runs.
    std::function<void()> pollHook;

private:
    std::atomic<bool> requested{false};
};

// An estimator without a stop request (a test, a benchmark) always runs to the end.
inline bool stopRequested(const AnalysisStop* stop) noexcept
{
    return stop != nullptr && stop->isRequested();
}

} // namespace tarvix
