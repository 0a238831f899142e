// A stand-in for the desktop portal's GlobalShortcuts interface, for tests on a private session bus:
// Debian's portal has no backend offering it under wlroots. It owns org.freedesktop.portal.Desktop,
// answers CreateSession and BindShortcuts through Request objects as the portal does, and reports
// on stdout:
//   registered APP_ID
//   session PATH
//   bound PATH ID TRIGGER DESCRIPTION      (one line per shortcut of a bind)
//   closed PATH
// Commands on stdin: "activate ID" sends Activated and Deactivated for the newest session; it
// answers "activated ID" or "no-session". A bind is answered with the shortcuts bound, as the
// portal does; with the argument --bind-none, with none (as KDE's portal without an app id).
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>
#include <unistd.h>

namespace
{
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One entry of the a(sa{sv}) list: the operators below must write and read the two fields in this
// order, as the D-Bus structure (sa{sv}).
struct Shortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Shortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Shortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}
} // namespace
// These specialise a Qt template and must stand at global scope, hence the break in the unnamed
// namespace around them.
Q_DECLARE_METATYPE(Shortcut)
Q_DECLARE_METATYPE(QList<Shortcut>)
namespace
{
// Flushed at once, because stdout into a pipe is block-buffered and the waiting test would not see
// the line yet.
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Turns a unique bus name into the form portal paths use: ":1.7" loses its colon and becomes
// "1_7".
QString senderPart(const QString &unique)
{
    QString s = unique.mid(1);
    return s.replace(QLatin1Char('.'), QLatin1Char('_'));
}
} // namespace

class Portal : public QDBusVirtualObject
{
public:
    // The target of the activate command. Each CreateSession replaces it and a Close leaves it
    // set.
    QString newestSession;
    // Leaves the answer's shortcut list empty; the bound lines are still printed.
    bool bindNone = false;

    QString introspect(const QString &) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.portal.GlobalShortcuts\">"
            "<method name=\"CreateSession\"><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"o\" direction=\"out\"/></method>"
            "<method name=\"BindShortcuts\"><arg type=\"o\" direction=\"in\"/>"
            "<arg type=\"a(sa{sv})\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"o\" direction=\"out\"/></method>"
            "<signal name=\"Activated\"><arg type=\"o\"/><arg type=\"s\"/><arg type=\"t\"/>"
            "<arg type=\"a{sv}\"/></signal>"
            "<property name=\"version\" type=\"u\" access=\"read\"/></interface>");
    }

    // Answers calls on kPath and on the paths below it, which SubPath in main sends here. True
    // means a reply or error has gone out; false, for an interface it does not know, leaves the
    // error to Qt.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString iface = message.interface();
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (iface == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            if (args.value(0).toString() == kShortcuts &&
                args.value(1).toString() == QLatin1String("version"))
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            else
                connection.send(
                    message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                             QStringLiteral("no such property")));
            return true;
        }
        if (iface == QLatin1String("org.freedesktop.host.portal.Registry") &&
            member == QLatin1String("Register")) {
            say(QStringLiteral("registered %1").arg(args.value(0).toString()));
            connection.send(message.createReply());
            return true;
        }
        // The session is named by the path of the call, not by an argument.
        if (iface == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
            say(QStringLiteral("closed %1").arg(message.path()));
            connection.send(message.createReply());
            return true;
        }
        if (iface != kShortcuts) return false;
        const QString sender = senderPart(message.service());
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(0));
            const QString request = requestPath(sender, options);
            // With sender "1_7" and session_handle_token "s1" this is
            // /org/freedesktop/portal/desktop/session/1_7/s1. The caller gets it later, in the
            // Response.
            const QString session =
                QStringLiteral("%1/session/%2/%3")
                    .arg(kPath, sender, options.value(QStringLiteral("session_handle_token")).toString());
            newestSession = session;
            // The method returns just the request's path; the session follows as a Response signal
            // on that path, holding the handle as a string rather than an object path.
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            say(QStringLiteral("session %1").arg(session));
            respond(connection, request, 0, {{QStringLiteral("session_handle"), session}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            const QString session = args.value(0).value<QDBusObjectPath>().path();
            // A complex argument arrives undecoded. Reading moves a cursor through it, so the
            // begin, read and end calls must follow the nesting of a(sa{sv}) exactly.
            const QDBusArgument list = args.value(1).value<QDBusArgument>();
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(3));
            const QString request = requestPath(sender, options);
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            QList<Shortcut> bound;
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap shortcut;
                list.beginStructure();
                list >> id >> shortcut;
                list.endStructure();
                say(QStringLiteral("bound %1 %2 %3 %4")
                        .arg(session, id, shortcut.value(QStringLiteral("preferred_trigger")).toString(),
                             shortcut.value(QStringLiteral("description")).toString()));
                // The caller's preferred trigger is granted unchanged: for "CTRL+a" the answer
                // carries trigger_description "CTRL+a" next to the caller's own properties.
                shortcut.insert(QStringLiteral("trigger_description"),
                                shortcut.value(QStringLiteral("preferred_trigger")));
                if (!bindNone) bound << Shortcut{id, shortcut};
            }
            list.endArray();
            // Code 0 means success, also when the list is empty.
            respond(connection, request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
            return true;
        }
        connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
        return true;
    }

