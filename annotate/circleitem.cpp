#include "annotate/circleitem.h"

#include "annotate/itemgeometry.h"

#include <QPainter>

QPoint CircleItem::rotationCentre() const
{
    return integerCentre(rect);
}

void CircleItem::paint(QPainter &painter) const
{
    painter.save();
    if (!angleIsZero(angle)) applyRotation(painter, rotationCentre(), angle);
    painter.setPen(QPen(color, width, dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    painter.drawEllipse(rect);
    painter.restore();
}

bool CircleItem::contains(const QPoint &point) const
{
    const QPoint p = angleIsZero(angle) ? point : unrotatePoint(point, rotationCentre(), angle);
    return rect.normalized().contains(p);
}

void CircleItem::moveBy(int dx, int dy)
{
    rect.translate(dx, dy);
}

QRect CircleItem::boundingRect() const
{
    if (angleIsZero(angle)) return grownBy(rect, width);
    return grownBy(rotatedBounds(rect, rotationCentre(), angle), width);
}

void CircleItem::scale(double sx, double sy, const QPointF &origin)
{
    rect = scaledRounded(rect, sx, sy, origin);
}

ItemPtr CircleItem::clone() const
{
    return std::make_shared<CircleItem>(*this);
}
