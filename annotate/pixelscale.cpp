/*
 * Converts between logical and device pixels for a given scale. Sizes are rounded to the nearest
 * pixel, whereas rectangles grow outward to whole device pixels and points round down. Reading a
 * colour chains these steps: the logical point is checked against the picture's extent, then
 * mapped to a device pixel.
 */
#include "annotate/pixelscale.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <cmath>

QSize physicalSize(const QSize &logical, qreal scale)
{
    return QSize(qRound(logical.width() * scale), qRound(logical.height() * scale));
}

QSize logicalSize(const QSize &physical, qreal scale)
{
    // Guards the divisions below against a zero scale.
    if (scale <= 0) return physical;
    return QSize(qRound(physical.width() / scale), qRound(physical.height() / scale));
}

QRect physicalRect(const QRect &logical, qreal scale)
{
    if (logical.isEmpty()) return QRect();
    // A tiny tolerance keeps 1.5 x 3 = 4.5000000001 from spilling into the next pixel.
    const double eps = 1e-6;
    const int left = int(std::floor(logical.left() * scale + eps));
    const int top = int(std::floor(logical.top() * scale + eps));
    // Scales the exclusive edge, right + 1, and steps back one pixel at the end. At 1.5, logical
    // pixel 1 alone covers 1.5 to 3, giving device pixels 1 to 2.
    const int right = int(std::ceil((logical.right() + 1) * scale - eps));
    const int bottom = int(std::ceil((logical.bottom() + 1) * scale - eps));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QPoint physicalPoint(const QPoint &logical, qreal scale)
{
    const double eps = 1e-6;
    return QPoint(int(std::floor(logical.x() * scale + eps)), int(std::floor(logical.y() * scale + eps)));
}

QRect logicalRect(const QPixmap &pixmap)
{
    return QRect(QPoint(0, 0), logicalSize(pixmap.size(), pixmap.devicePixelRatio()));
}

QRect logicalRect(const QImage &image)
{
    return QRect(QPoint(0, 0), logicalSize(image.size(), image.devicePixelRatio()));
}

QColor pixelColorAt(const QImage &image, const QPoint &logical)
{
    // A null image has an empty extent, so it also ends here with an invalid colour.
    if (!logicalRect(image).contains(logical)) return QColor();
    const QPoint p = physicalPoint(logical, image.devicePixelRatio());
    if (!image.rect().contains(p)) return QColor();
    return image.pixelColor(p);
}
