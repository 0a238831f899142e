#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

static QString userKey(const QString &name)
{
    // Per user: the home folder names the user without asking the platform.
    const QByteArray user =
        QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir::tempPath() + QStringLiteral("/%1-%2.lock").arg(name, QString::fromLatin1(user));
}

SingleInstance::SingleInstance(const QString &name)
{
    memory.setNativeKey(userKey(name));
}

// The key is derived from the lock file's inode: the file must exist before any attach, or a
// stale segment whose key a reused inode now matches would go unnoticed.
static void ensureKeyFile(const QString &path)
{
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly)) f.close();
}

static void clearStaleSegment(const QString &nativeKey)
{
    QSharedMemory probe;
    probe.setNativeKey(nativeKey);
    // A detach by the last attached process destroys the segment: this clears a segment left by a
    // dead instance and leaves a live one alone.
    if (probe.attach()) probe.detach();
}

bool SingleInstance::anotherRunning()
{
    ensureKeyFile(memory.nativeKey());
    clearStaleSegment(memory.nativeKey());
    if (memory.attach()) {
        memory.detach();
        return true;
    }
    return false;
}

bool SingleInstance::claim()
{
    if (memory.create(1)) return true;
    if (memory.error() != QSharedMemory::AlreadyExists) return false;
    clearStaleSegment(memory.nativeKey());
    return memory.create(1);
}
