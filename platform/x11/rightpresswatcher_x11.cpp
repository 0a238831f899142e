/*
 * Reports right mouse button presses made anywhere on the screen, using raw XInput2 events
 * selected on the root window. start() opens the connection and hooks its socket into Qt's event
 * loop, the notifier's handler drains the queue and emits the signal, and stop() takes both down.
 * The display pointer doubles as the running flag, so it is set after the setup has succeeded.
 */
#include "platform/rightpresswatcher.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

// A private connection keeps the raw-event selection apart from Qt's own XInput use.
struct RightPressWatcher::Private {
    Display *display = nullptr;
    int xiOpcode = 0;
    std::unique_ptr<QSocketNotifier> notifier;
};

RightPressWatcher::RightPressWatcher(QObject *parent) : QObject(parent), d(std::make_unique<Private>()) {}

RightPressWatcher::~RightPressWatcher()
{
    stop();
}

bool RightPressWatcher::start()
{
    if (d->display) return true;
    if (!QX11Info::isPlatformX11()) return false;
    Display *display = XOpenDisplay(QX11Info::display() ? DisplayString(QX11Info::display()) : nullptr);
    if (!display) return false;

    int opcode = 0, firstEvent = 0, firstError = 0;
    int major = 2, minor = 2;
    // XInput2 expects a client to announce the version it speaks before it selects events.
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        return false;
    }

    // Raw events come without any grab, so the press still reaches its window.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    // Nothing here waits for a reply, so the selection has to be pushed out or no events would
    // come.
    XFlush(display);

    d->display = display;
    d->xiOpcode = opcode;
    d->notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] {
        int presses = 0;
        while (d->display && XPending(d->display)) {
            XEvent event;
            XNextEvent(d->display, &event);
            XGenericEventCookie *cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != d->xiOpcode ||
                !XGetEventData(d->display, cookie))
                continue;
            // The detail is the button number: 1 left, 2 middle, 3 right.
            if (cookie->evtype == XI_RawButtonPress && static_cast<XIRawEvent *>(cookie->data)->detail == 3)
                ++presses;
            XFreeEventData(d->display, cookie);
        }
        // Emitted after the queue is drained: a receiver may stop or delete the watcher.
        QPointer<RightPressWatcher> guard(this);
        for (int i = 0; i < presses && guard && guard->isRunning(); ++i)
            emit rightPressed();
    });
    return true;
}

void RightPressWatcher::stop()
{
    if (!d->display) return;
    // The notifier watches the connection's socket, so it goes before the socket is closed.
    d->notifier.reset();
    XCloseDisplay(d->display);
    d->display = nullptr;
}

bool RightPressWatcher::isRunning() const
{
    return d->display != nullptr;
}
