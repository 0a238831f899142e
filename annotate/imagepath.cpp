/*
 * Recognises image names in text lines and turns file addresses into local paths.
 */
#include "annotate/imagepath.h"

#include <QRegularExpression>
#include <QUrl>

bool isImageFileLine(const QString &line)
{
    for (const char *suffix : {".png", ".jpg", ".jpeg", ".bmp"}) {
        if (line.contains(QLatin1String(suffix))) return true;
    }
    return false;
}

QString fileUrlPath(const QString &afterScheme)
{
    // File managers percent-encode names.
    QString path = QUrl::fromPercentEncoding(afterScheme.toUtf8());
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[/\\\\]"));
    // Tested after decoding, so "C%3A/a.png" is also seen as a drive path.
    if (!drive.match(path).hasMatch()) path.prepend(QLatin1Char('/'));
    return path;
}
