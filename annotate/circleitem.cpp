/*
 * Draws the ellipse between beginPaint, which saves the painter, and the matching restore.
 */
#include "annotate/circleitem.h"

#include <QPainter>

void CircleItem::paint(QPainter &painter) const
{
    beginPaint(painter, Qt::RoundCap, Qt::RoundJoin);
    painter.drawEllipse(rect);
    painter.restore();
}

ItemPtr CircleItem::clone() const
{
    return std::make_shared<CircleItem>(*this);
}
