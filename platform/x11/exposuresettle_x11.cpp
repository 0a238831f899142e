#include "platform/x11/exposuresettle_x11.h"
#include "platform/x11/xcbreply.h"

#include <QX11Info>

#include <X11/extensions/Xdamage.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// An application draws an exposed area within a turn or two of its event loop; one that keeps
// drawing (a clock, a video) is not waited for past the cap.
constexpr int kQuietMs = 12;
// Nothing drawn at all, not even the server's background fill: a window without a background whose
// program does not answer its exposes.
constexpr int kFirstDrawMs = 40;
constexpr int kCapMs = 150;
// On a busy machine every program wakes late, the one drawing under us too: the waits are stretched
// by how busy the processors are and by how late this thread itself was woken, up to this in all.
constexpr int kBusyCapMs = 1000;

// How much longer than on an idle machine the others may take to draw: from the kernel's share of
// the last ten seconds in which runnable tasks waited for a processor (1 when it cannot tell).
double busyStretch()
{
    std::FILE *f = std::fopen("/proc/pressure/cpu", "r");
    if (!f) return 1.0;
    double waiting = 0.0;
    const int read = std::fscanf(f, "some avg10=%lf", &waiting);
    std::fclose(f);
    return read == 1 ? 1.0 + qBound(0.0, waiting, 100.0) / 25.0 : 1.0;
}

QRect outerRect(const xcb_get_geometry_reply_t &g)
{
    return QRect(g.x, g.y, g.width + 2 * g.border_width, g.height + 2 * g.border_width);
}

// `ours`'s place on the root when a viewable window under it (below it among the root's children)
// overlaps it; an empty rectangle otherwise.
QRect placeOverAWindow(xcb_connection_t *c, xcb_window_t root, xcb_window_t ours)
{
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), &error));
    std::free(error);
    if (!tree) return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // Bottom to top: the windows before ours in the list are under it.
    const int own = int(std::find(children, children + count, ours) - children);
    if (own == count) return {};
    // Every question is asked before any answer is read: two round trips in all.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (int i = 0; i <= own; ++i) {
        attributes.push_back(xcb_get_window_attributes(c, children[i]));
        geometries.push_back(xcb_get_geometry(c, children[i]));
    }
    std::vector<QRect> viewable;
    QRect place;
    for (int i = 0; i <= own; ++i) {
        // A window closed meanwhile answers with an error, taken here rather than left for Qt.
        xcb_generic_error_t *attributesError = nullptr, *geometryError = nullptr;
        XcbReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, attributes[size_t(i)], &attributesError));
        XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometries[size_t(i)], &geometryError));
        std::free(attributesError);
        std::free(geometryError);
        if (!a || !g) continue;
        if (i == own)
            place = outerRect(*g);
        else if (a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            viewable.push_back(outerRect(*g));
    }
    for (const QRect &r : viewable)
        if (r.intersects(place)) return place;
    return {};
}
} // namespace

ExposureSettle::ExposureSettle(_XDisplay *display, unsigned long ours)
{
    xcb_connection_t *c = QX11Info::connection();
    if (!display || !c || QX11Info::isCompositingManagerRunning()) return;
    area = placeOverAWindow(c, xcb_window_t(DefaultRootWindow(display)), xcb_window_t(ours));
    if (area.isEmpty()) return;
    watch = XOpenDisplay(DisplayString(display));
    if (!watch) return;
    int error = 0;
    if (!XDamageQueryExtension(watch, &damageEvent, &error)) {
        XCloseDisplay(watch);
        watch = nullptr;
        return;
    }
    // On the root, damage reports what is drawn in any window on the screen.
    damage = XDamageCreate(watch, DefaultRootWindow(watch), XDamageReportRawRectangles);
    XSync(watch, False);
}

ExposureSettle::~ExposureSettle()
{
    if (!watch) return;
    XDamageDestroy(watch, damage);
    XCloseDisplay(watch);
}

void ExposureSettle::wait()
{
    if (!watch) return;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    bool drawn = false;
    int late = 0; // the most a wait here overran what it asked for
    const double stretch = busyStretch();
    const int quietMs = int(kQuietMs * stretch), firstDrawMs = int(kFirstDrawMs * stretch);
    const int capMs = qMin(int(kCapMs * stretch), kBusyCapMs);
    for (;;) {
        while (XEventsQueued(watch, QueuedAfterReading) > 0) {
            XEvent event;
            XNextEvent(watch, &event);
            if (event.type != damageEvent + XDamageNotify) continue;
            const auto *notify = reinterpret_cast<const XDamageNotifyEvent *>(&event);
            if (QRect(notify->area.x, notify->area.y, notify->area.width, notify->area.height).intersects(area)) {
                last = Clock::now();
                drawn = true;
            }
        }
        const Clock::time_point now = Clock::now();
        const auto since = [now](Clock::time_point t) {
            return int(std::chrono::duration_cast<std::chrono::milliseconds>(now - t).count());
        };
        const int quietLeft = (drawn ? quietMs : firstDrawMs) + 2 * late - since(last);
        const int capLeft = qMin(capMs + 4 * late, kBusyCapMs) - since(start);
        if (quietLeft <= 0 || capLeft <= 0) return;
        const int asked = qMin(quietLeft, capLeft);
        pollfd fd{ConnectionNumber(watch), POLLIN, 0};
        if (poll(&fd, 1, asked) == 0) {
            const int slept = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - now).count());
            late = qMax(late, slept - asked);
        }
    }
}
