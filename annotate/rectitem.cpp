/*
 * Paints the box's rect with sharp mitred corners and supplies the matching clone.
 */
#include "annotate/rectitem.h"

#include <QPainter>

void RectItem::paint(QPainter &painter) const
{
    beginPaint(painter, Qt::SquareCap, Qt::MiterJoin);
    painter.drawRect(rect);
    painter.restore();
}

ItemPtr RectItem::clone() const
{
    return std::make_shared<RectItem>(*this);
}
