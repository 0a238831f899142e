/*
 * Gives rectangle-based shapes their shared geometry and painter setup. A shape's paint calls
 * beginPaint, draws into rect and then restores the painter. Rotation lives only in angle, so rect
 * itself stays unrotated.
 */
#include "annotate/boxitem.h"

#include "annotate/itemgeometry.h"

#include <QPainter>

QPoint BoxItem::rotationCentre() const
{
    return integerCentre(rect);
}

void BoxItem::beginPaint(QPainter &painter, Qt::PenCapStyle cap, Qt::PenJoinStyle join) const
{
    painter.save();
    if (!angleIsZero(angle)) applyRotation(painter, rotationCentre(), angle);
    painter.setPen(QPen(color, width, dashed ? Qt::DashLine : Qt::SolidLine, cap, join));
    painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
}

bool BoxItem::contains(const QPoint &point) const
{
    // Turning the point back lets a plain rectangle test serve a rotated shape as well.
    const QPoint p = angleIsZero(angle) ? point : unrotatePoint(point, rotationCentre(), angle);
    return rect.normalized().contains(p);
}

void BoxItem::moveBy(int dx, int dy)
{
    rect.translate(dx, dy);
}

QRect BoxItem::boundingRect() const
{
    if (angleIsZero(angle)) return grownBy(rect, width);
    return grownBy(rotatedBounds(rect, rotationCentre(), angle), width);
}

void BoxItem::scale(double sx, double sy, const QPointF &origin)
{
    rect = scaledRounded(rect, sx, sy, origin);
}
