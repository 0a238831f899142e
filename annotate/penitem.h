#pragma once

#include "annotate/drawitem.h"

#include <QVector>

class QPainterPath;

// A free-hand stroke: variable width, dashed, or a translucent highlighter.
class PenItem : public DrawItem
{
public:
    void paint(QPainter &painter) const override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    QRect boundingRect() const override;
    void scale(double sx, double sy, const QPointF &origin) override;
    ItemPtr clone() const override;

    // Centre of boundingRect() as a real point; the stroke always turns about it.
    QPointF rotationCentre() const;

    QVector<PenPoint> points;
    bool dashed = false;
    bool highlighter = false;
};

// Straight segments from the first point through all the others.
QPainterPath penPath(const QVector<PenPoint> &points);

// Each neighbouring pair as a solid round-capped segment whose width follows
// the two points' widths; penWidth is the stroke's nominal width.
void paintPenSegments(QPainter &painter, const QVector<PenPoint> &points, const QColor &color, int penWidth);
