#include "annotate/imageitem.h"

#include "annotate/itemgeometry.h"

#include <QPainter>

void ImageItem::paint(QPainter &painter) const
{
    if (pixmap.isNull()) return;
    painter.drawPixmap(QRectF(rect.left(), rect.top(), rect.width(), rect.height()), pixmap,
                       QRectF(pixmap.rect()));
}

bool ImageItem::contains(const QPoint &point) const
{
    return rect.contains(point);
}

void ImageItem::moveBy(int dx, int dy)
{
    rect.translate(dx, dy);
}

QRect ImageItem::boundingRect() const
{
    return rect;
}

void ImageItem::scale(double sx, double sy, const QPointF &origin)
{
    rect = scaledRounded(rect, sx, sy, origin);
}

ItemPtr ImageItem::clone() const
{
    return std::make_shared<ImageItem>(*this);
}
