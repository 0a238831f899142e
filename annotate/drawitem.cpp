#include "annotate/drawitem.h"

DrawItem::~DrawItem() = default;

QPointF DrawItem::center() const
{
    const QRect b = boundingRect();
    return QPointF((b.left() + b.right()) / 2, (b.top() + b.bottom()) / 2);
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
    for (int i = items.size() - 1; i >= 0; --i) {
        if (items.at(i)->contains(point)) return i;
    }
    return -1;
}
