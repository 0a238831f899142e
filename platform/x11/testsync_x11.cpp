/*
 * Lets another X client learn when this program has worked through its pending events. The client
 * writes a number to the ping property of one of the program's windows; the native event filter
 * reads it and posts an event to its own object, whose delivery writes the same number to the pong
 * property of that window. Nothing is installed unless an environment variable asks for it and the
 * platform is X11.
 */
#include "platform/testsync.h"
#include "platform/x11/xcbreply.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstring>

namespace
{
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // The 0 lets the server create a missing atom, so the name need not have been used before.
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

class PongEvent : public QEvent
{
public:
    PongEvent(xcb_window_t window, uint32_t value) : QEvent(type()), window(window), value(value) {}
    static Type type()
    {
        static const Type registered = Type(registerEventType());
        return registered;
    }
    const xcb_window_t window;
    const uint32_t value;
};

class PingAnswerer : public QObject, public QAbstractNativeEventFilter
{
public:
    PingAnswerer(xcb_connection_t *connection)
        : connection(connection), ping(internAtom(connection, "_SNIPORA_PING")),
          pong(internAtom(connection, "_SNIPORA_PONG"))
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events sent by another client; masking it accepts those too.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        // Deleting the property also raises this event, but leaves no number to answer.
        if (notify->atom != ping || notify->state != XCB_PROPERTY_NEW_VALUE) return false;
        const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, notify->window, ping, XCB_ATOM_CARDINAL, 0, 1),
            nullptr));
        // One 32-bit item is requested, so a usable value is exactly 4 bytes; a property already
        // deleted or of another type yields 0.
        if (!reply || xcb_get_property_value_length(reply.get()) != 4) return false;
        const uint32_t value = *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        // Repaints wait as low-priority events: the answer queues behind them, not before.
        QCoreApplication::postEvent(this, new PongEvent(notify->window, value), Qt::LowEventPriority);
        // Qt still gets to handle the event itself.
        return false;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != PongEvent::type()) return QObject::event(e);
        const auto *answer = static_cast<PongEvent *>(e);
        // The same connection carried the paints: the server has them when it has this.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, answer->window, pong, XCB_ATOM_CARDINAL, 32, 1,
                            &answer->value);
        xcb_flush(connection);
        return true;
    }

private:
    xcb_connection_t *const connection;
    const xcb_atom_t ping;
    const xcb_atom_t pong;
};
} // namespace

namespace TestSync
{
void installIfAsked()
{
    if (!qEnvironmentVariableIsSet("SNIPORA_TEST_SYNC") || !QX11Info::isPlatformX11()) return;
    xcb_connection_t *connection = QX11Info::connection();
    if (!connection) return;
    auto *answerer = new PingAnswerer(connection);
    answerer->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installNativeEventFilter(answerer);
}
} // namespace TestSync
