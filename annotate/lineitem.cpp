/*
 * Draws, hit-tests and transforms a segment held as two end points. Moving and scaling change both
 * points alike, and the angle plays no part in any of it.
 */
#include "annotate/lineitem.h"

#include "annotate/itemgeometry.h"

#include <QPainter>
#include <QPainterPath>

void LineItem::paint(QPainter &painter) const
{
    painter.save();
    painter.setPen(QPen(color, width, dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(start, end);
    painter.restore();
}

bool LineItem::contains(const QPoint &point) const
{
    QPainterPath path;
    path.moveTo(start);
    path.lineTo(end);
    // The extra 10 gives 5 pixels of slack on each side, so a thin line can still be picked.
    return strokeContains(path, width + 10, point);
}

void LineItem::moveBy(int dx, int dy)
{
    start += QPoint(dx, dy);
    end += QPoint(dx, dy);
}

QRect LineItem::boundingRect() const
{
    // The full width exceeds the half width that the round caps reach.
    return grownBy(spannedRect(start, end), width);
}

void LineItem::scale(double sx, double sy, const QPointF &origin)
{
    start = scaledTruncated(start, sx, sy, origin);
    end = scaledTruncated(end, sx, sy, origin);
}

ItemPtr LineItem::clone() const
{
    return std::make_shared<LineItem>(*this);
}
