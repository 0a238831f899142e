/*
 * Keeps one list of global shortcuts for the process and offers it as a whole to the desktop
 * through a portal session. registerHotkey and unregisterHotkey edit the list, and ShortcutSession
 * gathers the edits of one turn of the event loop before it closes the old session, creates a new
 * one and binds the list. Both steps are PortalRequest objects that finish later, so a change made
 * meanwhile is held back until they end. A pressed shortcut comes back as a signal and is posted
 * to the owning widget as a HotkeyEvent. The state has no locks and belongs to the one thread that
 * runs the event loop.
 */
#include "platform/wayland/portalshortcuts.h"

#include "platform/hotkeyevent.h"
#include "platform/hotkeyparse.h"
#include "platform/wayland/portalscreenshot.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <QVector>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
const QString kAppId = QStringLiteral("org.snipora.Snipora");

// One shortcut as the portal passes it over the bus, a structure of a string and a map; the two
// operators below must keep the same field order.
struct PortalShortcut {
    QString id;
    QVariantMap options;
};
} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace
{
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    // Reads back what the desktop reports as bound; bind() takes the ids from it.
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}

struct Entry {
    const QWidget *ownerKey; // identity, still comparable after the owner is gone
    // Turns null when the widget is destroyed, so it is tested before an event is posted to it.
    QPointer<QWidget> owner;
    int id;
    QString trigger;
    QString description;

    // Compares what the desktop is told. The owner is left out, so another widget taking over the
    // same shortcut needs no new session.
    bool sameShortcut(const Entry &o) const
    {
        return id == o.id && trigger == o.trigger && description == o.description;
    }
};

// The order counts: registering the first of two shortcuts again moves it to the end, which makes
// it a different set and leads to a new session.
bool sameSet(const QVector<Entry> &a, const QVector<Entry> &b)
{
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (!a[i].sameShortcut(b[i])) return false;
    return true;
}

QString pathOf(const QVariant &value)
{
    // The portal gives some handles as object paths and others as plain strings; a missing value
    // comes out empty.
    if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
    return value.toString();
}

void warn(const QString &text)
{
    std::fprintf(stderr, "snipora: global shortcuts: %s\n", qPrintable(text));
}
} // namespace

// One portal Request: its Response arrives as a signal on a path known from the handle token.
class PortalRequest : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(uint code, const QVariantMap &results)>;

    // The token must be the one put into the call as "handle_token", since the path to listen on
    // is derived from it. Nobody has to keep the object: it deletes itself once it has ended, and
    // its parent cleans up otherwise.
    PortalRequest(QDBusMessage call, const QString &token, Done done, QObject *parent)
        : QObject(parent), finish(std::move(done))
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        path = PortalScreenshot::requestPath(bus.baseService(), token);
        // Listening starts before the call goes out, so a quick Response is not lost.
        listen(path);
        // The 60 s limit covers only the reply to the call. The Response itself has no limit here,
        // as it may depend on the user.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 60000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            if (reply.type() != QDBusMessage::ReplyMessage) {
                // A desktop without the interface is the usual case: the settings explain the rest.
                static const QStringList absent = {
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                    QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")};
                if (!absent.contains(reply.errorName()))
                    warn(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
                // Code 2 also stands for a failed call. The callbacks print nothing for it,
                // because what is worth reporting was printed just above.
                end(2, {});
                return;
            }
            // Portals older than the handle token answer on a path of their own choosing.
            const QString answered = pathOf(reply.arguments().value(0));
            if (!answered.isEmpty() && answered != path) {
                unlisten(path);
                path = answered;
                listen(path);
            }
        });
    }

    // Whichever path was listened on last, the original or the portal's own, is released here.
    ~PortalRequest() override { unlisten(path); }

public slots:
    void onResponse(uint code, const QVariantMap &results) { end(code, results); }

private:
    void listen(const QString &p)
    {
        QDBusConnection::sessionBus().connect(kService, p, kRequest, QStringLiteral("Response"), this,
                                              SLOT(onResponse(uint, QVariantMap)));
    }
    void unlisten(const QString &p)
    {
        QDBusConnection::sessionBus().disconnect(kService, p, kRequest, QStringLiteral("Response"), this,
                                                 SLOT(onResponse(uint, QVariantMap)));
    }
    void end(uint code, const QVariantMap &results)
    {
        // Only the first ending counts: a Response that comes in before the object is really
        // deleted finds finish empty.
        if (!finish) return;
        // Moved to a local first, as done() may start the next request. The null is set explicitly
        // because a moved-from std::function need not be empty.
        Done done = std::move(finish);
        finish = nullptr;
        // The deletion waits for the event loop, so the object is still alive while done() runs
        // below.
        deleteLater();
        done(code, results);
    }

    QString path;
    Done finish;
};

