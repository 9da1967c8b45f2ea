#pragma once

#include <chrono>
#include <cstdint>

namespace tarvix::cli
{

// A one-line progress bar on standard error. It appears only when standard error is a terminal
// and the work has already taken more than a moment, so quick runs and scripts see nothing.
class ProgressBar
{
public:
    explicit ProgressBar(std::int64_t total);
    ~ProgressBar();

    void update(std::int64_t done);
    void finish();

private:
    void draw(double fraction);

    std::int64_t total;
    bool enabled;
    bool shown = false;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastDraw;
};

} // namespace tarvix::cli
