#pragma once

#include "annotate/drawitem.h"

#include <QVector>
#include <optional>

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
    // The centre of pointsRect, unless a vertex drag of the turned polygon pinned it.
    QPoint rotationCentre() const;

    QVector<QPoint> points;
    bool dashed = false;
    bool filled = false;
    // Set once a vertex of a turned polygon was dragged: moving one vertex must not move the
    // centre the others turn about, or every other vertex would jump on the screen.
    std::optional<QPoint> pivot;
};
