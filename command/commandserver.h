#pragma once

#include "command/commandline.h"
#include "command/commandprotocol.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QTimer;

// The way back to one waiting command. The reply is sent once; later ones and replies to a
// command that has gone are dropped.
class CommandReplier
{
public:
    explicit CommandReplier(QLocalSocket *socket);
    void send(const CommandReply &reply);
    bool answered() const { return done; }
    // The command went away (Ctrl+C, killed) before its reply: what it asked for is dropped.
    bool gone() const { return left; }
    // Called once when the command goes away unanswered; replaces an earlier callback.
    void onGone(std::function<void()> callback) { goneCallback = std::move(callback); }
    void commandLeft();
    // The command still waits: it was not answered and has not gone (e.g. ended with Ctrl+C).
    bool waiting() const;

private:
    QPointer<QLocalSocket> socket;
    bool done = false;
    bool left = false;
    std::function<void()> goneCallback;
};
using CommandReplierPtr = std::shared_ptr<CommandReplier>;

// Listens on the user's command socket in the running instance. A connection has a few seconds
// to send its request, only so many may be open at once, and a listener the system shut (a
// failed accept) is opened again, so no number of stray connections takes commands down.
class CommandServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const CaptureRequest &, const CommandReplierPtr &)>;
    CommandServer(Handler handler, QObject *parent = nullptr);
    // Replaces a socket left by a dead instance: the caller holds the instance lock.
    bool listen(const QString &socketPath, QString *error);

    static constexpr int kRequestTimeoutMs = 5000;
    static constexpr int kMaxConnections = 64;

private:
    void accept();
    void take(QLocalSocket *socket);
    void keepListening();
    Handler handler;
    QLocalServer *server;
    QTimer *watchdog;
    QString path;
    // Open connections that have not sent their request yet, oldest first.
    QList<QPointer<QLocalSocket>> waiting;
    int open = 0;
};

// Socket of the running instance in the user's runtime folder.
QString commandSocketPath(const QString &runtimeDirectory);
// Where an instance started by a command writes its diagnostics, in the same folder.
QString residentLogPath(const QString &runtimeDirectory);
