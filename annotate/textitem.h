#pragma once

#include "annotate/drawitem.h"

#include <QFont>
#include <QString>

// Text whose first baseline starts at position; each further line one line spacing lower.
class TextItem : public DrawItem
{
public:
    void paint(QPainter &painter) const override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    QRect boundingRect() const override;
    void scale(double sx, double sy, const QPointF &origin) override;
    ItemPtr clone() const override;

    // font with its size multiplied by scaleFactor.
    QFont paintFont() const;
    // The lines' box before the item is turned by its angle (about the box's centre).
    QRect textBounds() const;

    QPoint position;
    QString text;
    QFont font;
    double scaleFactor = 1.0;
};
