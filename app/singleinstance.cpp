#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>

static QString userKey(const QString &name)
{
    // Per user: the home folder names the user without asking the platform.
    const QByteArray user = QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir::tempPath() + QStringLiteral("/%1-%2.lock").arg(name, QString::fromLatin1(user));
}

SingleInstance::SingleInstance(const QString &name)
{
    memory.setNativeKey(userKey(name));
}

bool SingleInstance::anotherRunning()
{
    {
        // A detach by the last attached process destroys the segment: this clears a segment
        // left by a dead instance and leaves a live one alone.
        QSharedMemory probe;
        probe.setNativeKey(memory.nativeKey());
        if (probe.attach())
            probe.detach();
    }
    if (memory.attach()) {
        memory.detach();
        return true;
    }
    return false;
}

bool SingleInstance::claim()
{
    return memory.create(1);
}
