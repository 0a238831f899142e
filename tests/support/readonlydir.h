/*
 * Takes write permission from a temporary folder, proves with a probe file whether writing now
 * fails, and lifts the protection again in the destructor.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

// A folder nobody can write to: mode 0555, and immutable when we are root.
class ReadOnlyDir
{
public:
    bool protect()
    {
        QFile::setPermissions(dir.path(),
                              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        if (geteuid() == 0)
            immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir.path()}) == 0;
        QFile probe(dir.filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return false;
        }
        return true;
    }
    ~ReadOnlyDir()
    {
        // The immutable flag has to go first: while it is set, neither the mode change nor the
        // removal of the folder can succeed.
        if (immutable) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir.path()});
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryDir dir;

private:
    bool immutable = false;
};
