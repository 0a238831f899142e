/*
 * Turns annotation items into text and pictures, so that tests compare them by value and not by
 * pointer. dumpItem() writes the common fields first and then tries the concrete types one after
 * another; renderItem() paints an item on a white image; make() builds one with colour and width
 * set.
 */
#pragma once

#include "annotate/items.h"

#include <QImage>
#include <QMetaType>
#include <QPainter>
#include <QString>
#include <QStringList>

Q_DECLARE_METATYPE(ItemPtr)

// Every field of an item as text, so tables can compare whole items.
inline QString dumpItem(const ItemPtr &item)
{
    auto pt = [](const QPoint &p) { return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y()); };
    auto rc = [&](const QRect &r) { return pt(r.topLeft()) + "-" + pt(r.bottomRight()); };
    QString s = QStringLiteral("%1 w%2 a%3 ")
                    .arg(item->color.name(QColor::HexArgb))
                    .arg(item->width)
                    .arg(item->angle);
    // The first cast that succeeds decides the text, so a type derived from another one listed
    // here has to be tried before its base.
    if (auto i = std::dynamic_pointer_cast<LineItem>(item))
        return s + "line " + pt(i->start) + pt(i->end) + (i->dashed ? " dashed" : "");
    if (auto i = std::dynamic_pointer_cast<ArrowItem>(item)) return s + "arrow " + pt(i->start) + pt(i->end);
    if (auto i = std::dynamic_pointer_cast<RectItem>(item))
        return s + "rect " + rc(i->rect) + (i->dashed ? " dashed" : "") + (i->filled ? " filled" : "");
    if (auto i = std::dynamic_pointer_cast<CircleItem>(item))
        return s + "circle " + rc(i->rect) + (i->dashed ? " dashed" : "") + (i->filled ? " filled" : "");
    if (auto i = std::dynamic_pointer_cast<PolygonItem>(item)) {
        s += "polygon";
        for (const QPoint &p : i->points)
            s += pt(p);
        return s + (i->dashed ? " dashed" : "") + (i->filled ? " filled" : "");
    }
    if (auto i = std::dynamic_pointer_cast<PenItem>(item)) {
        s += "pen";
        for (const PenPoint &p : i->points)
            s += QStringLiteral("(%1,%2,%3)").arg(p.x).arg(p.y).arg(p.width);
        return s + (i->dashed ? " dashed" : "") + (i->highlighter ? " highlighter" : "");
    }
    if (auto i = std::dynamic_pointer_cast<StepItem>(item))
        return s + QStringLiteral("step %1 #%2 x%3").arg(pt(i->position)).arg(i->number).arg(i->scaleFactor);
    if (auto i = std::dynamic_pointer_cast<TextItem>(item))
        return s + QStringLiteral("text %1 '%2' %3 x%4")
                       .arg(pt(i->position), i->text, i->font.toString())
                       .arg(i->scaleFactor);
    // The key names the pixmap's data, not its look: two items dump alike while they share pixels,
    // but not when equal pictures were made separately.
    if (auto i = std::dynamic_pointer_cast<ImageItem>(item))
        return s + QStringLiteral("image %1 key%2").arg(rc(i->rect)).arg(i->pixmap.cacheKey());
    // A type without a branch above ends here, so two such items differ in the dump only by
    // colour, width or angle.
    return s + "?";
}

inline QImage renderItem(const ItemPtr &item, const QSize &size = QSize(300, 300))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    item->paint(painter);
    painter.end();
    return image;
}

// The type's own fields, such as a rectangle or points, are left for the caller to set.
template <class T> std::shared_ptr<T> make(const QColor &color, int width)
{
    auto item = std::make_shared<T>();
    item->color = color;
    item->width = width;
    return item;
}
