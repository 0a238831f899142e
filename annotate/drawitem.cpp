/*
 * Holds the helpers that work on any kind of item through its virtual methods.
 */
#include "annotate/drawitem.h"

#include "annotate/itemgeometry.h"

DrawItem::~DrawItem() = default;

QPointF DrawItem::center() const
{
    return integerCentre(boundingRect());
}

ItemList cloneItems(const ItemList &items)
{
    ItemList copies;
    copies.reserve(items.size());
    for (const ItemPtr &item : items)
        copies.append(item->clone());
    return copies;
}

int hitTestTopmost(const ItemList &items, const QPoint &point)
{
    // Searching from the end makes the last of several overlapping items win.
    for (int i = items.size() - 1; i >= 0; --i) {
        if (items.at(i)->contains(point)) return i;
    }
    return -1;
}