// The one set of shortcuts this process offers, and the portal session holding it.
class ShortcutSession : public QObject
{
    Q_OBJECT
public:
    ShortcutSession()
    {
        // Both types must be known to QtDBus before a call carries the list or an answer is cast
        // back to it.
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Subscribed once for all sessions; onActivated picks out the current one by its path.
        bus.connect(kService, kPath, kShortcuts, QStringLiteral("Activated"), this,
                    SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        // A desktop without the app registry (portals before 1.18) answers with an error: harmless.
        QDBusMessage registration = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
            QStringLiteral("Register"));
        registration << kAppId << QVariantMap();
        // Messages of one connection keep their order, so this goes out before the first
        // CreateSession without waiting for its reply.
        bus.asyncCall(registration);
    }

    // The wanted set, with each id at most once. Whoever edits it has to call changed(), or the
    // desktop never hears of it.
    QVector<Entry> entries;

    void watch(const QWidget *owner)
    {
        // One connection per widget is enough, however many shortcuts it registers.
        if (watched.contains(owner)) return;
        watched.insert(owner);
        connect(owner, &QObject::destroyed, this, [this, owner] {
            // The address must be forgotten: a later widget may be created at the same one and
            // would otherwise go unwatched.
            watched.remove(owner);
            const int before = entries.size();
            // The widget is already being destroyed here, so its pointer is only compared, never
            // followed.
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [owner](const Entry &e) { return e.ownerKey == owner; }),
                          entries.end());
            if (entries.size() != before) changed();
        });
    }

    void changed()
    {
        // Several edits in a row share one timer: ten registrations at startup become a single
        // offer.
        if (scheduled) return;
        scheduled = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before offer() runs, so that a later edit can schedule the next one.
            scheduled = false;
            offer();
        });
    }

public slots:
    void onActivated(const QDBusObjectPath &session, const QString &shortcut, qulonglong, const QVariantMap &)
    {
        // A signal still under way from a session already closed carries another path and is
        // dropped.
        if (session.path() != sessionPath) return;
        // An id that shortcutId() did not make becomes -1.
        const int id = PortalShortcuts::hotkeyId(shortcut);
        for (const Entry &entry : qAsConst(entries)) {
            if (entry.id == id && entry.owner) {
                // The event is posted, not sent: the widget handles it from the event loop,
                // outside this D-Bus slot, and Qt deletes it afterwards.
                QCoreApplication::postEvent(entry.owner, new HotkeyEvent(id));
                return;
            }
        }
    }

    void onSessionClosed(const QVariantMap &)
    {
        // The desktop ended it: offered again only when the set changes.
        forgetSession();
    }

