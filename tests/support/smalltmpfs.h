/*
 * Mounts a tmpfs of fixed size over a temporary folder, so that a test can run out of space
 * without filling the real disk. The constructor reports failure through mounted() and reason(),
 * which a test has to ask before using path(). fillLeaving() then sets the free space, and the
 * destructor unmounts before the folder itself is removed.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/statvfs.h>
#include <unistd.h>

// A tmpfs of a few hundred KB mounted for one test run (needs root), with a filler file that
// leaves a chosen number of KB free.
class SmallTmpfs
{
public:
    explicit SmallTmpfs(int sizeKb)
    {
        if (geteuid() != 0) {
            whyNot = QStringLiteral("mounting a small tmpfs needs root");
            return;
        }
        if (!dir.isValid()) {
            whyNot = QStringLiteral("no temporary folder");
            return;
        }
        const int rc = QProcess::execute(QStringLiteral("mount"),
                                         {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=%1k,mode=0755").arg(sizeKb),
                                          QStringLiteral("tmpfs"), dir.path()});
        isMounted = rc == 0;
        if (!isMounted) whyNot = QStringLiteral("mount -t tmpfs failed (%1)").arg(rc);
    }
    ~SmallTmpfs()
    {
        if (isMounted) QProcess::execute(QStringLiteral("umount"), {dir.path()});
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return isMounted; }
    QString reason() const { return whyNot; }
    QString path() const { return dir.path(); }
    QString filePath(const QString &name) const { return dir.filePath(name); }

    qint64 freeBytes() const
    {
        struct statvfs st;
        if (statvfs(QFile::encodeName(dir.path()).constData(), &st) != 0) return -1;
        return qint64(st.f_bavail) * qint64(st.f_frsize);
    }

    // Removes every file but the named ones, then fills the rest so that freeKb remain.
    bool fillLeaving(int freeKb, const QStringList &keep = {})
    {
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (!keep.contains(name)) QFile::remove(dir.filePath(name));
        QFile filler(dir.filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        const QByteArray page(4096, 'x');
        // Writes whole pages until the tmpfs is full; a short or failed write ends the loop.
        while (filler.write(page) == page.size()) {
        }
        filler.close();
        // Shortening the filler gives space back: with 400 KB written and freeKb at 100, it
        // shrinks to 409600 - 102400 = 307200 bytes. A negative result means that much space was
        // not there.
        const qint64 size = filler.size() - qint64(freeKb) * 1024;
        // Free space may exceed the wanted amount by less than 8192 bytes, two of the pages
        // written above.
        return size >= 0 && filler.resize(size) && freeBytes() >= qint64(freeKb) * 1024 &&
               freeBytes() < qint64(freeKb) * 1024 + 8192;
    }

private:
    QTemporaryDir dir;
    bool isMounted = false;
    QString whyNot;
};
