#pragma once

#include "annotate/boxitem.h"

// An ellipse inscribed in rect; hit tests and bounds use the whole rectangle.
class CircleItem : public BoxItem
{
public:
    void paint(QPainter &painter) const override;
    ItemPtr clone() const override;
};
