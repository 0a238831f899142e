/*
 * Carries out one command from the terminal by way of the resident instance. runCommandClient
 * first checks paths locally, then connects to the instance's socket, starting the instance if
 * nobody answers, sends the request as one frame and blocks until the reply is complete. Picture
 * data or the written path goes to standard output and messages to standard error, and the reply's
 * status becomes the exit status. A failure on the way ends the command through report.
 */
#include "command/commandclient.h"
#include "command/commandprotocol.h"
#include "command/commandserver.h"
#include "platform/userruntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <limits>

namespace
{
constexpr int kStartTimeoutMs = 20000;

// Keeps messages off standard output, where a script expects just the picture or path, and hands
// status back so a caller can report and return in one statement.
int report(int status, const QString &message)
{
    if (!message.isEmpty()) std::fprintf(stderr, "snipora: %s\n", qPrintable(message));
    std::fflush(stderr);
    return status;
}

// The checks that need no instance: a picture path that can be written, a file that is an image.
QString checkLocally(CaptureRequest *r)
{
    if (!r->path.isEmpty()) {
        const QFileInfo info(r->path);
        // The instance may run in another folder (startInstance gives it the root), so a relative
        // name has to be resolved here, against the caller's folder.
        r->path = info.absoluteFilePath();
        if (info.isDir()) {
            if (!info.isWritable()) return QStringLiteral("cannot write into the folder %1").arg(r->path);
        } else {
            const QFileInfo folder(info.absolutePath());
            if (!folder.isDir()) return QStringLiteral("the folder %1 does not exist").arg(folder.filePath());
            if (!folder.isWritable())
                return QStringLiteral("cannot write into the folder %1").arg(folder.filePath());
            if (info.exists() && !info.isWritable())
                return QStringLiteral("cannot overwrite %1").arg(r->path);
            const QByteArray suffix = info.suffix().toLower().toLatin1();
            if (r->kind == CommandKind::Record) {
                // For the format gif, clip.gif and clip.GIF pass, while clip.mp4 and a name
                // without a suffix are refused.
                if (suffix != r->format.toLatin1())
                    return QStringLiteral("%1: the name must end in .%2 for --format %2 (or name a folder)")
                        .arg(r->path, r->format);
            } else if (suffix != "png" && suffix != "jpg" && suffix != "jpeg")
                return QStringLiteral("%1: the name must end in .png, .jpg or .jpeg (or name a folder)")
                    .arg(r->path);
        }
    }
    if (r->kind == CommandKind::Pin) {
        const QFileInfo info(r->file);
        r->file = info.absoluteFilePath();
        if (!info.exists()) return QStringLiteral("%1 does not exist").arg(r->file);
        if (!info.isFile() || !info.isReadable()) return QStringLiteral("cannot read %1").arg(r->file);
        // canRead() probes for a known format without decoding the whole picture, so a damaged
        // image can still pass.
        QImageReader reader(r->file);
        if (!reader.canRead()) return QStringLiteral("%1 is not an image").arg(r->file);
    }
    return QString();
}

bool connectTo(QLocalSocket &socket, const QString &path)
{
    socket.connectToServer(path);
    return socket.waitForConnected(2000);
}

bool startInstance()
{
    // Detached and with its streams on the null device, the instance outlives this command and
    // does not hold the caller's terminal or pipe open.
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({QStringLiteral("--resident")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setWorkingDirectory(QDir::rootPath());
    return process.startDetached();
}
} // namespace

int runCommandClient(CaptureRequest request)
{
    const QString problem = checkLocally(&request);
    if (!problem.isEmpty()) return report(CommandUsage, problem);

    QString error;
    const QString folder = UserRuntime::directory(&error);
    if (folder.isEmpty()) return report(CommandFailed, QStringLiteral("no runtime folder: %1").arg(error));
    const QString path = commandSocketPath(folder);

    QLocalSocket socket;
    if (!connectTo(socket, path)) {
        if (!startInstance()) return report(CommandFailed, QStringLiteral("could not start Snipora"));
        QElapsedTimer clock;
        clock.start();
        // startDetached() returns before the new process listens, so the connection is tried again
        // every 50 ms. The clock is read after a failed try, which may itself take up to 2 s.
        while (!connectTo(socket, path)) {
            if (clock.elapsed() > kStartTimeoutMs)
                return report(
                    CommandFailed,
                    QStringLiteral("Snipora did not start within %1 s").arg(kStartTimeoutMs / 1000));
            QThread::msleep(50);
        }
    }

    socket.write(CommandProtocol::frame(CommandProtocol::encodeRequest(request)));
    if (!socket.waitForBytesWritten(5000))
        return report(CommandFailed, QStringLiteral("could not reach Snipora"));

    // A gui command waits for the user; the others for the delay and the capture.
    FrameReader reader(std::numeric_limits<int>::max() - 16);
    QByteArray header, raw;
    bool haveHeader = false;
    for (;;) {
        QByteArray payload;
        // The answer is two frames, the header and then the raw bytes. One read may bring both or
        // just a piece, so haveHeader lives outside the loops.
        while (reader.next(&payload)) {
            if (!haveHeader) {
                header = payload;
                haveHeader = true;
                continue;
            }
            raw = payload;
            CommandReply reply;
            if (!CommandReply::decode(header, raw, &reply))
                return report(CommandFailed, QStringLiteral("malformed answer from Snipora"));
            if (!reply.raw.isEmpty()) {
                std::fwrite(reply.raw.constData(), 1, size_t(reply.raw.size()), stdout);
            } else if (!reply.path.isEmpty()) {
                std::printf("%s\n", qPrintable(reply.path));
            }
            // A buffered write may fail only at the flush, for example on a full disk. That turns
            // a success into a failure, while a status other than CommandDone is passed on as it
            // is.
            if (std::fflush(stdout) != 0 && reply.status == CommandDone)
                return report(CommandFailed, QStringLiteral("cannot write to standard output"));
            return report(reply.status, reply.message);
        }
        // A closed socket may still hold the answer, so it counts as lost only once its buffer is
        // empty.
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            return report(CommandFailed, QStringLiteral("Snipora closed the connection without an answer"));
        // One second is the length of a single wait, not a limit on the command; while connected
        // the loop goes round again.
        if (socket.waitForReadyRead(1000) || socket.bytesAvailable() > 0) reader.append(socket.readAll());
    }
}
