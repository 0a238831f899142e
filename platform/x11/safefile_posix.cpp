/*
 * Replaces a file by writing a staged file beside it and renaming that over the target, and opens
 * files for reading if they are regular ones. AtomicFile::open() resolves the path itself, one
 * component at a time, and keeps a descriptor of the final folder; creating, renaming and
 * unlinking go through it, so moving a parent folder meanwhile does not redirect them. Data is
 * written through the QFile between open() and commit(), which flushes, syncs and renames.
 * cancel(), also run by the destructor, discards a staged file that was not committed.
 */
#include "platform/safefile.h"

#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// As many links as the kernel follows in one path.
constexpr int maxLinks = 40;

// A link is followed only when its owner could have written the place it leads to anyway: this
// user, the system, or the owner of a folder nobody else may change.
bool trustedLink(const struct stat &link, const struct stat &folder)
{
    const uid_t me = ::geteuid();
    if (link.st_uid == me || link.st_uid == 0) return true;
    // A link owned by the folder's owner passes in a 0755 folder; in a 1777 one both tested bits
    // are set and it is refused.
    return link.st_uid == folder.st_uid && (folder.st_mode & (S_ISVTX | S_IWOTH)) == 0;
}

// "//a/./b/" gives a and b. Leading and trailing slashes are lost, so callers test for them on the
// original path. ".." is kept, because its meaning depends on where a link before it leads.
QList<QByteArray> components(const QByteArray &path)
{
    QList<QByteArray> parts;
    for (const QByteArray &p : path.split('/'))
        if (!p.isEmpty() && p != ".") parts << p;
    return parts;
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// "/home/a" gives "/home"; "/home" has its slash at 0 and gives "/".
QByteArray parentOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The state of one path resolution. fd is the folder reached so far, and names are looked up
// relative to it. The destructor closes it, unless open() has taken it over and left -1 here.
struct Walk {
    int fd = -1;
    QByteArray where; // the folder fd stands for, for messages
    AtomicFile::Failure why = AtomicFile::Failure::None;
    int error = 0;
    QByteArray failedAt;
    // Counted over the whole walk and not reset by restart(), so links that lead in a circle end
    // with ELOOP at the 41st.
    int links = 0;

    ~Walk()
    {
        if (fd >= 0) ::close(fd);
    }
    bool fail(AtomicFile::Failure w, int e, const QByteArray &at)
    {
        why = w;
        error = e;
        failedAt = at;
        return false;
    }
    bool restart(bool absolute)
    {
        if (fd >= 0) ::close(fd);
        // O_PATH gives a descriptor good for the *at calls without needing read permission on the
        // folder.
        fd = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return fail(AtomicFile::Failure::System, errno, absolute ? "/" : ".");
        if (absolute) {
            where = "/";
        } else {
            char buffer[4096];
            where = ::getcwd(buffer, sizeof buffer) ? QByteArray(buffer) : QByteArray(".");
        }
        return true;
    }
    // Reads a link found at name in the current folder and puts its parts in front of the rest.
    bool follow(const QByteArray &name, const struct stat &link, QList<QByteArray> &rest)
    {
        struct stat folder = {};
        if (::fstat(fd, &folder) != 0) return fail(AtomicFile::Failure::System, errno, where);
        const QByteArray at = joined(where, name);
        if (!trustedLink(link, folder)) return fail(AtomicFile::Failure::ForeignLink, 0, at);
        if (++links > maxLinks) return fail(AtomicFile::Failure::System, ELOOP, at);
        // One byte more than the reported length: for an 11-byte link the buffer is 12, so a
        // result of 12 means the link may have been cut off and is refused below. Links under
        // /proc can report 0 and get 4096.
        QByteArray to(int(link.st_size > 0 ? link.st_size : 4095) + 1, '\0');
        const ssize_t n = ::readlinkat(fd, name.constData(), to.data(), size_t(to.size()));
        if (n < 0) return fail(AtomicFile::Failure::System, errno, at);
        if (n >= to.size()) return fail(AtomicFile::Failure::System, ENAMETOOLONG, at);
        to.truncate(int(n));
        if (to.isEmpty()) return fail(AtomicFile::Failure::DanglingLink, ENOENT, at);
        // With "c" still to come, a link to "../x" leaves "..", "x", "c". A relative target goes
        // on from the folder that holds the link; an absolute one starts over at the root.
        rest = components(to) + rest;
        return to.startsWith('/') ? restart(true) : true;
    }
    // Walks the folder parts one by one without letting the system follow any link.
    bool folders(QList<QByteArray> rest)
    {
        while (!rest.isEmpty()) {
            const QByteArray name = rest.takeFirst();
            if (name == "..") {
                const int up = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (up < 0) return fail(AtomicFile::Failure::System, errno, where);
                ::close(fd);
                fd = up;
                where = parentOf(where);
                continue;
            }
            struct stat st = {};
            if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return fail(AtomicFile::Failure::System, errno, joined(where, name));
            if (S_ISLNK(st.st_mode)) {
                if (!follow(name, st, rest)) return false;
                continue;
            }
            if (!S_ISDIR(st.st_mode)) return fail(AtomicFile::Failure::System, ENOTDIR, joined(where, name));
            // The entry may have been swapped since fstatat(). O_NOFOLLOW together with
            // O_DIRECTORY makes the open fail if it is a link by now.
            const int next = ::openat(fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) return fail(AtomicFile::Failure::System, errno, joined(where, name));
            ::close(fd);
            fd = next;
            where = joined(where, name);
        }
        return true;
    }
};
} // namespace

