/*
 * Gives newly shown dialogs the keyboard focus under sway by sending it a focus command over its
 * IPC socket. An application-wide event filter notices a dialog window being exposed and starts
 * askToFocus, which sends the command and reads the reply. A refused command is sent again on a
 * new socket until it succeeds, the window is hidden or destroyed, or the attempts run out.
 */
#include "platform/wayland/dialogfocus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <cstring>
#include <memory>

namespace
{
// At 25 ms apart, 40 attempts go on for about a second, plus the time the answers take.
constexpr int kAttempts = 40;
constexpr int kRetryMs = 25;
const QByteArray kMagic = QByteArrayLiteral("i3-ipc");

// Asks sway to focus the window, again a little later while sway has not mapped it yet.
void askToFocus(const QString &socketPath, QPointer<QWindow> window, int attemptsLeft)
{
    if (!window || !window->isVisible() || attemptsLeft <= 0) return;
    auto *socket = new QLocalSocket(window);
    auto retry = [socketPath, window, attemptsLeft] {
        QTimer::singleShot(kRetryMs, window, [socketPath, window, attemptsLeft] {
            askToFocus(socketPath, window, attemptsLeft - 1);
        });
    };
    auto answer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, answer, retry] {
        answer->append(socket->readAll());
        // The reply may come in pieces. Its header is 14 bytes: 6 of magic, 4 of payload length, 4
        // of type; a 20-byte payload is complete at 34.
        if (answer->size() < 14) return;
        quint32 length = 0;
        std::memcpy(&length, answer->constData() + 6, sizeof length);
        if (quint32(answer->size()) < 14 + length) return;
        const bool done = DialogFocus::commandSucceeded(answer->mid(14, int(length)));
        socket->disconnectFromServer();
        socket->deleteLater();
        if (!done) retry();
    });
    // A failed connection ends the attempts without a retry; deleteLater keeps the socket valid
    // for the write below even if connecting fails at once.
    QObject::connect(socket, &QLocalSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
    socket->connectToServer(socketPath);
    socket->write(DialogFocus::ipcMessage(
        0, DialogFocus::focusCommand(QCoreApplication::applicationPid(), window->title())));
}

class DialogWatcher : public QObject
{
public:
    explicit DialogWatcher(const QString &socket, QObject *parent) : QObject(parent), socketPath(socket) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose && event->type() != QEvent::Hide) return false;
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window || window->type() != Qt::Dialog || !window->transientParent()) return false;
        if (event->type() == QEvent::Hide) {
            opened.remove(window);
        } else if (window->isExposed() && !opened.contains(window)) {
            // Expose can repeat while a dialog is open; the set allows one round of requests per
            // showing, and Hide clears the entry.
            opened.insert(window);
            askToFocus(socketPath, window, kAttempts);
        }
        return false;
    }

private:
    QString socketPath;
    QSet<QWindow *> opened;
};
} // namespace

namespace DialogFocus
{
QByteArray focusCommand(qint64 pid, const QString &title)
{
    // The title as a regular expression that matches only itself, inside sway's double quotes.
    QString pattern;
    for (const QChar c : title) {
        if (QStringLiteral("\\^$.|?*+()[]{}\"").contains(c)) pattern += QLatin1Char('\\');
        pattern += c;
    }
    // The pid keeps other programs' windows of the same title out. For pid 42 and title Save? the
    // result is [pid=42 title="^Save\?$"] focus.
    return QStringLiteral("[pid=%1 title=\"^%2$\"] focus").arg(pid).arg(pattern).toUtf8();
}

QByteArray ipcMessage(quint32 type, const QByteArray &payload)
{
    // In the machine's own byte order, as sway reads it.
    QByteArray message = kMagic;
    const quint32 numbers[2] = {quint32(payload.size()), type};
    message.append(reinterpret_cast<const char *>(numbers), sizeof numbers);
    message.append(payload);
    return message;
}

bool commandSucceeded(const QByteArray &answer)
{
    const QJsonArray results = QJsonDocument::fromJson(answer).array();
    // An unreadable reply also gives an empty array, so it counts as a failure and leads to a
    // retry.
    if (results.isEmpty()) return false;
    for (const QJsonValue &r : results)
        if (!r.toObject().value(QStringLiteral("success")).toBool()) return false;
    return true;
}

void install(QObject *application)
{
    const QString socket = QString::fromLocal8Bit(qgetenv("SWAYSOCK"));
    if (socket.isEmpty() || !application) return;
    application->installEventFilter(new DialogWatcher(socket, application));
}
} // namespace DialogFocus
