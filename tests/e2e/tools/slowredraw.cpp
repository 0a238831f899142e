// A window that, like many programs, keeps no copy of itself and takes its time to draw again what
// is uncovered: on each expose it waits DELAY_MS, then draws its pattern (black bars on white).
//   slowredraw X Y W H DELAY_MS     (prints "drawn" after its first picture)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: slowredraw X Y W H DELAY_MS\n");
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const unsigned w = unsigned(std::atoi(argv[3])), h = unsigned(std::atoi(argv[4]));
    const int delayMs = std::atoi(argv[5]);
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(d, screen);
    attributes.event_mask = ExposureMask;
    const Window window = XCreateWindow(d, RootWindow(d, screen), x, y, w, h, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(d, window, "slowredraw");
    // Where asked: the window manager keeps a position the user gave.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(d, window, &hints);
    XMapWindow(d, window);
    const GC gc = XCreateGC(d, window, 0, nullptr);
    XSetForeground(d, gc, BlackPixel(d, screen));
    bool first = true;
    for (;;) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != Expose) continue;
        // One picture for a burst of exposes, drawn whole.
        while (XCheckTypedWindowEvent(d, window, Expose, &event)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        for (unsigned row = 0; row < h; row += 8)
            for (unsigned col = (row / 8) % 2 * 6; col < w; col += 12)
                XFillRectangle(d, window, gc, int(col), int(row), 6, 4);
        XFlush(d);
        if (first) {
            std::printf("drawn\n");
            std::fflush(stdout);
            first = false;
        }
    }
}
