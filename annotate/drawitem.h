#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <memory>

class QPainter;

// One sampled point of a pen stroke; width is the stroke width there.
struct PenPoint {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
};
Q_DECLARE_TYPEINFO(PenPoint, Q_PRIMITIVE_TYPE);

class DrawItem;
using ItemPtr = std::shared_ptr<DrawItem>;
using ItemList = QList<ItemPtr>;

// Base of every annotation. Items are plain values behind ItemPtr: made with
// default fields, filled in by the creating tool.
class DrawItem
{
public:
    virtual ~DrawItem();
    virtual void paint(QPainter &painter) const = 0;
    virtual bool contains(const QPoint &point) const = 0;
    virtual void moveBy(int dx, int dy) = 0;
    virtual QRect boundingRect() const = 0;
    virtual void scale(double sx, double sy, const QPointF &origin) = 0;
    virtual ItemPtr clone() const = 0;

    QPointF center() const;

    QColor color;
    int width = 0;
    double angle = 0.0;

protected:
    DrawItem() = default;
    DrawItem(const DrawItem &) = default;
    DrawItem &operator=(const DrawItem &) = default;
};

// Deep copy of a whole list, in order.
ItemList cloneItems(const ItemList &items);

// Index of the last item that contains the point, or -1.
int hitTestTopmost(const ItemList &items, const QPoint &point);
