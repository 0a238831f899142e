#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

class QImage;
class QPixmap;

// Frozen pictures hold device pixels and carry their device pixel ratio; everything that places or
// hits things works in logical pixels. These map between the two.

// Device pixels covering a logical size (rounded, so 853 x 1.5 gives 1280).
QSize physicalSize(const QSize &logical, qreal scale);
// The logical size of a picture of device pixels.
QSize logicalSize(const QSize &physical, qreal scale);
// The device pixels of a logical rectangle: every pixel that the rectangle covers in part.
QRect physicalRect(const QRect &logical, qreal scale);
// The device pixel holding the top-left corner of a logical pixel.
QPoint physicalPoint(const QPoint &logical, qreal scale);

// The picture's extent in logical pixels, at (0, 0).
QRect logicalRect(const QPixmap &pixmap);
QRect logicalRect(const QImage &image);
// The colour of the device pixel under a logical point; invalid outside the picture.
QColor pixelColorAt(const QImage &image, const QPoint &logical);