private:
    // The caller's handle_token ends the path, so a caller can work it out and subscribe before it
    // makes the call; token "t1" from "1_7" gives /org/freedesktop/portal/desktop/request/1_7/t1.
    static QString requestPath(const QString &sender, const QVariantMap &options)
    {
        return QStringLiteral("%1/request/%2/%3")
            .arg(kPath, sender, options.value(QStringLiteral("handle_token")).toString());
    }

    // After the method's reply, as the portal does.
    static void respond(const QDBusConnection &connection, const QString &request, uint code,
                        const QVariantMap &results)
    {
        QDBusConnection bus = connection;
        // Zero delay queues the signal behind the handler that is running. The captures are copies
        // because the caller's references may be gone by then.
        QTimer::singleShot(0, [bus, request, code, results]() mutable {
            QDBusMessage signal = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << code << results;
            bus.send(signal);
        });
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Both types need their D-Bus operators registered before a bind can be answered; without that
    // the list inside the results could not be marshalled.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    Portal portal;
    portal.bindNone = app.arguments().contains(QStringLiteral("--bind-none"));
    // The name is claimed last, so a client that sees it appear finds the object already in place.
    if (!bus.isConnected() || !bus.registerVirtualObject(kPath, &portal, QDBusConnection::SubPath) ||
        !bus.registerService(kService)) {
        std::fprintf(stderr, "portal_shortcuts_peer: cannot own %s\n", qPrintable(kService));
        return 1;
    }
    say(QStringLiteral("ready"));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    auto command = [&](const QByteArray &line) {
        const QStringList words = QString::fromUtf8(line).simplified().split(QLatin1Char(' '));
        if (words.value(0) == QLatin1String("activate")) {
            if (portal.newestSession.isEmpty()) {
                say(QStringLiteral("no-session"));
                return;
            }
            // One millisecond stamp serves both signals; qulonglong is what D-Bus sends as t, the
            // type introspect declares.
            const auto stamp = qulonglong(QDateTime::currentMSecsSinceEpoch());
            // Press and release go out back to back, in this order, on the portal's path; the
            // session is their first argument.
            for (const char *name : {"Activated", "Deactivated"}) {
                QDBusMessage signal =
                    QDBusMessage::createSignal(kPath, kShortcuts, QString::fromLatin1(name));
                signal << QVariant::fromValue(QDBusObjectPath(portal.newestSession)) << words.value(1)
                       << stamp << QVariantMap();
                bus.send(signal);
            }
            say(QStringLiteral("activated %1").arg(words.value(1)));
        }
    };
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Closed stdin or a failed read ends the event loop, so the program stops with the test
        // that feeds it.
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(chunk, int(n));
        // Takes out whole lines, however the reads cut them: "activate a\nact" has end 10, so ten
        // bytes go to command, eleven are removed and "act" stays.
        for (int end; (end = pending.indexOf('\n')) >= 0;) {
            command(pending.left(end));
            pending.remove(0, end + 1);
        }
    });
    return app.exec();
}
