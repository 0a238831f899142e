/*
 * Declares the numbered circle, which stores its centre, its number and a scale, and derives its
 * size from them.
 */
#pragma once

#include "annotate/drawitem.h"

// A numbered filled circle centred on position.
class StepItem : public DrawItem
{
public:
    void paint(QPainter &painter) const override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    QRect boundingRect() const override;
    void scale(double sx, double sy, const QPointF &origin) override;
    ItemPtr clone() const override;

    // trunc((W + 10) * scaleFactor)
    int radius() const;

    QPoint position;
    int number = 0;
    // Product of the resizes so far; at 1.0 width alone sets the size.
    double scaleFactor = 1.0;
};