AtomicFile::AtomicFile(const QString &path) : requested(path) {}

AtomicFile::~AtomicFile()
{
    cancel();
    if (folderFd >= 0) ::close(folderFd);
}

bool AtomicFile::fail(Failure why, int errnoValue, const QString &path)
{
    failed = why;
    error = errnoValue;
    failedPath = path;
    return false;
}

bool AtomicFile::open()
{
    failed = Failure::None;
    error = 0;
    const QByteArray path = QFile::encodeName(requested);
    QList<QByteArray> parts = components(path);
    // "/", "." and "dir/" name a folder. The trailing slash has to be tested here since
    // components() drops it.
    if (parts.isEmpty() || path.endsWith('/')) return fail(Failure::NotRegularFile, EISDIR, requested);
    Walk walk;
    const auto walkFailed = [&] { return fail(walk.why, walk.error, QFile::decodeName(walk.failedAt)); };
    if (!walk.restart(path.startsWith('/'))) return walkFailed();
    QByteArray name = parts.takeLast();
    struct stat existing = {};
    bool exists = false;
    QByteArray linkName; // the last link followed for the name itself
    // Each round walks the folders, then looks at the last name; a link there supplies new folders
    // and a new name. For "a/l" with l leading to "../b/f", the second round goes from a through
    // ".." and b, and looks at f.
    for (;;) {
        if (!walk.folders(parts)) return walkFailed();
        parts.clear();
        if (name == "..") return fail(Failure::NotRegularFile, EISDIR, requested);
        struct stat st = {};
        if (::fstatat(walk.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return fail(Failure::System, errno, QFile::decodeName(joined(walk.where, name)));
            // A name reached through a link must exist: a link to nothing is a trap for a new file.
            if (!linkName.isEmpty()) return fail(Failure::DanglingLink, ENOENT, QFile::decodeName(linkName));
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISREG(st.st_mode))
                return fail(Failure::NotRegularFile, 0, QFile::decodeName(joined(walk.where, name)));
            existing = st;
            exists = true;
            break;
        }
        linkName = joined(walk.where, name);
        QList<QByteArray> rest;
        if (!walk.follow(name, st, rest)) return walkFailed();
        // The link leads to "/" or ".", a folder without a name to write to.
        if (rest.isEmpty()) return fail(Failure::NotRegularFile, EISDIR, QFile::decodeName(linkName));
        name = rest.takeLast();
        parts = rest;
    }
    target = QFile::decodeName(joined(walk.where, name));
    finalName = name;
    // Ownership of the descriptor moves to this object; the -1 keeps the walk's destructor from
    // closing it.
    folderFd = walk.fd;
    walk.fd = -1;

    const mode_t mode = privateFile ? 0600 : 0666;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // At most 1 + 200 + 1 + 13 + 5 = 220 bytes, within the usual 255-byte limit for a name, as
        // 64 bits take up to 13 digits in base 36. O_EXCL refuses a name already there, and just
        // that case is tried again.
        stagedName = '.' + name.left(200) + '.' +
                     QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".part";
        fd = ::openat(folderFd, stagedName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode);
        if (fd < 0 && errno != EEXIST) return fail(Failure::System, errno, target);
    }
    if (fd < 0) return fail(Failure::System, EEXIST, target);
    if (exists) {
        // Carries the replaced file's permissions over, since rename() brings the new file's own.
        // A private file loses the group and other bits: 0644 & 0700 is 0600. fchmod() is not
        // subject to the umask, unlike the mode given to openat().
        const mode_t kept = privateFile ? (existing.st_mode & 0700) : (existing.st_mode & 07777);
        [[maybe_unused]] int r = ::fchmod(fd, kept);
    }
    file.setFileName(target);
    // The descriptor must outlive file.close(), because commit() still syncs it afterwards.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        cancel();
        return fail(Failure::System, EIO, target);
    }
    return true;
}

