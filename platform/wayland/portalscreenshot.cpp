/*
 * Takes a picture of the whole desktop through the portal and loads it from the file the portal
 * names. grabDesktop runs the exchange on a worker thread while the caller blocks: it subscribes
 * to the Response, sends the call, waits in a local event loop and finally reads and removes the
 * file. When the wait runs out, the permission store decides whether a question to the user is
 * still open and the wait goes on. The path, area, delay and permission helpers are plain
 * computations that need no bus.
 */
#include "platform/wayland/portalscreenshot.h"

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <cmath>

namespace
{
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kDesktopId = QStringLiteral("org.snipora.Snipora");
// The backend that asks the user before an application's first non-interactive screenshot.
const QString kAskingBackend = QStringLiteral("org.freedesktop.impl.portal.desktop.gnome");
// How long each further wait lasts before the store is looked at again while a question is open.
constexpr int kQuestionPollMs = 500;

// The store's answers for non-interactive screenshots: application id to its answers.
QMap<QString, QStringList> storedPermissions(QDBusConnection &bus)
{
    QMap<QString, QStringList> table;
    QDBusMessage lookup = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
        QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("Lookup"));
    lookup << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    const QDBusMessage reply = bus.call(lookup, QDBus::Block, 2000);
    // A failed lookup gives the same empty table as a store without answers, so permissionFor
    // reports Unset for both.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return table;
    const QDBusArgument map = reply.arguments().at(0).value<QDBusArgument>();
    map.beginMap();
    while (!map.atEnd()) {
        QString app;
        QStringList answers;
        // The key and its value must be read in this order between the begin and end calls, since
        // QDBusArgument is a cursor that moves on with each read.
        map.beginMapEntry();
        map >> app >> answers;
        map.endMapEntry();
        table.insert(app, answers);
    }
    map.endMap();
    return table;
}

// Whether the desktop is asking the user about our screenshots right now, as far as we can tell.
bool askingNow(QDBusConnection &bus)
{
    QDBusConnectionInterface *names = bus.interface();
    const bool backendAsks = names && names->isServiceRegistered(kAskingBackend).value();
    const QMap<QString, QStringList> table = storedPermissions(bus);
    // Portals without an application registry know a program of the host by an empty id.
    PortalScreenshot::Permission permission = PortalScreenshot::permissionFor(table, QString());
    // The desktop id is looked up only when the empty id has no clear answer: a "no" under the
    // empty id stands whatever is stored under the other.
    if (permission == PortalScreenshot::Permission::Unset)
        permission = PortalScreenshot::permissionFor(table, kDesktopId);
    return PortalScreenshot::mayStillBeAsking(permission, backendAsks);
}

// Withdraws a request we no longer wait for: the desktop takes down whatever it shows for it.
void closeRequest(QDBusConnection &bus, const QString &path)
{
    QDBusMessage close = QDBusMessage::createMethodCall(kService, path, kRequest, QStringLiteral("Close"));
    // The reply is ignored, as the caller has given up on the request either way.
    bus.call(close, QDBus::Block, 2000);
}
} // namespace

// Receives the Request's Response in the worker thread.
class PortalResponse : public QObject
{
    Q_OBJECT
public:
    bool answered = false;
    // The portal's code for a request that ended in some other way than success (0) or the user's
    // cancelling (1); it stands until a Response comes.
    uint code = 2;
    QVariantMap results;

public slots:
    void onResponse(uint response, const QVariantMap &values)
    {
        // The fields are filled before done() is emitted, because done() ends the loop in
        // grabDesktop, which then reads them.
        answered = true;
        code = response;
        results = values;
        emit done();
    }

signals:
    void done();
};

