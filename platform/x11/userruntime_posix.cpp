#include "platform/userruntime.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString systemError(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// A real folder (not a link) owned by this user, made private. Empty with error otherwise.
QString privateFolder(const QString &path, bool create, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (create && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = systemError(QStringLiteral("cannot create"), path);
        return QString();
    }
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0) {
        if (error) *error = systemError(QStringLiteral("cannot read"), path);
        return QString();
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        if (error) *error = QStringLiteral("%1 is not a folder of this user").arg(path);
        return QString();
    }
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        if (error) *error = systemError(QStringLiteral("cannot make private"), path);
        return QString();
    }
    return path;
}
} // namespace

QString UserRuntime::directory(const QByteArray &xdgRuntimeDir, const QString &runUserBase,
                               const QString &fallbackBase, QString *error)
{
    if (!xdgRuntimeDir.isEmpty()) return privateFolder(QFile::decodeName(xdgRuntimeDir), false, error);
    const QString uid = QString::number(::getuid());
    const QString runUser = runUserBase + QLatin1Char('/') + uid;
    struct stat st = {};
    if (::lstat(QFile::encodeName(runUser).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid())
        return privateFolder(runUser, false, error);
    return privateFolder(fallbackBase + QStringLiteral("/snipora-") + uid, true, error);
}

QString UserRuntime::directory(QString *error)
{
    return directory(qgetenv("XDG_RUNTIME_DIR"), QStringLiteral("/run/user"), QStringLiteral("/tmp"), error);
}

bool UserRuntime::peerIsCurrentUser(qintptr socketDescriptor)
{
    struct ucred cred = {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

bool UserRuntime::processRunning(qint64 pid)
{
    if (pid <= 0) return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return false;
    // A detached process that died waits for its adopter to reap it: dead all the same.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) != "Z";
}

ProcessLock::~ProcessLock()
{
    if (fd >= 0) ::close(fd);
}

bool ProcessLock::tryLock(const QString &path, bool *busy, QString *error)
{
    if (busy) *busy = false;
    if (fd >= 0) return true;
    const int f =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0) {
        if (error) *error = systemError(QStringLiteral("cannot open"), path);
        return false;
    }
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (busy) *busy = held;
        if (error && !held) *error = systemError(QStringLiteral("cannot lock"), path);
        ::close(f);
        return false;
    }
    // The holder's id in the file, for people and scripts looking for the instance.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(f, 0) == 0) {
        [[maybe_unused]] ssize_t n = ::pwrite(f, pid.constData(), size_t(pid.size()), 0);
    }
    fd = f;
    return true;
}
