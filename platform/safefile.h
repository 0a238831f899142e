#pragma once

#include <QFile>
#include <QString>

// Files written in place of a name that another user may reach (a shared sticky folder): the new
// content is staged under a fresh name created exclusively, then renamed over the name, so
// nothing is ever written through a link. A link on the way is followed only when this user (or
// the system) owns it, and a link that points nowhere is never followed to create a file.
class AtomicFile
{
public:
    enum class Failure {
        None,
        ForeignLink,    // a link on the way belongs to another user
        DanglingLink,   // the name is a link to nothing
        NotRegularFile, // the name is a folder, a FIFO, a device ...
        System,         // systemError() holds errno
    };

    explicit AtomicFile(const QString &path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // A private file is created 0600 and an existing one loses group and other access; otherwise a
    // new file gets 0666 less the umask and an existing one keeps its mode.
    void setPrivate(bool isPrivate) { privateFile = isPrivate; }

    // Checks the way to the name and creates the staged file; false with failure() set.
    bool open();
    // The staged file, open for writing after a successful open().
    QFile &device() { return file; }
    // Flushes, syncs and renames the staged file over the name; false (and the name untouched)
    // on failure.
    bool commit();
    // Removes the staged file; the name stays as it was.
    void cancel();

    Failure failure() const { return failed; }
    int systemError() const { return error; }
    // The offending link or name for the link and file failures.
    QString failurePath() const { return failedPath; }
    // The name the content replaces once every link of this user was followed.
    QString targetPath() const { return target; }

private:
    bool fail(Failure why, int errnoValue, const QString &path);

    QString requested;
    QString target;
    QString failedPath;
    QFile file;
    QByteArray stagedName;
    QByteArray finalName;
    int folderFd = -1;
    int fd = -1;
    int error = 0;
    Failure failed = Failure::None;
    bool privateFile = false;
};

namespace SafeRead
{
// Opens path for reading only when it is a regular file, without ever blocking on open (a FIFO,
// a device or a socket is refused at once). The opened file has no name: readers are given the
// suffix themselves. False with error (errno, or ENXIO for a file that is not regular) otherwise.
bool openRegularFile(QFile &file, const QString &path, int *error = nullptr);
// Whether path, when it exists, is something other than a regular file (after links). Never opens it.
bool isNonRegular(const QString &path);
} // namespace SafeRead