namespace PortalScreenshot
{
QString requestPath(const QString &uniqueName, const QString &token)
{
    // The sender loses its colon and its dots become underscores: ":1.42" with token "snipora1"
    // ends in "request/1_42/snipora1". The portal builds the path by the same rule, so a different
    // spelling would listen on a path where nothing arrives.
    QString sender = uniqueName;
    if (sender.startsWith(QLatin1Char(':'))) sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

QString localFileFromUri(const QString &uri)
{
    const QUrl url(uri);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QRect screenArea(const QSize &imageSize, const QRect &desktop, const QRect &screen)
{
    // An empty desktop would make the scale factors below divide by zero.
    if (desktop.isEmpty() || imageSize.isEmpty()) return QRect();
    // The scale comes from the grab itself: 3840 pixels for a desktop 2560 wide give 1.5.
    const double fx = double(imageSize.width()) / desktop.width();
    const double fy = double(imageSize.height()) / desktop.height();
    // The desktop need not begin at 0,0: a screen placed left of the main one gives it a negative
    // left edge, while the image's pixels count from its own corner.
    const QRect r = screen.translated(-desktop.topLeft());
    // Edges are rounded, not widths, so that neighbouring screens meet without a gap or an
    // overlap. At a scale of 1.25 a screen 1366 wide ends at 1707.5, rounded to 1708, and the next
    // one starts at that same pixel.
    const int left = int(std::lround(r.left() * fx));
    const int top = int(std::lround(r.top() * fy));
    const int right = int(std::lround((r.left() + r.width()) * fx));
    const int bottom = int(std::lround((r.top() + r.height()) * fy));
    // QRect's corner constructor includes the bottom right pixel, hence the -1. A screen wholly
    // outside the image comes out empty.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & QRect(QPoint(0, 0), imageSize);
}

Permission permissionFor(const QMap<QString, QStringList> &table, const QString &appId)
{
    const auto it = table.constFind(appId);
    // Only the first answer of an entry counts, and anything other than "yes" or "no" is as good
    // as no answer.
    if (it == table.constEnd() || it->isEmpty()) return Permission::Unset;
    if (it->first() == QLatin1String("yes")) return Permission::Granted;
    if (it->first() == QLatin1String("no")) return Permission::Denied;
    return Permission::Unset;
}

int settleDelayMs(qint64 msSinceHidden, qreal refreshRate)
{
    if (msSinceHidden < 0) return 0;
    // A rate outside 24 to 500, such as 0 from a screen that reports none, is taken as 60.
    const qreal rate = refreshRate >= 24 && refreshRate <= 500 ? refreshRate : 60;
    // At 60 Hz two frames are 33.3 ms, rounded up to 34: a window hidden 10 ms ago leaves 24 ms to
    // wait, one hidden 50 ms ago none.
    const qint64 twoFrames = qint64(std::ceil(2000.0 / rate));
    return int(qMax<qint64>(0, twoFrames - msSinceHidden));
}

bool mayStillBeAsking(Permission permission, bool backendAsks)
{
    return backendAsks && permission == Permission::Unset;
}

bool isAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kScreenshot << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QImage grabDesktop(int timeoutMs, QString *error, int questionTimeoutMs)
{
    // Counts over all calls, so each request gets its own token and thus its own path. It is
    // atomic because it is raised on worker threads, which may overlap.
    static QAtomicInt serial;
    QImage image;
    QString failure;
    // The Response arrives as a signal, which needs an event loop; a thread of its own keeps the
    // caller's events (and any capture they would start) out of the wait.
    QThread *worker = QThread::create([&] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            failure = QStringLiteral("there is no session bus to reach the desktop portal");
            return;
        }
        const QString token = QStringLiteral("snipora%1").arg(serial.fetchAndAddRelaxed(1) + 1);
        QString path = requestPath(bus.baseService(), token);
        PortalResponse response;
        QEventLoop loop;
        QObject::connect(&response, &PortalResponse::done, &loop, &QEventLoop::quit);
        const char *slot = SLOT(onResponse(uint, QVariantMap));
        // Subscribed before the call is sent: a portal that answers quickly could otherwise emit
        // the Response before anyone listens.
        bus.connect(kService, path, kRequest, QStringLiteral("Response"), &response, slot);

        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kScreenshot, QStringLiteral("Screenshot"));
        call << QString()
             << QVariantMap{{QStringLiteral("handle_token"), token},
                            {QStringLiteral("interactive"), false},
                            {QStringLiteral("modal"), false}};
        // This reply carries only the path of the Request, not the picture. The clock starts after
        // it, so the Response gets a full timeoutMs of its own.
        const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &response, slot);
            failure =
                reply.errorMessage().isEmpty()
                    ? QStringLiteral("the desktop portal did not answer")
                    : QStringLiteral("the desktop portal offers no screenshot: %1").arg(reply.errorMessage());
            return;
        }
        // Portals older than the handle token answer on a path of their own choosing.
        const QString answered = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (!answered.isEmpty() && answered != path) {
            bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &response, slot);
            path = answered;
            bus.connect(kService, path, kRequest, QStringLiteral("Response"), &response, slot);
        }
        QElapsedTimer clock;
        clock.start();
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        bool asked = false;
        // Counted in milliseconds on clock, and moved on below whenever the wait is extended.
        int deadline = timeoutMs;
        while (!response.answered) {
            // A deadline already passed gives 0, which lets the loop handle what has arrived and
            // then return at once.
            timeout.start(int(qMax<qint64>(0, deadline - clock.elapsed())));
            loop.exec();
            // The loop ends both on done() and on the timer; only this flag tells them apart.
            if (response.answered) break;
            // A question to the user is answered when the user is ready: waited for while it shows.
            if (clock.elapsed() < questionTimeoutMs && askingNow(bus)) {
                // With a timeoutMs of 5000, a question found open at 5000 ms moves the deadline to
                // about 5500, and the store is looked at again then.
                asked = true;
                deadline = int(clock.elapsed()) + kQuestionPollMs;
                continue;
            }
            // Answered in the store a moment ago: the portal goes on to the grab.
            if (asked) {
                // Clearing the flag grants this extra timeoutMs once: if it passes too and no
                // question is open, the loop ends.
                asked = false;
                deadline = int(clock.elapsed()) + timeoutMs;
                continue;
            }
            break;
        }
        // Done on every way out of the loop, before response goes out of scope.
        bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &response, slot);
        if (!response.answered) {
            closeRequest(bus, path);
            failure = clock.elapsed() >= questionTimeoutMs
                          ? QStringLiteral("the desktop's question whether Snipora may take screenshots "
                                           "was not answered within %1 s")
                                .arg(questionTimeoutMs / 1000)
                          : QStringLiteral("the desktop portal did not answer within %1 s")
                                .arg((timeoutMs + 999) / 1000);
            return;
        }
        const QString file = localFileFromUri(response.results.value(QStringLiteral("uri")).toString());
        // Success without a usable local file counts as a refusal too; a missing "uri" ends up
        // here as an empty path.
        if (response.code != 0 || file.isEmpty()) {
            failure =
                response.code == 1
                    ? QStringLiteral("the screenshot was declined at the desktop")
                    : QStringLiteral("the desktop portal refused the screenshot (%1)").arg(response.code);
            return;
        }
        // QImage decodes the whole file into memory here, so the file can go right afterwards.
        image = QImage(file);
        QFile::remove(file);
        if (image.isNull()) failure = QStringLiteral("unreadable screenshot file %1").arg(file);
    });
    worker->start();
    // The lambda writes image and failure, locals of this function, by reference. Waiting for the
    // thread makes them final before they are read, and a QThread must not be deleted while it
    // runs.
    worker->wait();
    delete worker;
    // On success this clears the caller's text, since failure is still empty.
    if (error) *error = failure;
    return image;
}
} // namespace PortalScreenshot

#include "portalscreenshot.moc"
