#pragma once

#include "annotate/drawitem.h"

#include <QPolygonF>

// A filled arrow from start (tail) to end (tip).
class ArrowItem : public DrawItem
{
public:
    void paint(QPainter &painter) const override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    QRect boundingRect() const override;
    void scale(double sx, double sy, const QPointF &origin) override;
    ItemPtr clone() const override;

    QPoint rotationCentre() const;

    QPoint start;
    QPoint end;
};

// The seven-point outline of an arrow (tail, neck, head, tip, head, neck,
// tail); empty when the arrow is shorter than 3 px and drawn as a line.
QPolygonF arrowPolygon(const QPointF &tail, const QPointF &tip, int penWidth);
