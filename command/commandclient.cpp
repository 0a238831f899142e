#include "command/commandclient.h"
#include "command/commandprotocol.h"
#include "command/commandserver.h"
#include "command/requestcheck.h"
#include "platform/userruntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int kStartTimeoutMs = 20000;

int report(int status, const QString &message)
{
    if (!message.isEmpty()) std::fprintf(stderr, "snipora: %s\n", qPrintable(message));
    std::fflush(stderr);
    return status;
}

// Everything that reaches standard output must get there: a full disk or a closed pipe is a
// failure, not a success with nothing written.
bool writeOut(const QByteArray &bytes)
{
    if (!bytes.isEmpty() &&
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        return false;
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int printReply(const CommandReply &reply)
{
    QByteArray out;
    if (!reply.raw.isEmpty())
        out = reply.raw;
    else if (!reply.path.isEmpty())
        out = reply.path.toLocal8Bit() + '\n';
    errno = 0;
    if (!writeOut(out)) {
        const int error = errno;
        const QString why =
            error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("write error");
        if (reply.status != CommandDone) return report(reply.status, reply.message);
        return report(CommandFailed, QStringLiteral("cannot write to standard output: %1").arg(why));
    }
    return report(reply.status, reply.message);
}

bool connectTo(QLocalSocket &socket, const QString &path)
{
    socket.connectToServer(path);
    return socket.waitForConnected(2000);
}

// The instance's own diagnostics go to a file of the runtime folder, so that a start that fails
// can be explained by the command that made it.
bool startInstance(const QString &logPath, qint64 *pid)
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({QStringLiteral("--resident")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(logPath);
    process.setWorkingDirectory(QDir::rootPath());
    return process.startDetached(pid);
}

// The instance's last words, for the command's own standard error.
QString startLog(const QString &logPath)
{
    constexpr qint64 kTail = 4000;
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    if (file.size() > kTail) file.seek(file.size() - kTail);
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

int startFailure(const QString &what, const QString &logPath)
{
    const QString log = startLog(logPath);
    if (log.isEmpty()) return report(CommandFailed, what);
    return report(CommandFailed, QStringLiteral("%1; it said:\n%2").arg(what, log));
}
} // namespace

int runCommandClient(CaptureRequest request)
{
    request.folder = QDir::currentPath();
    const QString problem = checkRequestFiles(&request);
    if (!problem.isEmpty()) return report(CommandUsage, problem);

    QString error;
    const QString folder = UserRuntime::directory(&error);
    if (folder.isEmpty()) return report(CommandFailed, QStringLiteral("no runtime folder: %1").arg(error));
    const QString path = commandSocketPath(folder);

    QLocalSocket socket;
    if (!connectTo(socket, path)) {
        const QString logPath = residentLogPath(folder);
        qint64 pid = 0;
        if (!startInstance(logPath, &pid))
            return report(CommandFailed, QStringLiteral("could not start Snipora"));
        QElapsedTimer clock;
        clock.start();
        while (!connectTo(socket, path)) {
            // One that ended quietly may have lost a race with another start, which will listen
            // soon; one that said something has failed.
            if (!UserRuntime::processRunning(pid) && !startLog(logPath).isEmpty() && !connectTo(socket, path))
                return startFailure(QStringLiteral("Snipora ended while starting"), logPath);
            if (clock.elapsed() > kStartTimeoutMs)
                return startFailure(
                    QStringLiteral("Snipora did not start within %1 s").arg(kStartTimeoutMs / 1000), logPath);
            QThread::msleep(50);
        }
    }

    socket.write(CommandProtocol::frame(CommandProtocol::encodeRequest(request)));
    if (!socket.waitForBytesWritten(5000))
        return report(CommandFailed, QStringLiteral("could not reach Snipora"));

    // A gui command waits for the user, the others for the delay and the capture; meanwhile the
    // instance says now and then that it is alive, so silence means it is stopped or hung.
    FrameReader reader(CommandProtocol::kMaxReplyBytes);
    QByteArray header;
    bool haveHeader = false;
    QElapsedTimer silence;
    silence.start();
    for (;;) {
        QByteArray payload;
        while (reader.next(&payload)) {
            silence.restart();
            if (!haveHeader) {
                if (payload.isEmpty()) continue; // alive
                header = payload;
                haveHeader = true;
                continue;
            }
            CommandReply reply;
            if (!CommandReply::decode(header, payload, &reply))
                return report(CommandFailed, QStringLiteral("malformed answer from Snipora"));
            return printReply(reply);
        }
        if (reader.broken()) return report(CommandFailed, QStringLiteral("malformed answer from Snipora"));
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            return report(CommandFailed, QStringLiteral("Snipora closed the connection without an answer"));
        if (silence.elapsed() > CommandProtocol::kSilenceLimitMs)
            return report(CommandFailed,
                          QStringLiteral("Snipora has not answered for %1 s: it may be stopped or hung "
                                         "(its process id is in %2)")
                              .arg(CommandProtocol::kSilenceLimitMs / 1000)
                              .arg(folder + QStringLiteral("/snipora.lock")));
        if (socket.waitForReadyRead(1000) || socket.bytesAvailable() > 0) {
            const QByteArray bytes = socket.readAll();
            if (!bytes.isEmpty()) silence.restart();
            reader.append(bytes);
        }
    }
}
