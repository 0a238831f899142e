#include "platform/windowlist.h"
#include "platform/x11/xcbreply.h"

#include <QGuiApplication>
#include <QSet>
#include <QWindow>
#include <QX11Info>

#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

namespace
{

struct Atoms {
    xcb_atom_t stacking, state, hidden, frameExtents, gtkFrameExtents, pid;
};

// Interned once per connection, all in one round trip; a name no client has used yet is
// created, so it is never looked up again.
const Atoms &atomsFor(xcb_connection_t *c)
{
    static xcb_connection_t *owner = nullptr;
    static Atoms atoms{};
    if (owner == c) return atoms;
    const char *names[] = {"_NET_CLIENT_LIST_STACKING", "_NET_WM_STATE",      "_NET_WM_STATE_HIDDEN",
                           "_NET_FRAME_EXTENTS",        "_GTK_FRAME_EXTENTS", "_NET_WM_PID"};
    xcb_intern_atom_cookie_t cookies[6];
    for (int i = 0; i < 6; ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(strlen(names[i])), names[i]);
    xcb_atom_t values[6];
    bool complete = true;
    for (int i = 0; i < 6; ++i) {
        xcb_generic_error_t *error = nullptr;
        XcbReply<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(c, cookies[i], &error)};
        std::free(error);
        values[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        complete = complete && r;
    }
    atoms = {values[0], values[1], values[2], values[3], values[4], values[5]};
    if (complete) owner = c; // else asked again next time
    return atoms;
}

xcb_get_property_cookie_t askProperty32(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name,
                                        xcb_atom_t type)
{
    return xcb_get_property(c, 0, window, name, type, 0, 4096);
}

// The 32-bit items of a property (windows, atoms, cardinals); empty when it is absent or the
// window is gone. Errors come back in the reply, so a window closed meanwhile costs nothing.
QVector<uint32_t> property32(xcb_connection_t *c, xcb_get_property_cookie_t cookie, xcb_atom_t type)
{
    QVector<uint32_t> values;
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_get_property_reply_t> r{xcb_get_property_reply(c, cookie, &error)};
    std::free(error);
    if (!r || r->format != 32 || r->type != type) return values;
    const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
    const int count = xcb_get_property_value_length(r.get()) / 4;
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

// Everything asked about one window, sent before any answer is read: the server answers the
// whole list in about one round trip instead of seven per window.
struct WindowQuestions {
    xcb_get_property_cookie_t pid, state, gtkFrameExtents, frameExtents;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
};

WindowQuestions ask(xcb_connection_t *c, xcb_window_t root, xcb_window_t window, const Atoms &atoms)
{
    WindowQuestions q;
    q.pid = askProperty32(c, window, atoms.pid, XCB_ATOM_CARDINAL);
    q.state = askProperty32(c, window, atoms.state, XCB_ATOM_ATOM);
    q.gtkFrameExtents = askProperty32(c, window, atoms.gtkFrameExtents, XCB_ATOM_CARDINAL);
    q.frameExtents = askProperty32(c, window, atoms.frameExtents, XCB_ATOM_CARDINAL);
    q.attributes = xcb_get_window_attributes(c, window);
    q.geometry = xcb_get_geometry(c, window);
    q.origin = xcb_translate_coordinates(c, window, root, 0, 0);
    return q;
}

// Client rectangle in root coordinates; null when the window is gone or not viewable.
QRect viewableClientRect(xcb_connection_t *c, const WindowQuestions &q, bool skipOverrideRedirect)
{
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, q.attributes, &error)};
    std::free(error);
    error = nullptr;
    XcbReply<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, q.geometry, &error)};
    std::free(error);
    error = nullptr;
    XcbReply<xcb_translate_coordinates_reply_t> origin{xcb_translate_coordinates_reply(c, q.origin, &error)};
    std::free(error);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
        return QRect();
    if (skipOverrideRedirect && attributes->override_redirect) return QRect();
    if (!geometry || !origin) return QRect();
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

} // namespace

namespace WindowList
{

QVector<TopLevelWindow> visibleWindows()
{
    QVector<TopLevelWindow> result;
    if (!QX11Info::isPlatformX11()) return result;
    xcb_connection_t *c = QX11Info::connection();
    if (!c) return result;
    const xcb_window_t root = xcb_window_t(QX11Info::appRootWindow());

    const Atoms &atoms = atomsFor(c);

    QSet<xcb_window_t> own;
    for (QWindow *w : QGuiApplication::allWindows())
        if (w->handle()) own.insert(xcb_window_t(w->winId()));
    const uint32_t ownPid = uint32_t(getpid());

    // Bottom to top. With a window manager its stacking list names the clients; without one
    // the root's children are the top-level windows themselves.
    QVector<uint32_t> stack =
        property32(c, askProperty32(c, root, atoms.stacking, XCB_ATOM_WINDOW), XCB_ATOM_WINDOW);
    const bool managed = !stack.isEmpty();
    if (!managed) {
        xcb_generic_error_t *error = nullptr;
        XcbReply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, root), &error)};
        std::free(error);
        if (!tree) return result;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            stack.append(children[i]);
    }

    QVector<WindowQuestions> questions;
    for (int i = stack.size() - 1; i >= 0; --i)
        if (!own.contains(stack.at(i))) questions.append(ask(c, root, stack.at(i), atoms));

    // Every reply is read, in order, even for a window left out: xcb keeps unread ones.
    for (const WindowQuestions &q : qAsConst(questions)) {
        const QVector<uint32_t> pid = property32(c, q.pid, XCB_ATOM_CARDINAL);
        const QVector<uint32_t> state = property32(c, q.state, XCB_ATOM_ATOM);
        const QVector<uint32_t> shadow = property32(c, q.gtkFrameExtents, XCB_ATOM_CARDINAL);
        const QVector<uint32_t> extents = property32(c, q.frameExtents, XCB_ATOM_CARDINAL);
        QRect client = viewableClientRect(c, q, !managed);
        if (!pid.isEmpty() && pid.first() == ownPid) continue;
        if (atoms.hidden != XCB_ATOM_NONE && state.contains(atoms.hidden)) continue;
        if (client.isEmpty()) continue;
        // Client-side decorations draw shadows outside the visible window: leave them out.
        if (shadow.size() == 4)
            client.adjust(int(shadow[0]), int(shadow[2]), -int(shadow[1]), -int(shadow[3]));
        QRect frame = client;
        if (extents.size() == 4)
            frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
        if (client.isEmpty()) continue;
        result.append({frame, client});
    }
    return result;
}

} // namespace WindowList
