/*
 * Vets the file names in a request and rewrites them in place as absolute, cleaned paths, stopping
 * at the first problem and returning its reason. The output path is checked first, whatever the
 * kind of request, and the file to pin after it. Names already made absolute come out the same
 * from a second run.
 */
#include "command/requestcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace
{
// Empty with a reason when a relative name has no absolute folder to be read against.
QString absoluteName(const QString &name, const QString &folder, QString *why)
{
    // cleanPath() works on the text alone: /a/../b.png becomes /b.png without a look at the disk.
    if (QDir::isAbsolutePath(name)) return QDir::cleanPath(name);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        *why = QStringLiteral("%1 is a relative name and the command gave no folder to read it against")
                   .arg(name);
        return QString();
    }
    return QDir::cleanPath(QDir(folder).absoluteFilePath(name));
}
} // namespace

QString checkRequestFiles(CaptureRequest *r)
{
    QString why;
    if (!r->path.isEmpty()) {
        r->path = absoluteName(r->path, r->folder, &why);
        if (r->path.isEmpty()) return why;
        const QFileInfo info(r->path);
        // An existing folder needs no suffix; only its write permission counts.
        if (info.isDir()) {
            if (!info.isWritable()) return QStringLiteral("cannot write into the folder %1").arg(r->path);
        } else {
            const QFileInfo folder(info.absolutePath());
            if (!folder.isDir()) return QStringLiteral("the folder %1 does not exist").arg(folder.filePath());
            if (!folder.isWritable())
                return QStringLiteral("cannot write into the folder %1").arg(folder.filePath());
            if (info.exists() && !info.isWritable())
                return QStringLiteral("cannot overwrite %1").arg(r->path);
            // Only the last suffix counts and its case does not: Shot.old.PNG gives png. r->format
            // is compared as it stands, so it has to be lower case.
            const QByteArray suffix = info.suffix().toLower().toLatin1();
            if (r->kind == CommandKind::Record) {
                if (suffix != r->format.toLatin1())
                    return QStringLiteral("%1: the name must end in .%2 for --format %2 (or name a folder)")
                        .arg(r->path, r->format);
            } else if (suffix != "png" && suffix != "jpg" && suffix != "jpeg") {
                return QStringLiteral("%1: the name must end in .png, .jpg or .jpeg (or name a folder)")
                    .arg(r->path);
            }
        }
    }
    if (r->kind == CommandKind::Pin) {
        // Unlike the path, an empty file name is not skipped: read against an absolute folder it
        // becomes that folder, which the checks below refuse.
        r->file = absoluteName(r->file, r->folder, &why);
        if (r->file.isEmpty()) return why;
        const QFileInfo info(r->file);
        if (!info.exists()) return QStringLiteral("%1 does not exist").arg(r->file);
        if (!info.isFile() || !info.isReadable()) return QStringLiteral("cannot read %1").arg(r->file);
        QImageReader reader(r->file);
        if (!reader.canRead()) return QStringLiteral("%1 is not an image").arg(r->file);
    }
    return QString();
}
