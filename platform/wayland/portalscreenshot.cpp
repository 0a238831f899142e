#include "platform/wayland/portalscreenshot.h"

#include <QAtomicInt>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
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
} // namespace

// Receives the Request's Response in the worker thread.
class PortalResponse : public QObject
{
    Q_OBJECT
public:
    bool answered = false;
    uint code = 2;
    QVariantMap results;

public slots:
    void onResponse(uint response, const QVariantMap &values)
    {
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
    if (desktop.isEmpty() || imageSize.isEmpty()) return QRect();
    const double fx = double(imageSize.width()) / desktop.width();
    const double fy = double(imageSize.height()) / desktop.height();
    const QRect r = screen.translated(-desktop.topLeft());
    const int left = int(std::lround(r.left() * fx));
    const int top = int(std::lround(r.top() * fy));
    const int right = int(std::lround((r.left() + r.width()) * fx));
    const int bottom = int(std::lround((r.top() + r.height()) * fy));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & QRect(QPoint(0, 0), imageSize);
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

QImage grabDesktop(int timeoutMs, QString *error)
{
    static QAtomicInt serial;
    QImage image;
    QString failure;
    // The Response arrives as a signal, which needs an event loop; a thread of its own keeps the
    // caller's events (and any capture they would start) out of the wait.
    QThread *worker = QThread::create([&] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            failure = QStringLiteral("no session bus");
            return;
        }
        const QString token = QStringLiteral("snipora%1").arg(serial.fetchAndAddRelaxed(1) + 1);
        QString path = requestPath(bus.baseService(), token);
        PortalResponse response;
        QEventLoop loop;
        QObject::connect(&response, &PortalResponse::done, &loop, &QEventLoop::quit);
        const char *slot = SLOT(onResponse(uint, QVariantMap));
        bus.connect(kService, path, kRequest, QStringLiteral("Response"), &response, slot);

        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kScreenshot, QStringLiteral("Screenshot"));
        call << QString()
             << QVariantMap{{QStringLiteral("handle_token"), token},
                            {QStringLiteral("interactive"), false},
                            {QStringLiteral("modal"), false}};
        const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &response, slot);
            failure =
                reply.errorMessage().isEmpty() ? QStringLiteral("no portal answer") : reply.errorMessage();
            return;
        }
        // Portals older than the handle token answer on a path of their own choosing.
        const QString answered = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (!answered.isEmpty() && answered != path) {
            bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &response, slot);
            path = answered;
            bus.connect(kService, path, kRequest, QStringLiteral("Response"), &response, slot);
        }
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        if (!response.answered) loop.exec();
        bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &response, slot);
        if (!response.answered) {
            failure = QStringLiteral("the portal did not answer in time");
            return;
        }
        const QString file = localFileFromUri(response.results.value(QStringLiteral("uri")).toString());
        if (response.code != 0 || file.isEmpty()) {
            failure = QStringLiteral("the portal refused the screenshot (%1)").arg(response.code);
            return;
        }
        image = QImage(file);
        QFile::remove(file);
        if (image.isNull()) failure = QStringLiteral("unreadable screenshot file %1").arg(file);
    });
    worker->start();
    worker->wait();
    delete worker;
    if (error) *error = failure;
    return image;
}
} // namespace PortalScreenshot

#include "portalscreenshot.moc"
