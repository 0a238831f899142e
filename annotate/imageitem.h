/*
 * Pairs a pixmap with the rectangle it is drawn in; moving and scaling change only rect, so
 * repeated resizing costs no picture detail.
 */
#pragma once

#include "annotate/drawitem.h"

#include <QPixmap>

// A picture stretched into rect.
class ImageItem : public DrawItem
{
public:
    void paint(QPainter &painter) const override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    QRect boundingRect() const override;
    void scale(double sx, double sy, const QPointF &origin) override;
    ItemPtr clone() const override;

    QPixmap pixmap;
    QRect rect;
};
