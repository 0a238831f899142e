#include "platform/session.h"
#include "platform/wayland/waylandplatform.h"
#include "platform/windowhelpers.h"
#include "platform/x11/exposuresettle_x11.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace
{

// An empty input shape: the server then gives every click to the window below.
// Qt sets one for Qt::WindowTransparentForInput, but loses it when a flag change
// makes it recreate the X window, so it is set again here on the live window.
void applyEmptyInputShape(QWidget *window)
{
    Display *display = QX11Info::display();
    if (!QX11Info::isPlatformX11() || !display || !window->windowHandle()) return;
    XShapeCombineRectangles(display, Window(window->windowHandle()->winId()), ShapeInput, 0, 0, nullptr, 0,
                            ShapeSet, YXBanded);
    XFlush(display);
}

// Changing window flags hides a shown widget; bring it back as it was.
// The outermost window above `id` below the root: the window manager's frame when there is one.
Window outermostWindow(Display *display, Window id)
{
    Window top = id;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, top, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (!parent || parent == root) break;
        top = parent;
    }
    return top;
}

// Polls `id` until it is viewable (or no longer, when `viewable` is false) or `timeoutMs` has
// passed; true when that state was reached.
bool waitForMapState(Display *display, Window id, bool viewable, int timeoutMs)
{
    XSync(display, False);
    QElapsedTimer clock;
    clock.start();
    XWindowAttributes attributes;
    while (XGetWindowAttributes(display, id, &attributes)) {
        if ((attributes.map_state == IsViewable) == viewable) return true;
        if (clock.elapsed() >= timeoutMs) return false;
        QThread::usleep(500);
    }
    // A window that is gone is not viewable.
    return !viewable;
}

// This thread waits below for the uncovered area to be drawn again; our own windows there cannot
// answer their expose meanwhile, so they draw that part now.
void repaintOwnWindowsUnder(const QWidget *gone, const QRect &area)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w == gone || !w->isVisible()) continue;
        const QRect client = w->geometry();
        const QRect part = client.intersected(area);
        if (!part.isEmpty()) w->repaint(part.translated(-client.topLeft()));
    }
}

// True once the window manager has let go of `id` after its unmap: back on the root and its
// WM_STATE removed or Withdrawn.
bool withdrawn(Display *display, Window id, Atom wmState)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, id, &root, &parent, &children, &count)) return true; // gone
    if (children) XFree(children);
    if (parent != root) return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, id, wmState, 0, 2, False, wmState, &type, &format, &items, &after, &data) !=
        Success)
        return true;
    const bool withdrawnState = !data || items < 1 || format != 32 || reinterpret_cast<long *>(data)[0] == 0;
    if (data) XFree(data);
    return withdrawnState;
}

// A client that maps a window again after withdrawing it must first wait for the window manager
// to finish the withdrawal. Mapped earlier, unmanaged, the window may stay inside the frame the
// window manager then takes down, and is never seen.
void waitForWithdrawal(Display *display, Window id, int timeoutMs)
{
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    XSync(display, False);
    QElapsedTimer clock;
    clock.start();
    while (!withdrawn(display, id, wmState) && clock.elapsed() < timeoutMs)
        QThread::usleep(500);
}

Window nativeId(QWidget *window)
{
    return window->windowHandle() ? Window(window->windowHandle()->winId()) : 0;
}

void setFlagsKeepingVisibility(QWidget *window, Qt::WindowFlags flags)
{
    if ((window->windowFlags() & flags) == flags) return;
    const bool visible = window->isVisible();
    Display *display = QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
    // Framed by a window manager: hiding it starts a withdrawal.
    const Window before = visible && display && window->testAttribute(Qt::WA_WState_Created) ? nativeId(window) : 0;
    const bool framed = before && outermostWindow(display, before) != before;
    window->setWindowFlags(window->windowFlags() | flags);
    if (framed && nativeId(window) == before) waitForWithdrawal(display, before, 2000);
    if (visible) window->show();
    if (window->windowFlags().testFlag(Qt::WindowTransparentForInput)) applyEmptyInputShape(window);
}

} // namespace

namespace WindowHelpers
{

void setTopmost(QWidget *window)
{
    if (!window) return;
    // Qt turns the hint into _NET_WM_STATE_ABOVE for the window manager.
    setFlagsKeepingVisibility(window, Qt::WindowStaysOnTopHint);
    window->raise();
}

void makeUnmanaged(QWidget *window)
{
    if (!window) return;
    if (Session::isWayland()) {
        WaylandPlatform::makeUnmanaged(window);
        return;
    }
    // Override-redirect: the window manager never sees the window. Qt then activates it with
    // XSetInputFocus instead of asking the window manager.
    setFlagsKeepingVisibility(window, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
}

void stackBelow(QWidget *window, QWidget *above, int timeoutMs)
{
    if (!window || !above || !window->windowHandle() || !above->windowHandle()) return;
    Display *display = QX11Info::display();
    if (!QX11Info::isPlatformX11() || !display) return;
    const Window client = Window(above->windowHandle()->winId());
    // With a window manager the dialog becomes viewable only inside its mapped frame.
    waitForMapState(display, client, true, timeoutMs);
    const Window top = outermostWindow(display, client);
    XWindowChanges changes;
    changes.sibling = top;
    changes.stack_mode = Below;
    XConfigureWindow(display, Window(window->windowHandle()->winId()), CWSibling | CWStackMode, &changes);
    XFlush(display);
}

void takeFocus(QWidget *window, int timeoutMs)
{
    if (!window || !window->isVisible()) return;
    Display *display = QX11Info::display();
    if (!QX11Info::isPlatformX11() || !display || !window->windowHandle()) {
        window->activateWindow();
        return;
    }
    const Window id = Window(window->windowHandle()->winId());
    if (!waitForMapState(display, id, true, timeoutMs)) return;
    XSetInputFocus(display, id, RevertToParent, CurrentTime);
    XFlush(display);
}

void makeInputTransparent(QWidget *window)
{
    if (!window) return;
    // A reparenting window manager would put a frame with a normal input shape
    // around the window and catch the clicks itself, so the window goes unmanaged.
    setFlagsKeepingVisibility(window, Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint);
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    window->winId(); // the shape needs the native window
    applyEmptyInputShape(window);
}

void hideAndWait(QWidget *window, int timeoutMs)
{
    if (!window || !window->isVisible()) return;
    if (Session::isWayland()) {
        WaylandPlatform::hideAndWait(window);
        return;
    }
    Display *display = QX11Info::display();
    if (!QX11Info::isPlatformX11() || !display || !window->windowHandle()) {
        window->hide();
        return;
    }
    const Window top = outermostWindow(display, Window(window->windowHandle()->winId()));
    ExposureSettle settle(display, top);
    const QRect area = window->frameGeometry();
    window->hide();
    // The frame goes only when the window manager has seen the unmap; wait for that, not longer.
    waitForMapState(display, top, false, timeoutMs);
    repaintOwnWindowsUnder(window, area);
    // Then for the windows under it to draw what it uncovered.
    settle.wait();
}

bool excludeFromCapture(QWidget *)
{
    return false; // X11 has no way to hide a window from other clients' grabs
}

bool hasTranslucentWindows()
{
    // Without a compositing manager the server ignores alpha and shows black.
    return !QX11Info::isPlatformX11() || QX11Info::isCompositingManagerRunning();
}

} // namespace WindowHelpers
