// A stand-in for the desktop portal's Screenshot interface, for tests on a private session bus:
// it plays the portals that fail. Modes (the argument, later "mode MODE" on stdin):
//   refuse   answers every request at once with response 2
//   silent   never answers a request
//   ask      never answers by itself, as a portal whose question to the user is up: the permission
//            store it also owns holds no answer, and the backend that asks is on the bus
// Reports on stdout: "ready", "screenshot PATH" per request, "closed PATH" when the caller closes
// a request, "lookup" per read of the permission store.
// Commands on stdin: "mode MODE" ("mode MODE"); "answer FILE" grants the permission and answers
// the newest request with FILE as its picture ("answered PATH", or "no-request").
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <cstdio>
#include <unistd.h>

namespace
{
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kStore = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString kStorePath = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");

// Flushes after each line, because stdout into a pipe is block-buffered and a test waiting for the
// line would otherwise see nothing until the buffer fills or the process ends.
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void sendResponse(QDBusConnection bus, const QString &request, uint code, const QVariantMap &results)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << code << results;
    bus.send(signal);
}
} // namespace

class Portal : public QDBusVirtualObject
{
public:
    QString mode;
    // Set by each Screenshot call and not cleared by Close or by an answer, so it is empty just
    // until the first request arrives.
    QString newestRequest;

    QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.portal.Screenshot\">"
                              "<method name=\"Screenshot\"><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"o\" direction=\"out\"/>"
                              "</method><property name=\"version\" type=\"u\" access=\"read\"/></interface>");
    }

    // Serves the portal path and the request paths below it. Every branch sends its own reply or
    // error and returns true, which tells Qt the message is dealt with and keeps it from sending a
    // second error.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString iface = message.interface();
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (iface == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            if (args.value(0).toString() == kScreenshot)
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(2)))));
            else
                connection.send(
                    message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                             QStringLiteral("no such property")));
            return true;
        }
        // Close is called on the request's path, not on kPath; it arrives here because main
        // registers the object with SubPath.
        if (iface == QLatin1String("org.freedesktop.portal.Request") && member == QLatin1String("Close")) {
            say(QStringLiteral("closed %1").arg(message.path()));
            connection.send(message.createReply());
            return true;
        }
        if (iface == kScreenshot && member == QLatin1String("Screenshot")) {
            // Portal request paths hold the caller's unique name without its colon and with dots
            // as underscores: sender ":1.42" with handle_token "t1" gives
            // /org/freedesktop/portal/desktop/request/1_42/t1, a path the caller can compute and
            // subscribe to beforehand.
            QString sender = message.service().mid(1);
            sender.replace(QLatin1Char('.'), QLatin1Char('_'));
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(1));
            const QString request =
                QStringLiteral("%1/request/%2/%3")
                    .arg(kPath, sender, options.value(QStringLiteral("handle_token")).toString());
            newestRequest = request;
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            say(QStringLiteral("screenshot %1").arg(request));
            if (mode == QLatin1String("refuse")) {
                QDBusConnection bus = connection;
                // Runs from the event loop after the path has been returned above. The lambda
                // holds copies of the connection and the path because it outlives this call. In
                // other modes the request stays open until an answer command.
                QTimer::singleShot(0, [bus, request] { sendResponse(bus, request, 2, {}); });
            }
            return true;
        }
        connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
        return true;
    }
};

class Store : public QDBusVirtualObject
{
public:
    // Raised by the answer command and lowered on entering ask; switching to refuse or silent
    // leaves it alone.
    bool granted = false;

    QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.impl.portal.PermissionStore\">"
                              "<method name=\"Lookup\"><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"s\" direction=\"in\"/><arg type=\"a{sas}\" direction=\"out\"/>"
                              "<arg type=\"v\" direction=\"out\"/></method></interface>");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != kStore || message.member() != QLatin1String("Lookup")) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member()));
            return true;
        }
        say(QStringLiteral("lookup"));
        QDBusArgument table;
        // The map is written by hand with its key and value types named, so the reply keeps the
        // signature a{sas} even when it has no entry, as before the permission is granted.
        table.beginMap(QVariant::String, qMetaTypeId<QStringList>());
        if (granted) {
            table.beginMapEntry();
            table << QString() << QStringList{QStringLiteral("yes")};
            table.endMapEntry();
        }
        table.endMap();
        QDBusMessage reply = message.createReply();
        // The second result is declared as a variant, hence the QDBusVariant wrapper; a bare
        // QByteArray would go out as ay and break the declared signature.
        reply << QVariant::fromValue(table) << QVariant::fromValue(QDBusVariant(QByteArray()));
        connection.send(reply);
        return true;
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Portal portal;
    portal.mode = app.arguments().value(1);
    Store store;
    const QString asker = QStringLiteral("org.freedesktop.impl.portal.desktop.gnome");
    // Each object is registered before its name is claimed, so a client that sees the name appear
    // finds something behind it. The chain stops at the first failure.
    const bool ok = bus.isConnected() &&
                    bus.registerVirtualObject(kPath, &portal, QDBusConnection::SubPath) &&
                    bus.registerService(kService) && bus.registerVirtualObject(kStorePath, &store) &&
                    bus.registerService(kStore);
    // Claims the asking backend's bus name on entering ask, with no stored permission, and gives
    // the name up in the other modes.
    auto setMode = [&](const QString &mode) {
        portal.mode = mode;
        if (mode == QLatin1String("ask")) {
            store.granted = false;
            bus.registerService(asker);
        } else {
            bus.unregisterService(asker);
        }
    };
    setMode(portal.mode);
    if (!ok) {
        std::fprintf(stderr, "portal_screenshot_peer: cannot own the portal's names\n");
        return 1;
    }
    say(QStringLiteral("ready"));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    auto command = [&](const QByteArray &line) {
        // Words are split at whitespace, so FILE must be a path without spaces.
        const QStringList words = QString::fromUtf8(line).simplified().split(QLatin1Char(' '));
        if (words.value(0) == QLatin1String("mode")) {
            setMode(words.value(1));
            say(QStringLiteral("mode %1").arg(words.value(1)));
            return;
        }
        if (words.value(0) != QLatin1String("answer")) return;
        if (portal.newestRequest.isEmpty()) {
            say(QStringLiteral("no-request"));
            return;
        }
        store.granted = true;
        sendResponse(bus, portal.newestRequest, 0,
                     {{QStringLiteral("uri"), QUrl::fromLocalFile(words.value(1)).toString()}});
        say(QStringLiteral("answered %1").arg(portal.newestRequest));
    };
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // End of input or a read error ends the program, so closing its stdin is enough to stop
        // it.
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(chunk, int(n));
        // A read may end inside a line or hold several. With "mode ask\nans" end is 8: command
        // gets "mode ask", nine bytes are removed, and "ans" waits in pending for the rest.
        for (int end; (end = pending.indexOf('\n')) >= 0;) {
            command(pending.left(end));
            pending.remove(0, end + 1);
        }
    });
    return app.exec();
}
