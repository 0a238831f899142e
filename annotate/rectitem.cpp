#include "annotate/rectitem.h"

#include "annotate/itemgeometry.h"

#include <QPainter>

QPoint RectItem::rotationCentre() const
{
    return integerCentre(rect);
}

void RectItem::paint(QPainter &painter) const
{
    painter.save();
    if (!angleIsZero(angle)) applyRotation(painter, rotationCentre(), angle);
    painter.setPen(QPen(color, width, dashed ? Qt::DashLine : Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    painter.drawRect(rect);
    painter.restore();
}

bool RectItem::contains(const QPoint &point) const
{
    const QPoint p = angleIsZero(angle) ? point : unrotatePoint(point, rotationCentre(), angle);
    return rect.normalized().contains(p);
}

void RectItem::moveBy(int dx, int dy)
{
    rect.translate(dx, dy);
}

QRect RectItem::boundingRect() const
{
    if (angleIsZero(angle)) return grownBy(rect, width);
    return grownBy(rotatedBounds(rect, rotationCentre(), angle), width);
}

void RectItem::scale(double sx, double sy, const QPointF &origin)
{
    rect = scaledRounded(rect, sx, sy, origin);
}

ItemPtr RectItem::clone() const
{
    return std::make_shared<RectItem>(*this);
}
