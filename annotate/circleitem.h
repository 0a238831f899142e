#pragma once

#include "annotate/drawitem.h"

// An ellipse inscribed in rect; hit tests and bounds use the whole rectangle.
class CircleItem : public DrawItem
{
public:
    void paint(QPainter &painter) const override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    QRect boundingRect() const override;
    void scale(double sx, double sy, const QPointF &origin) override;
    ItemPtr clone() const override;

    QPoint rotationCentre() const;

    QRect rect;
    bool dashed = false;
    bool filled = false;
};
