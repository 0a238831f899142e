#include "platform/windowlist.h"

#include <QGuiApplication>
#include <QSet>
#include <QWindow>
#include <QX11Info>

#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

namespace
{

template <typename T> struct Reply {
    T *value = nullptr;
    ~Reply() { std::free(value); }
    T *operator->() const { return value; }
    explicit operator bool() const { return value != nullptr; }
};

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_intern_atom_reply_t> r{
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), &error)};
    std::free(error);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit items of a property (windows, atoms, cardinals); empty when it is absent or the
// window is gone. Errors come back in the reply, so a window closed meanwhile costs nothing.
QVector<uint32_t> property32(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    QVector<uint32_t> values;
    if (name == XCB_ATOM_NONE) return values;
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_get_property_reply_t> r{
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 4096), &error)};
    std::free(error);
    if (!r || r->format != 32 || r->type != type) return values;
    const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(r.value));
    const int count = xcb_get_property_value_length(r.value) / 4;
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

struct Atoms {
    xcb_atom_t stacking, state, hidden, frameExtents, gtkFrameExtents, pid, cardinal, atomType, windowType;
};

// Client rectangle in root coordinates; null when the window is gone or not viewable.
QRect viewableClientRect(xcb_connection_t *c, xcb_window_t root, xcb_window_t window,
                         bool skipOverrideRedirect)
{
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error)};
    std::free(error);
    error = nullptr;
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
        return QRect();
    if (skipOverrideRedirect && attributes->override_redirect) return QRect();
    Reply<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &error)};
    std::free(error);
    error = nullptr;
    if (!geometry) return QRect();
    Reply<xcb_translate_coordinates_reply_t> origin{
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), &error)};
    std::free(error);
    if (!origin) return QRect();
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

    const Atoms atoms{atom(c, "_NET_CLIENT_LIST_STACKING"),
                      atom(c, "_NET_WM_STATE"),
                      atom(c, "_NET_WM_STATE_HIDDEN"),
                      atom(c, "_NET_FRAME_EXTENTS"),
                      atom(c, "_GTK_FRAME_EXTENTS"),
                      atom(c, "_NET_WM_PID"),
                      XCB_ATOM_CARDINAL,
                      XCB_ATOM_ATOM,
                      XCB_ATOM_WINDOW};

    QSet<xcb_window_t> own;
    for (QWindow *w : QGuiApplication::allWindows())
        if (w->handle()) own.insert(xcb_window_t(w->winId()));
    const uint32_t ownPid = uint32_t(getpid());

    // Bottom to top. With a window manager its stacking list names the clients; without one
    // the root's children are the top-level windows themselves.
    QVector<uint32_t> stack = property32(c, root, atoms.stacking, atoms.windowType);
    const bool managed = !stack.isEmpty();
    if (!managed) {
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, root), &error)};
        std::free(error);
        if (!tree) return result;
        const xcb_window_t *children = xcb_query_tree_children(tree.value);
        for (int i = 0; i < xcb_query_tree_children_length(tree.value); ++i)
            stack.append(children[i]);
    }

    for (int i = stack.size() - 1; i >= 0; --i) {
        const xcb_window_t window = stack.at(i);
        if (own.contains(window)) continue;
        const QVector<uint32_t> pid = property32(c, window, atoms.pid, atoms.cardinal);
        if (!pid.isEmpty() && pid.first() == ownPid) continue;
        if (atoms.hidden != XCB_ATOM_NONE &&
            property32(c, window, atoms.state, atoms.atomType).contains(atoms.hidden))
            continue;
        QRect client = viewableClientRect(c, root, window, !managed);
        if (client.isEmpty()) continue;
        // Client-side decorations draw shadows outside the visible window: leave them out.
        const QVector<uint32_t> shadow = property32(c, window, atoms.gtkFrameExtents, atoms.cardinal);
        if (shadow.size() == 4)
            client.adjust(int(shadow[0]), int(shadow[2]), -int(shadow[1]), -int(shadow[3]));
        QRect frame = client;
        const QVector<uint32_t> extents = property32(c, window, atoms.frameExtents, atoms.cardinal);
        if (extents.size() == 4)
            frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
        if (client.isEmpty()) continue;
        result.append({frame, client});
    }
    return result;
}

} // namespace WindowList
