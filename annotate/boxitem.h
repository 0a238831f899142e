#pragma once

#include "annotate/drawitem.h"

#include <Qt>

// The part common to the shapes drawn inside rect: they turn about its integer centre, and hit
// tests and bounds use the whole rectangle.
class BoxItem : public DrawItem
{
public:
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    QRect boundingRect() const override;
    void scale(double sx, double sy, const QPointF &origin) override;

    QPoint rotationCentre() const;

    QRect rect;
    bool dashed = false;
    bool filled = false;

protected:
    BoxItem() = default;
    BoxItem(const BoxItem &) = default;
    BoxItem &operator=(const BoxItem &) = default;

    // Saves the painter, turns it by angle and sets the outline pen and the fill; the caller
    // draws the shape and restores the painter.
    void beginPaint(QPainter &painter, Qt::PenCapStyle cap, Qt::PenJoinStyle join) const;
};
