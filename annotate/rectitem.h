#pragma once

#include "annotate/boxitem.h"

// A rectangle outline, or a filled one.
class RectItem : public BoxItem
{
public:
    void paint(QPainter &painter) const override;
    ItemPtr clone() const override;
};
