/*
 * Accepts commands on a local socket, reads one request from each connection and passes it to the
 * handler with a replier for the answer. accept filters and counts the connections, and take sets
 * up the deadline, the frame reader and the replier for each. The handler may answer at once or
 * much later, since the replier is shared and holds the socket only weakly. Until then a timer
 * sends alive frames, and a disconnect reaches the handler's side through the replier.
 */
#include "command/commandserver.h"
#include "command/requestcheck.h"
#include "platform/userruntime.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace
{
constexpr int kListenCheckMs = 1000;

CommandReply usage(const QString &why)
{
    CommandReply r;
    r.status = CommandUsage;
    r.message = why;
    return r;
}
} // namespace

QString commandSocketPath(const QString &runtimeDirectory)
{
    return runtimeDirectory + QStringLiteral("/snipora.sock");
}

QString residentLogPath(const QString &runtimeDirectory)
{
    return runtimeDirectory + QStringLiteral("/snipora-resident.log");
}

CommandReplier::CommandReplier(QLocalSocket *s) : socket(s) {}

bool CommandReplier::waiting() const
{
    return !done && !left && socket && socket->state() == QLocalSocket::ConnectedState;
}

void CommandReplier::send(const CommandReply &reply)
{
    if (done) return;
    // Set before the disconnect below, so the disconnected signal that follows finds the request
    // answered and commandLeft does nothing.
    done = true;
    goneCallback = nullptr;
    if (!socket || socket->state() != QLocalSocket::ConnectedState) return;
    socket->write(reply.encode());
    socket->disconnectFromServer(); // after the bytes are written
}

// Marks the request as done as well, so a late send is dropped. It does nothing after a reply,
// which keeps the callback for commands that left unanswered.
void CommandReplier::commandLeft()
{
    if (done || left) return;
    left = true;
    done = true;
    if (goneCallback) {
        // Moved out before the call, so the callback can run only once and may set a new one
        // without destroying itself while running.
        const auto callback = std::move(goneCallback);
        goneCallback = nullptr;
        callback();
    }
}

CommandServer::CommandServer(Handler h, QObject *parent)
    : QObject(parent), handler(std::move(h)), server(new QLocalServer(this)), watchdog(new QTimer(this))
{
    connect(server, &QLocalServer::newConnection, this, &CommandServer::accept);
    // Qt closes the listener and removes its socket when an accept fails (too many open files);
    // no signal tells, so the listener is looked at now and then. A socket file removed by
    // someone else is made again the same way.
    connect(watchdog, &QTimer::timeout, this, &CommandServer::keepListening);
}

bool CommandServer::listen(const QString &socketPath, QString *error)
{
    path = socketPath;
    // A socket file left behind would make listen fail because the address is in use.
    QLocalServer::removeServer(socketPath);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        if (error) *error = server->errorString();
        return false;
    }
    watchdog->start(kListenCheckMs);
    return true;
}

void CommandServer::keepListening()
{
    // isListening() stays true after that shutdown (and socketDescriptor() crashes); the socket
    // file is gone.
    if (QFileInfo::exists(path)) return;
    // QLocalServer refuses to listen while it believes it is still listening, so it is closed
    // first. If listening fails, the watchdog keeps running and tries again a second later.
    server->close();
    QString error;
    if (!listen(path, &error))
        qWarning("snipora: commands stopped and could not listen again: %s", qPrintable(error));
}

void CommandServer::accept()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        // Connected before any check, so refused sockets are deleted too.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!UserRuntime::peerIsCurrentUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // With 64 open, a newcomer displaces the oldest connection still without a request. If all
        // 64 have sent theirs, the newcomer is turned away, and requests in progress are not
        // disturbed.
        if (open >= kMaxConnections) {
            // Room for the newcomer is made from connections that never said anything.
            waiting.removeAll(nullptr);
            if (waiting.isEmpty()) {
                socket->write(
                    usage(QStringLiteral("too many commands are waiting; try again later")).encode());
                socket->disconnectFromServer();
                continue;
            }
            QPointer<QLocalSocket> oldest = waiting.takeFirst();
            oldest->abort();
        }
        ++open;
        // Counted down on destruction, which covers every way a connection can end. Refused
        // sockets never reach this point and are not counted.
        connect(socket, &QObject::destroyed, this, [this] { --open; });
        take(socket);
    }
}

void CommandServer::take(QLocalSocket *socket)
{
    waiting.append(socket);
    // A child of the socket, so it goes away with it.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
    deadline->start(kRequestTimeoutMs);

    auto reader = std::make_shared<FrameReader>(CommandProtocol::kMaxRequestBytes);
    auto replier = std::make_shared<CommandReplier>(socket);
    auto taken = std::make_shared<bool>(false);
    connect(socket, &QLocalSocket::disconnected, this, [replier] { replier->commandLeft(); });
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, deadline, reader, replier, taken] {
        // Further bytes are read and thrown away so that they do not pile up in the socket.
        if (replier->answered() || *taken) {
            socket->readAll(); // one request per connection
            return;
        }
        reader->append(socket->readAll());
        QByteArray payload;
        // An incomplete frame just waits for more bytes, with the deadline still running.
        if (!reader->next(&payload)) {
            if (reader->broken()) replier->send(usage(QStringLiteral("request too large")));
            return;
        }
        *taken = true;
        deadline->stop();
        // From here on the connection can no longer be displaced by a newcomer.
        waiting.removeAll(socket);
        CaptureRequest request;
        QString why;
        if (!CommandProtocol::decodeRequest(payload, &request, &why)) {
            replier->send(usage(why));
            return;
        }
        // An empty string means that the request may go on.
        why = checkRequestFiles(&request);
        if (!why.isEmpty()) {
            replier->send(usage(why));
            return;
        }
        // Tells the command that the instance is alive while its request waits (a delay, the user).
        socket->write(CommandProtocol::aliveFrame());
        auto *alive = new QTimer(socket);
        connect(alive, &QTimer::timeout, socket, [socket, replier] {
            // After the reply, another empty frame would trail the two frames that end the
            // exchange.
            if (!replier->answered()) socket->write(CommandProtocol::aliveFrame());
        });
        alive->start(CommandProtocol::kAliveIntervalMs);
        // Called last because the handler may reply at once, and the first alive frame has to come
        // before that reply.
        handler(request, replier);
    });
}
