// A stand-in for KWin's screenshot interface (org.kde.KWin.ScreenShot2), for tests on a private
// session bus. Usage: kwin_screenshot_peer CHOICE, where the file CHOICE names a picture or holds
// "refuse", read afresh for every call. CaptureScreen writes the picture's pixels raw into the
// caller's pipe, as KWin does, and answers their layout; "refuse" answers with KWin's error for
// programs whose desktop entry does not ask for the interface.
// Reports on stdout: "ready", "capture OUTPUT native-resolution=BOOL".
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QImage>
#include <QVariantMap>
#include <cstdio>
#include <unistd.h>

namespace
{
const QString kInterface = QStringLiteral("org.kde.KWin.ScreenShot2");

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}
} // namespace

class ScreenShot : public QDBusVirtualObject
{
public:
    QString choice;

    QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"org.kde.KWin.ScreenShot2\">"
                              "<method name=\"CaptureScreen\"><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"h\" direction=\"in\"/>"
                              "<arg type=\"a{sv}\" direction=\"out\"/></method>"
                              "<property name=\"Version\" type=\"u\" access=\"read\"/></interface>");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QList<QVariant> args = message.arguments();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            message.member() == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(4)))));
            return true;
        }
        if (message.interface() != kInterface || message.member() != QLatin1String("CaptureScreen")) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member()));
            return true;
        }
        const QVariantMap options = qdbus_cast<QVariantMap>(args.value(1));
        say(QStringLiteral("capture %1 native-resolution=%2")
                .arg(args.value(0).toString(), options.value(QStringLiteral("native-resolution")).toBool()
                                                   ? QStringLiteral("true")
                                                   : QStringLiteral("false")));
        QFile file(choice);
        const QString source =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
        const QImage picture = source == QLatin1String("refuse")
                                   ? QImage()
                                   : QImage(source).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull()) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized"),
                QStringLiteral("The process is not authorized to take a screenshot")));
            return true;
        }
        const QDBusUnixFileDescriptor pipe = args.value(2).value<QDBusUnixFileDescriptor>();
        // KWin answers first and writes afterwards; a picture larger than the pipe's buffer then
        // needs the caller to read while it waits.
        QVariantMap answer{{QStringLiteral("type"), QStringLiteral("raw")},
                           {QStringLiteral("width"), uint(picture.width())},
                           {QStringLiteral("height"), uint(picture.height())},
                           {QStringLiteral("stride"), uint(picture.bytesPerLine())},
                           {QStringLiteral("format"), uint(picture.format())}};
        connection.send(message.createReply(QVariant(answer)));
        const char *data = reinterpret_cast<const char *>(picture.constBits());
        qint64 left = picture.sizeInBytes();
        while (left > 0) {
            const ssize_t n = ::write(pipe.fileDescriptor(), data, size_t(left));
            if (n <= 0) break;
            data += n;
            left -= n;
        }
        return true;
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ScreenShot screenshot;
    screenshot.choice = app.arguments().value(1);
    QDBusConnection bus = QDBusConnection::sessionBus();
    bool owned = bus.isConnected() &&
                 bus.registerVirtualObject(QStringLiteral("/org/kde/KWin/ScreenShot2"), &screenshot);
    if (!owned || !bus.registerService(QStringLiteral("org.kde.KWin"))) {
        std::fprintf(stderr, "kwin_screenshot_peer: cannot own org.kde.KWin\n");
        return 1;
    }
    say(QStringLiteral("ready"));
    return app.exec();
}
