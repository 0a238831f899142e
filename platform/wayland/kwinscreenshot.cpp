/*
 * Fetches the picture of one output from KWin: the request and its answer go over D-Bus, the
 * pixels through a pipe. grabOutput makes the pipe, hands KWin the write end, then alternates
 * between draining the read end and looking for the answer, whose stride and height say how many
 * bytes to wait for. imageFromAnswer checks that layout against the bytes before a QImage is laid
 * over them. Nothing is kept from one call to the next.
 */
#include "platform/wayland/kwinscreenshot.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
const QString kService = QStringLiteral("org.kde.KWin");
const QString kPath = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString kInterface = QStringLiteral("org.kde.KWin.ScreenShot2");

// Whatever is in the pipe now, without waiting longer than waitMs for it.
bool readAvailable(int fd, int waitMs, QByteArray *bytes)
{
    pollfd p = {fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    // A quiet pipe and an interrupted wait both count as "nothing yet", so the caller goes on;
    // another poll error returns false and ends its loop.
    if (ready <= 0) return ready == 0 || errno == EINTR;
    char chunk[65536];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) bytes->append(chunk, int(n));
    // A read of 0 bytes is the end of the pipe and returns false like a real error. One call takes
    // at most 64 KiB, so a whole picture needs many.
    return n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
}
} // namespace

namespace KWinScreenShot
{
bool isAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("Version");
    // Any normal reply will do; the version itself is not looked at. This can block for up to 2 s.
    return bus.call(get, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

QImage imageFromAnswer(const QByteArray &bytes, const QVariantMap &answer)
{
    const int width = answer.value(QStringLiteral("width")).toInt();
    const int height = answer.value(QStringLiteral("height")).toInt();
    const int stride = answer.value(QStringLiteral("stride")).toInt();
    const int format = answer.value(QStringLiteral("format")).toInt();
    // A missing key reads as 0, so an incomplete answer ends here. The range check has to come
    // before the cast to QImage::Format.
    if (width <= 0 || height <= 0 || format <= QImage::Format_Invalid || format >= QImage::NImageFormats)
        return QImage();
    const QImage::Format f = QImage::Format(format);
    const int depth = QImage::toPixelFormat(f).bitsPerPixel();
    // A row needs its bits rounded up to whole bytes: 1920 pixels of 32 bits need a stride of at
    // least 7680. The product is taken in 64 bits so that a huge height cannot wrap round and
    // pass.
    if (depth <= 0 || stride < (width * depth + 7) / 8 || qint64(stride) * height > bytes.size())
        return QImage();
    // A copy of its own: the bytes go with this call.
    return QImage(reinterpret_cast<const uchar *>(bytes.constData()), width, height, stride, f)
        .convertToFormat(QImage::Format_RGB32);
}

QImage grabOutput(const QString &outputName, int timeoutMs, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return QImage();
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return fail(QStringLiteral("there is no session bus to reach KWin"));
    int fds[2];
    // O_CLOEXEC keeps both ends out of programs this process starts meanwhile.
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(QStringLiteral("no pipe for KWin's picture"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CaptureScreen"));
    call << outputName
         << QVariantMap{{QStringLiteral("native-resolution"), true},
                        {QStringLiteral("include-cursor"), false}}
         << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
    QElapsedTimer clock;
    clock.start();
    QDBusPendingCall pending = bus.asyncCall(call, timeoutMs);
    ::close(fds[1]);
    // The sent message keeps a copy of the write end, so the end of KWin's writing is not seen:
    // the answer says how much comes. KWin may write before it answers, so the pipe is read
    // meanwhile.
    QByteArray bytes;
    QVariantMap answer;
    // -1 means that KWin has not answered yet. An answer without a size makes it 0, which ends the
    // loop and leaves the refusal to imageFromAnswer.
    qint64 expected = -1;
    bool broken = false;
    while (clock.elapsed() < timeoutMs && (expected < 0 || bytes.size() < expected) && !broken) {
        // The 10 ms wait also paces the loop: with an empty pipe the answer is looked for about a
        // hundred times a second.
        broken = !readAvailable(fds[0], 10, &bytes);
        if (expected >= 0 || !pending.isFinished()) continue;
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ::close(fds[0]);
            return fail(QStringLiteral("KWin refused the screenshot: %1").arg(reply.errorMessage()));
        }
        answer = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        // For a stride of 7680 and a height of 1080 this is 8294400 bytes. Bytes read before the
        // answer came already count towards it.
        expected = qint64(answer.value(QStringLiteral("stride")).toInt()) *
                   answer.value(QStringLiteral("height")).toInt();
    }
    ::close(fds[0]);
    if (expected < 0 || bytes.size() < expected)
        return fail(QStringLiteral("KWin's picture did not arrive within %1 s").arg(timeoutMs / 1000));
    const QImage image = imageFromAnswer(bytes, answer);
    if (image.isNull()) return fail(QStringLiteral("KWin's picture could not be read"));
    return image;
}
} // namespace KWinScreenShot
