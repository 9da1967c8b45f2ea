/*
 * Draws a progress bar on stderr with carriage returns, only when stderr is a terminal. Nothing
 * appears until 1.5 s have passed, and redraws come at most every 100 ms. finish() draws 100% and
 * ends the line; the destructor ends the line only if the bar is still shown.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace tarvix::cli
{
namespace
{
constexpr auto showAfter = std::chrono::milliseconds(1500);
constexpr auto redrawEvery = std::chrono::milliseconds(100);
constexpr int barWidth = 40;
} // namespace

// A total of at least 1 keeps the fraction's division away from zero when the work is empty.
ProgressBar::ProgressBar(std::int64_t totalWork)
    : total(std::max<std::int64_t>(totalWork, 1)), enabled(isatty(STDERR_FILENO) != 0),
      start(std::chrono::steady_clock::now()), lastDraw(start)
{
}

ProgressBar::~ProgressBar()
{
    // Leaves the terminal on a fresh line also when the work ended with an error.
    if (shown)
        std::fputc('\n', stderr);
}

void ProgressBar::update(std::int64_t done)
{
    if (!enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Before the first draw, only the 1.5 s delay applies; after it, the 100 ms throttle also
    // applies.
    if (now - start < showAfter || (shown && now - lastDraw < redrawEvery))
        return;
    lastDraw = now;
    draw(static_cast<double>(done) / static_cast<double>(total));
}

void ProgressBar::finish()
{
    if (!shown)
        return;
    draw(1.0);
    std::fputc('\n', stderr);
    // Clearing `shown` stops the destructor from printing a second newline.
    shown = false;
}

void ProgressBar::draw(double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Example: fraction 0.375 gives 15 '#' and 25 '-' in a 40-wide bar, shown as 37%.
    const int filled = static_cast<int>(fraction * barWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(barWidth - filled), '-');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(fraction * 100.0));
    std::fflush(stderr);
    shown = true;
}

} // namespace tarvix::cli