bool AtomicFile::commit()
{
    if (fd < 0) return fail(Failure::System, EBADF, target);
    // flush() hands Qt's buffer to the kernel; error() also catches a write that failed earlier.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        cancel();
        return fail(Failure::System, ENOSPC, target);
    }
    file.close();
    // Synced before the rename, so that a crash does not leave the final name on a file whose data
    // never reached the disk. errno is saved before close() can overwrite it.
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    fd = -1;
    if (!synced) {
        ::unlinkat(folderFd, stagedName.constData(), 0);
        stagedName.clear();
        return fail(Failure::System, syncError, target);
    }
    // rename() replaces a link planted meanwhile instead of following it.
    if (::renameat(folderFd, stagedName.constData(), folderFd, finalName.constData()) != 0) {
        const int renameError = errno;
        ::unlinkat(folderFd, stagedName.constData(), 0);
        stagedName.clear();
        return fail(Failure::System, renameError, target);
    }
    // The staged name no longer exists; clearing it keeps a later cancel() from unlinking
    // anything.
    stagedName.clear();
    return true;
}

// Can be called repeatedly and after commit(), when it finds nothing left to do. The QFile is
// closed first, as it may still flush its buffer into fd.
void AtomicFile::cancel()
{
    if (file.isOpen()) file.close();
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!stagedName.isEmpty() && folderFd >= 0) ::unlinkat(folderFd, stagedName.constData(), 0);
    stagedName.clear();
}

bool SafeRead::openRegularFile(QFile &file, const QString &path, int *error)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here before its type could
    // be checked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    const auto failWith = [error](int e) {
        if (error) *error = e;
        return false;
    };
    if (fd < 0) return failWith(errno);
    struct stat st = {};
    // Asks about the open descriptor rather than the path, so the file checked is the one that
    // will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        return failWith(e);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // The flag was needed for the open alone; reads go back to ordinary blocking behaviour.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failWith(EIO);
    }
    return true;
}

// False for a path that cannot be examined, such as a missing one, as well as for a regular file.
// stat() follows links, so a link to a folder answers true.
bool SafeRead::isNonRegular(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return !S_ISREG(st.st_mode);
}