private:
    void offer()
    {
        // Only one exchange runs at a time. The change is just noted, and settle() comes back here
        // with the list as it is by then.
        if (busy) {
            again = true;
            return;
        }
        // A shortcut removed and registered again within one turn can leave the set as it was; the
        // session then stays. Without a session the set is offered even if it has not changed.
        if (!sessionPath.isEmpty() && sameSet(entries, bound)) return;
        // A changed set always gets a fresh session, so the old one goes first. With an empty
        // list, that is all there is to do.
        closeSession();
        if (entries.isEmpty()) return;
        busy = true;
        state = PortalShortcuts::Binding::Pending;
        // A copy, since entries may change while the requests are out; bound has to record what
        // was really sent.
        const QVector<Entry> offered = entries;
        const QString token = nextToken();
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kShortcuts, QStringLiteral("CreateSession"));
        call << QVariantMap{{QStringLiteral("handle_token"), token},
                            {QStringLiteral("session_handle_token"), nextToken()}};
        new PortalRequest(
            call, token,
            [this, offered](uint code, const QVariantMap &results) {
                const QString session = pathOf(results.value(QStringLiteral("session_handle")));
                if (code != 0 || session.isEmpty()) {
                    // No session path is stored on this way out, so the next change tries again
                    // even with the same set.
                    state = PortalShortcuts::Binding::NotBound;
                    if (code != 2) warn(QStringLiteral("the desktop refused a session (%1)").arg(code));
                    settle();
                    return;
                }
                bind(session, offered);
            },
            this);
    }

    void bind(const QString &session, const QVector<Entry> &offered)
    {
        // From here on activations of this session are accepted, even before the answer to
        // BindShortcuts.
        sessionPath = session;
        QDBusConnection::sessionBus().connect(kService, sessionPath, kSession, QStringLiteral("Closed"), this,
                                              SLOT(onSessionClosed(QVariantMap)));
        QList<PortalShortcut> shortcuts;
        for (const Entry &entry : offered)
            shortcuts << PortalShortcut{PortalShortcuts::shortcutId(entry.id),
                                        {{QStringLiteral("description"), entry.description},
                                         {QStringLiteral("preferred_trigger"), entry.trigger}}};
        const QString token = nextToken();
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kShortcuts, QStringLiteral("BindShortcuts"));
        call << QVariant::fromValue(QDBusObjectPath(sessionPath)) << QVariant::fromValue(shortcuts)
             << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
        new PortalRequest(
            call, token,
            [this, offered](uint code, const QVariantMap &results) {
                QStringList ids;
                // A failed request has no such list, which gives no ids and so NotBound.
                const QList<PortalShortcut> answered =
                    qdbus_cast<QList<PortalShortcut>>(results.value(QStringLiteral("shortcuts")));
                for (const PortalShortcut &s : answered)
                    ids << s.id;
                state = PortalShortcuts::bindingFrom(code, ids);
                // Not offered again as it is: the desktop may still bind them through its settings.
                bound = offered;
                if (state != PortalShortcuts::Binding::Bound && code != 2)
                    warn(QStringLiteral("the desktop did not bind the shortcuts (response %1, %2 bound); "
                                        "bind the commands in the desktop's keyboard settings instead")
                             .arg(code)
                             .arg(ids.size()));
                // Last, because it may start the next offer at once, and that one compares the
                // list with bound.
                settle();
            },
            this);
    }

    // A request has ended: a change made meanwhile is offered now.
    void settle()
    {
        // Must be cleared before offer() is called, which would otherwise only set again and
        // return.
        busy = false;
        if (again) {
            again = false;
            offer();
        }
    }

    void closeSession()
    {
        if (sessionPath.isEmpty()) return;
        // The reply is not waited for. The path is forgotten right away, so the old session can no
        // longer deliver anything.
        QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(kService, sessionPath, kSession, QStringLiteral("Close")));
        forgetSession();
    }

    void forgetSession()
    {
        if (sessionPath.isEmpty()) return;
        // The path is still needed to drop the subscription, so it is cleared only afterwards.
        QDBusConnection::sessionBus().disconnect(kService, sessionPath, kSession, QStringLiteral("Closed"),
                                                 this, SLOT(onSessionClosed(QVariantMap)));
        sessionPath.clear();
        // Without a session the desktop holds nothing of ours, so there is nothing to compare the
        // next set with.
        bound.clear();
    }

    // Requests and sessions draw from the same counter: the first offer uses 1 for its request and
    // 2 for the session, and the binding then takes 3.
    QString nextToken() { return QStringLiteral("snipora_hotkeys%1").arg(++serial); }

public:
    PortalShortcuts::Binding state = PortalShortcuts::Binding::NotOffered;

private:
    QSet<const QWidget *> watched;
    QString sessionPath;
    QVector<Entry> bound;
    bool scheduled = false;
    bool busy = false;
    bool again = false;
    int serial = 0;
};

namespace
{
// Stays null until the first registration gets through; binding() then reports NotOffered.
ShortcutSession *sessionInstance = nullptr;

// Made on the first registration, then kept as long as the bus connection.
ShortcutSession &shortcutSession()
{
    if (!sessionInstance) sessionInstance = new ShortcutSession;
    return *sessionInstance;
}

// A portal that is running, or one the bus would start on the first call.
bool portalReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (bus.interface()->isServiceRegistered(kService).value()) return true;
    // Names the bus can start on demand count as reachable: a portal that has not run yet is
    // started by the first call to it.
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kService);
}
} // namespace

