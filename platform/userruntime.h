#pragma once

#include <QByteArray>
#include <QString>

// Where this user's one instance keeps its lock and command socket. The place depends on the user
// alone, never on TMPDIR, so every copy started by the same user finds the same instance.
namespace UserRuntime
{
// $XDG_RUNTIME_DIR when set, else /run/user/<uid> when it is this user's, else
// <home>/.cache/snipora-runtime (the account's home, which no other user can write to). The folder
// must belong to the user; it is made private (0700). Empty with error, saying what is wrong, on
// failure.
QString directory(QString *error);
// The same rule with its inputs given (tests): xdgRuntimeDir as the variable's value, runUserBase
// for /run/user and homeFolder for the account's home.
QString directory(const QByteArray &xdgRuntimeDir, const QString &runUserBase, const QString &homeFolder,
                  QString *error);
// True when the other end of a connected local socket runs as this user.
bool peerIsCurrentUser(qintptr socketDescriptor);
// True while the process runs (not ended, not a zombie awaiting its parent).
bool processRunning(qint64 pid);
} // namespace UserRuntime

// An exclusive lock on a file, held until the object goes. The kernel drops it when the process
// dies, however it dies, so a crash never leaves a lock behind. The holder writes its process id
// into the file.
class ProcessLock
{
public:
    ProcessLock() = default;
    ~ProcessLock();
    ProcessLock(const ProcessLock &) = delete;
    ProcessLock &operator=(const ProcessLock &) = delete;
    // False when another process holds it (busy) or the file cannot be opened (error set).
    bool tryLock(const QString &path, bool *busy, QString *error);

private:
    int fd = -1;
};
