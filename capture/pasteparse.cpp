/*
 * Works out what a paste adds and where it goes. Clipboard text is cut into lines and each line
 * reduced to a file path; for an image there are functions that pick the area, shrink the size to
 * suit and place the rectangle. None of them keeps state. pastedItemRect relies on an item no
 * larger than its area, which is what fittedPasteSize is for.
 */
#include "capture/pasteparse.h"

#include <cmath>

QStringList pasteLines(const QString &text)
{
    return text.trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString imageFilePath(const QString &line)
{
    const QString trimmed = line.trimmed();
    const QStringList parts = trimmed.split(QStringLiteral(":///"), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return QString();
    if (trimmed.startsWith(QLatin1String("file:///"))) return fileUrlPath(parts.last());
    return parts.last();
}

QRect pasteArea(const QRect &selection, bool selected, const QSize &overlaySize)
{
    // right() is left() + width() - 1, so a difference below 9 means fewer than 10 pixels.
    if (!selected || selection.right() - selection.left() < 9 || selection.bottom() - selection.top() < 9)
        return QRect(QPoint(0, 0), overlaySize);
    return selection;
}

bool needsFitting(const QSize &image, const QSize &area)
{
    return image.width() > area.width() || image.height() > area.height();
}

QSize fittedPasteSize(const QSize &image, const QSize &area)
{
    if (!needsFitting(image, area)) return image;
    // An image of 2000 x 1000 in an area of 1000 x 1000 fits as 1000 x 500 and comes out as 800 x
    // 400.
    const QSize fitted = image.scaled(area, Qt::KeepAspectRatio);
    // A sliver image must not become an item without pixels.
    return QSize(qMax(1, int(fitted.width() * 0.8)), qMax(1, int(fitted.height() * 0.8)));
}

QRect pastedItemRect(const QSize &itemSize, const QRect &area, const QPointF &pos)
{
    int left;
    int top;
    if (pos != QPointF(0, 0)) {
        // However far the line rule puts it, the item stays wholly inside the area (it fits).
        left = int(qBound(double(area.left()), std::trunc(pos.x()),
                          double(area.left() + area.width() - itemSize.width())));
        top = int(qBound(double(area.top()), std::trunc(pos.y()),
                         double(area.top() + area.height() - itemSize.height())));
    } else {
        left = area.left() + (area.width() - itemSize.width()) / 2;
        top = area.top() + (area.height() - itemSize.height()) / 2;
    }
    return QRect(left, top, itemSize.width(), itemSize.height());
}

double pasteLineY(const QRect &selection, int imageHeight, int screenHeight)
{
    const int middle = (selection.top() + selection.bottom()) / 2;
    if (screenHeight <= 0) return middle;
    // An image half as high as the screen moves the line up by an eighth of the selection's
    // height.
    return middle - selection.height() * 0.25 * imageHeight / screenHeight;
}
