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
    bool isRequested() const noexcept
    {
        if (onCheck)
            onCheck();
        return requested.load(std::memory_order_relaxed);
    }

    // Runs on the analysing thread at every check, before the request is read: a test counts the
    // frames an analysis runs, and where they are, with it. Set only while no analysis runs.
    std::function<void()> onCheck;

private:
    std::atomic<bool> requested{false};
};

// An estimator without a stop request (a test, a benchmark) always runs to the end.
inline bool stopRequested(const AnalysisStop* stop) noexcept
{
    return stop != nullptr && stop->isRequested();
}

} // namespace tarvix
