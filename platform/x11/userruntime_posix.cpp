/*
 * Finds a private folder for the lock, takes the lock that marks the running instance, and answers
 * questions about other processes. The folder comes from XDG_RUNTIME_DIR if set, else from the
 * per-user run folder, else from the account's home. The lock is an flock held through an open
 * descriptor, so it lasts as long as the ProcessLock object or the process, and a leftover file
 * alone blocks nobody.
 */
#include "platform/userruntime.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString systemError(const QString &what, const QString &path)
{
    // The reason comes from errno, so this must run before another call can overwrite it.
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// A real folder (not a link) owned by this user, made private. Empty with error otherwise.
QString privateFolder(const QString &path, bool create, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is no failure here; the checks below decide whether it is acceptable.
    if (create && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = systemError(QStringLiteral("cannot create"), path);
        return QString();
    }
    struct stat st = {};
    // lstat looks at the entry itself, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(native.constData(), &st) != 0) {
        if (error) *error = systemError(QStringLiteral("cannot read"), path);
        return QString();
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        if (error) *error = QStringLiteral("%1 is not a folder of this user").arg(path);
        return QString();
    }
    // Mode 0755 leaves 055 after the mask and is changed to 0700; a folder already at 0700 is not
    // touched.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        if (error) *error = systemError(QStringLiteral("cannot make private"), path);
        return QString();
    }
    return path;
}
} // namespace

QString UserRuntime::directory(const QByteArray &xdgRuntimeDir, const QString &runUserBase,
                               const QString &homeFolder, QString *error)
{
    if (!xdgRuntimeDir.isEmpty()) {
        // Once the variable is set its folder is the only candidate: a failure is reported, with
        // no fallback to the places below.
        const QString folder = privateFolder(QFile::decodeName(xdgRuntimeDir), false, error);
        if (folder.isEmpty() && error) *error = QStringLiteral("XDG_RUNTIME_DIR: ") + *error;
        return folder;
    }
    const QString uid = QString::number(::getuid());
    const QString runUser = runUserBase + QLatin1Char('/') + uid;
    struct stat st = {};
    if (::lstat(QFile::encodeName(runUser).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid())
        return privateFolder(runUser, false, error);
    // Not a shared folder such as /tmp, where another user could create the name first; the home
    // folder is the user's alone.
    if (homeFolder.isEmpty() || !QFileInfo(homeFolder).isDir()) {
        if (error)
            *error = QStringLiteral("no private folder for the lock: XDG_RUNTIME_DIR is not set, %1 does not "
                                    "exist and the home folder \"%2\" is missing")
                         .arg(runUser, homeFolder);
        return QString();
    }
    const QString cache = homeFolder + QStringLiteral("/.cache");
    // An existing cache folder keeps its mode; only the folder inside it is made private.
    if (::mkdir(QFile::encodeName(cache).constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("no private folder for the lock: XDG_RUNTIME_DIR is not set, %1 does not "
                                    "exist, and ")
                         .arg(runUser) +
                     systemError(QStringLiteral("cannot create"), cache);
        return QString();
    }
    const QString folder = privateFolder(cache + QStringLiteral("/snipora-runtime"), true, error);
    if (folder.isEmpty() && error)
        *error =
            QStringLiteral("no private folder for the lock: XDG_RUNTIME_DIR is not set, %1 does not exist, "
                           "and ")
                .arg(runUser) +
            *error;
    return folder;
}

QString UserRuntime::directory(QString *error)
{
    // The home of the account, not $HOME: every copy started by the user finds the same folder.
    const struct passwd *account = ::getpwuid(::getuid());
    // An account without an entry gives an empty home, which the overload rejects if it gets that
    // far.
    const QString home = account && account->pw_dir ? QFile::decodeName(account->pw_dir) : QString();
    return directory(qgetenv("XDG_RUNTIME_DIR"), QStringLiteral("/run/user"), home, error);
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
    // Signal 0 delivers nothing and only tests for existence; a refusal for lack of permission
    // still means the process is there.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return false;
    // A detached process that died waits for its adopter to reap it: dead all the same.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself contain some, so the last one counts.
    // In "42 (a) b) Z 1" it is at index 8, and the state letter follows at index 10.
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
    // One object holds one lock: while it is held, a further call succeeds without looking at the
    // path.
    if (fd >= 0) return true;
    // No O_TRUNC here: a process that then fails to get the lock would wipe the holder's id.
    const int f =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0) {
        if (error)
            *error = errno == ELOOP ? QStringLiteral("%1 is a link, not a lock file: remove it").arg(path)
                                    : systemError(QStringLiteral("cannot open"), path);
        return false;
    }
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        // A lock held elsewhere is reported through busy alone; error is filled only for real
        // failures.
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