namespace PortalShortcuts
{
// Writes a key combination in the portal's notation, modifiers first and in a fixed order: Control
// and Shift with 'S' give "SHIFT+CTRL+s". Letters are lower case because Shift is named
// separately.
QString preferredTrigger(unsigned modifiers, unsigned virtualKey)
{
    QString key;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        key = QChar(char(virtualKey - 'A' + 'a'));
    else if (virtualKey >= '0' && virtualKey <= '9')
        key = QChar(char(virtualKey));
    else if (virtualKey >= VirtualKey::F1 && virtualKey <= VirtualKey::F24)
        key = QStringLiteral("F%1").arg(virtualKey - VirtualKey::F1 + 1);
    else {
        switch (virtualKey) {
        case VirtualKey::Print:
            key = QStringLiteral("Print");
            break;
        case VirtualKey::Space:
            key = QStringLiteral("space");
            break;
        case VirtualKey::Escape:
            key = QStringLiteral("Escape");
            break;
        // The key is named after its unshifted sign, "equal", while the plus of the number pad has
        // a name of its own.
        case VirtualKey::OemPlus:
            key = QStringLiteral("equal");
            break;
        case VirtualKey::Add:
            key = QStringLiteral("KP_Add");
            break;
        case VirtualKey::OemMinus:
            key = QStringLiteral("minus");
            break;
        case VirtualKey::Subtract:
            key = QStringLiteral("KP_Subtract");
            break;
        default:
            // A key without a name here gives an empty trigger, which registerHotkey turns down.
            return QString();
        }
    }
    QStringList parts;
    if (modifiers & MOD_SHIFT) parts << QStringLiteral("SHIFT");
    if (modifiers & MOD_CONTROL) parts << QStringLiteral("CTRL");
    if (modifiers & MOD_ALT) parts << QStringLiteral("ALT");
    if (modifiers & MOD_WIN) parts << QStringLiteral("LOGO");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

QString shortcutId(int id)
{
    return QStringLiteral("hotkey%1").arg(id);
}

int hotkeyId(const QString &shortcut)
{
    if (!shortcut.startsWith(QLatin1String("hotkey"))) return -1;
    bool ok = false;
    // Skips the six letters of "hotkey".
    const int id = shortcut.midRef(6).toInt(&ok);
    // Turning the number back into an id rejects other spellings: "hotkey07" parses as 7, but 7 is
    // written "hotkey7", so the result is -1.
    return ok && id >= 0 && shortcutId(id) == shortcut ? id : -1;
}

Binding bindingFrom(uint code, const QStringList &boundIds)
{
    // One bound shortcut is enough: with one of three bound this is still Bound, while success
    // with an empty list is not.
    return code == 0 && !boundIds.isEmpty() ? Binding::Bound : Binding::NotBound;
}

Binding binding()
{
    return sessionInstance ? sessionInstance->state : Binding::NotOffered;
}

bool isAvailable()
{
    // -1 until there is a lasting answer; 0 and 1 are then returned without asking the bus again.
    static int known = -1;
    if (known >= 0) return known;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return (known = 0);
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kShortcuts << QStringLiteral("version");
    // This blocks for up to 5 s, in which the bus may start the portal.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage) return (known = 1);
    // A portal still starting is asked again next time.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")) return false;
    return (known = 0);
}

bool registerHotkey(QWidget *owner, int id, unsigned modifiers, unsigned virtualKey,
                    const QString &description)
{
    if (!owner || description.isEmpty()) return false;
    const QString trigger = preferredTrigger(modifiers, virtualKey);
    // The portal is looked for before the session object is made, so none comes into being where
    // it could do nothing.
    if (trigger.isEmpty() || !portalReachable()) return false;
    ShortcutSession &session = shortcutSession();
    for (int i = 0; i < session.entries.size(); ++i) {
        if (session.entries[i].id != id) continue;
        // An id belongs to one widget in the whole process; a second widget asking for it is
        // turned down and the first keeps it.
        if (session.entries[i].ownerKey != owner) return false;
        session.entries.removeAt(i); // a new registration of an id replaces the old one
        break;
    }
    // The owner is stored twice, as a plain address for comparing and as the guarded pointer that
    // events go to.
    session.entries.append({owner, owner, id, trigger, description});
    session.watch(owner);
    session.changed();
    // This only says that the shortcut is on the list. Whether the desktop binds it is known
    // later, through binding().
    return true;
}

void unregisterHotkey(QWidget *owner, int id)
{
    if (!sessionInstance) return;
    ShortcutSession &session = *sessionInstance;
    for (int i = 0; i < session.entries.size(); ++i) {
        // Both must match, so a widget cannot remove a shortcut that another one registered under
        // the same id.
        if (session.entries[i].id == id && session.entries[i].ownerKey == owner) {
            session.entries.removeAt(i);
            session.changed();
            return;
        }
    }
}
} // namespace PortalShortcuts

#include "portalshortcuts.moc"
