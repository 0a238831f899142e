#pragma once

#include "annotate/drawitem.h"

// A plain segment; it keeps angle but is never drawn turned.
class LineItem : public DrawItem
{
public:
    void paint(QPainter &painter) const override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    QRect boundingRect() const override;
    void scale(double sx, double sy, const QPointF &origin) override;
    ItemPtr clone() const override;

    QPoint start;
    QPoint end;
    bool dashed = false;
};
