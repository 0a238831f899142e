#pragma once

#include "command/commandline.h"
#include "command/commandprotocol.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// The way back to one waiting command. The reply is sent once; later ones and replies to a
// command that has gone are dropped.
class CommandReplier
{
public:
    explicit CommandReplier(QLocalSocket *socket);
    void send(const CommandReply &reply);
    bool answered() const { return done; }
    // The command still waits: it was not answered and has not gone (e.g. ended with Ctrl+C).
    bool waiting() const;

private:
    QPointer<QLocalSocket> socket;
    bool done = false;
};
using CommandReplierPtr = std::shared_ptr<CommandReplier>;

// Listens on the user's command socket in the running instance.
class CommandServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const CaptureRequest &, const CommandReplierPtr &)>;
    CommandServer(Handler handler, QObject *parent = nullptr);
    // Replaces a socket left by a dead instance: the caller holds the instance lock.
    bool listen(const QString &socketPath, QString *error);

private:
    void accept();
    Handler handler;
    QLocalServer *server;
};

// Socket of the running instance in the user's runtime folder.
QString commandSocketPath(const QString &runtimeDirectory);
