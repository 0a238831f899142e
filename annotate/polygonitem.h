#pragma once

#include "annotate/drawitem.h"

#include <QVector>

// A closed polygon; its vertices are edited in place by the vertex drag.
class PolygonItem : public DrawItem
{
public:
    void paint(QPainter &painter) const override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    QRect boundingRect() const override;
    void scale(double sx, double sy, const QPointF &origin) override;
    ItemPtr clone() const override;

    // Bounding rectangle of the vertices (inclusive), null when there are none.
    QRect pointsRect() const;
    QPoint rotationCentre() const;

    QVector<QPoint> points;
    bool dashed = false;
    bool filled = false;
};
