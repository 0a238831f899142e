/*
 * Reads an image path out of clipboard text and works out the place of the pasted picture on the
 * pin.
 */
#include "pin/pinpaste.h"

#include "annotate/imagepath.h"

#include <QStringList>

QString pinPastePath(const QString &clipboardText)
{
    if (!isImageFileLine(clipboardText)) return QString();
    // File managers end the text with a line break.
    const QString text = clipboardText.trimmed();
    const QString path = text.split(QStringLiteral(":///")).last();
    return text.contains(QStringLiteral(":///")) ? fileUrlPath(path) : path;
}

QRect pinPasteRect(const QSize &image, const QSize &pin)
{
    QSize size = image;
    // On a 1000 x 500 pin the limits are 800 and 400: a 2000 x 500 picture becomes 800 x 200 at
    // (100, 150).
    if (image.width() > 0.8 * pin.width() || image.height() > 0.8 * pin.height())
        size = image.scaled(int(0.8 * pin.width()), int(0.8 * pin.height()), Qt::KeepAspectRatio);
    return QRect((pin.width() - size.width()) / 2, (pin.height() - size.height()) / 2, size.width(),
                 size.height());
}
