/*
 * Draws a picture stretched into rect and turned about its integer centre. The hit test turns the
 * point back about the same centre, so it matches what is drawn.
 */
#include "annotate/imageitem.h"

#include "annotate/itemgeometry.h"

#include <QPainter>

void ImageItem::paint(QPainter &painter) const
{
    // Without pixels there is nothing to draw, though rect still counts for hits and bounds.
    if (pixmap.isNull()) return;
    painter.save();
    // Resized or fitted, thin lines of the picture stay whole.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!angleIsZero(angle)) applyRotation(painter, integerCentre(rect), angle);
    painter.drawPixmap(QRectF(rect.left(), rect.top(), rect.width(), rect.height()), pixmap,
                       QRectF(pixmap.rect()));
    painter.restore();
}

bool ImageItem::contains(const QPoint &point) const
{
    return rect.contains(angleIsZero(angle) ? point : unrotatePoint(point, integerCentre(rect), angle));
}

void ImageItem::moveBy(int dx, int dy)
{
    rect.translate(dx, dy);
}

QRect ImageItem::boundingRect() const
{
    // Not grown by width as other items are, since a picture has no outline.
    return angleIsZero(angle) ? rect : rotatedBounds(rect, integerCentre(rect), angle);
}

void ImageItem::scale(double sx, double sy, const QPointF &origin)
{
    rect = scaledRounded(rect, sx, sy, origin);
}

ItemPtr ImageItem::clone() const
{
    return std::make_shared<ImageItem>(*this);
}
