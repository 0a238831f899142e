/*
 * Scrolls whatever lies under a screen point by faking input through the XTest extension: the
 * pointer is moved there, a wheel button is pressed and released once per notch, and the pointer
 * is put back.
 */
#include "platform/wheelinjection.h"

#include <QGuiApplication>
#include <QScreen>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{

bool hasXTest(Display *display)
{
    // -1 means not asked yet; the first answer is kept for the rest of the process.
    static int known = -1;
    if (known < 0) {
        int event = 0, error = 0, major = 0, minor = 0;
        known = XTestQueryExtension(display, &event, &error, &major, &minor) ? 1 : 0;
    }
    return known == 1;
}

// Root-window pixels of a logical point: Qt keeps a scaled screen's top-left at its native position.
QPoint nativePoint(const QPoint &p)
{
    const QScreen *screen = QGuiApplication::screenAt(p);
    if (!screen) return p;
    const QPoint origin = screen->geometry().topLeft();
    const qreal ratio = screen->devicePixelRatio();
    // With origin (1920, 0) and ratio 2, the logical point (2020, 50) becomes (2120, 100).
    return origin + (p - origin) * ratio;
}

} // namespace

namespace WheelInjection
{

bool isAvailable()
{
    Display *display = QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
    return display && hasXTest(display);
}

bool scroll(const QPoint &globalPos, int notches)
{
    if (!isAvailable() || notches == 0) return false;
    Display *display = QX11Info::display();
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    // Read before the pointer moves; if it fails, there is no position to return to and the
    // pointer stays at the target.
    const bool known = XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY,
                                     &winX, &winY, &mask);
    const QPoint target = nativePoint(globalPos);
    XTestFakeMotionEvent(display, -1, target.x(), target.y(), CurrentTime);
    // Buttons 4 and 5 are the wheel's up and down steps.
    const unsigned button = notches > 0 ? 5 : 4;
    for (int i = 0; i < qAbs(notches); ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    if (known) XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XFlush(display);
    return true;
}

} // namespace WheelInjection
