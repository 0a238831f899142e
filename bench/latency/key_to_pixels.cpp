// An X client that presses the capture hotkey through XTest and watches a patch of the screen
// until its pixels change: the time from the key to the overlay's first pixels, as a user sees
// it. Between runs it presses Escape and waits for the patch to come back.
//   key_to_pixels RUNS [X Y]   (the patch is 8x8 at X,Y; the screen's centre by default)
// POLL_US (default 200) is the pause between two looks at the patch. Looking without a pause keeps
// one of two cores and a share of the server busy with the probe, which competes with what it
// measures; POLL_US=0 does that. Each run also prints when its key went, on the monotonic clock,
// to line runs up with traces.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

std::vector<unsigned long> patch(Display *d, Window root, int x, int y)
{
    std::vector<unsigned long> out;
    XImage *image = XGetImage(d, root, x, y, 8, 8, AllPlanes, ZPixmap);
    if (!image) return out;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            out.push_back(XGetPixel(image, i, j));
    XDestroyImage(image);
    return out;
}

void tap(Display *d, KeySym modifier, KeySym key)
{
    const KeyCode m = modifier ? XKeysymToKeycode(d, modifier) : 0;
    const KeyCode k = XKeysymToKeycode(d, key);
    if (m) XTestFakeKeyEvent(d, m, True, CurrentTime);
    XTestFakeKeyEvent(d, k, True, CurrentTime);
    XTestFakeKeyEvent(d, k, False, CurrentTime);
    if (m) XTestFakeKeyEvent(d, m, False, CurrentTime);
    XFlush(d);
}

int pollPauseUs()
{
    const char *value = std::getenv("POLL_US");
    return value ? std::max(0, std::atoi(value)) : 200;
}

// Polls until pred(patch) or the timeout; the time of the first poll that saw it, in ms.
template <typename Pred>
double waitFor(Display *d, Window root, int x, int y, Clock::time_point from, double timeoutMs, Pred pred)
{
    static const int pauseUs = pollPauseUs();
    for (;;) {
        const auto now = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - from).count();
        if (ms > timeoutMs) return -1;
        if (pred(patch(d, root, x, y)))
            return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
        if (pauseUs) std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
    }
}
} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(d);
    const int x = argc > 3 ? std::atoi(argv[2]) : DisplayWidth(d, DefaultScreen(d)) / 2;
    const int y = argc > 3 ? std::atoi(argv[3]) : DisplayHeight(d, DefaultScreen(d)) / 2;
    const std::vector<unsigned long> idle = patch(d, root, x, y);
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        tap(d, XK_Alt_L, XK_x);
        const double ms = waitFor(d, root, x, y, start, 5000,
                                  [&](const std::vector<unsigned long> &p) { return p != idle; });
        if (ms < 0) {
            std::fprintf(stderr, "run %d: the screen did not change\n", r + 1);
            return 1;
        }
        times.push_back(ms);
        std::printf("run %d: %.1f ms (key at %.3f ms)\n", r + 1, ms,
                    std::chrono::duration<double, std::milli>(start.time_since_epoch()).count());
        std::fflush(stdout);
        // Let the overlay finish its start before ending it, then wait for the desktop to be back
        // and the launcher to settle.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tap(d, 0, XK_Escape);
        if (waitFor(d, root, x, y, Clock::now(), 5000,
                    [&](const std::vector<unsigned long> &p) { return p == idle; }) < 0) {
            std::fprintf(stderr, "run %d: the overlay stayed\n", r + 1);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.size() % 2 ? sorted[sorted.size() / 2]
                                            : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
    std::printf("key to pixels over %d runs: median %.1f ms, min %.1f, max %.1f\n", runs, median,
                sorted.front(), sorted.back());
    XCloseDisplay(d);
    return 0;
}
