// Counts what a window draws: the X server's damage reports for it, one per drawing request. An app
// that draws nothing while nothing changes gets none. Kept apart from the JUCE code: X11's headers
// define names (None, Status, ...) that JUCE uses.
#include "RepaintWatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <sys/select.h>

int countRepaints(unsigned long window, double seconds, std::FILE* log)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "cannot open the display\n");
        return -1;
    }
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase))
    {
        std::fprintf(stderr, "the display has no DAMAGE extension\n");
        XCloseDisplay(display);
        return -1;
    }
    // Raw rectangles: every drawing request is reported, not only the first one into clean space.
    const Damage damage = XDamageCreate(display, static_cast<Window>(window), XDamageReportRawRectangles);
    // A new damage object starts with the whole window damaged and says so at once: that report is
    // in by the time the round trip returns, and is no drawing.
    XSync(display, False);
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
    }

    int count = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const int fd = ConnectionNumber(display);
    for (;;)
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == eventBase + XDamageNotify)
            {
                const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
                ++count;
                if (log != nullptr)
                    std::fprintf(log, "damage %d,%d %dx%d\n", notify.area.x, notify.area.y, notify.area.width,
                                 notify.area.height);
            }
        }
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            break;
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        timeval timeout{static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000)};
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        select(fd + 1, &readable, nullptr, nullptr, &timeout);
    }
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    return count;
}
