#include "command/commandserver.h"
#include "platform/userruntime.h"

#include <QLocalServer>
#include <QLocalSocket>

QString commandSocketPath(const QString &runtimeDirectory)
{
    return runtimeDirectory + QStringLiteral("/snipora.sock");
}

CommandReplier::CommandReplier(QLocalSocket *s) : socket(s) {}

bool CommandReplier::waiting() const
{
    return !done && socket && socket->state() == QLocalSocket::ConnectedState;
}

void CommandReplier::send(const CommandReply &reply)
{
    if (done) return;
    done = true;
    if (!socket || socket->state() != QLocalSocket::ConnectedState) return;
    socket->write(reply.encode());
    socket->disconnectFromServer(); // after the bytes are written
}

CommandServer::CommandServer(Handler h, QObject *parent)
    : QObject(parent), handler(std::move(h)), server(new QLocalServer(this))
{
    connect(server, &QLocalServer::newConnection, this, &CommandServer::accept);
}

bool CommandServer::listen(const QString &socketPath, QString *error)
{
    QLocalServer::removeServer(socketPath);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (server->listen(socketPath)) return true;
    if (error) *error = server->errorString();
    return false;
}

void CommandServer::accept()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!UserRuntime::peerIsCurrentUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        auto reader = std::make_shared<FrameReader>(CommandProtocol::kMaxRequestBytes);
        auto replier = std::make_shared<CommandReplier>(socket);
        auto taken = std::make_shared<bool>(false);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reader, replier, taken] {
            if (replier->answered() || *taken) {
                socket->readAll(); // one request per connection
                return;
            }
            reader->append(socket->readAll());
            QByteArray payload;
            if (!reader->next(&payload)) {
                if (reader->broken()) {
                    CommandReply r;
                    r.status = CommandUsage;
                    r.message = QStringLiteral("request too large");
                    replier->send(r);
                }
                return;
            }
            CaptureRequest request;
            QString why;
            if (!CommandProtocol::decodeRequest(payload, &request, &why)) {
                CommandReply r;
                r.status = CommandUsage;
                r.message = why;
                replier->send(r);
                return;
            }
            *taken = true;
            handler(request, replier);
        });
    }
}
