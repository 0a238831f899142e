#include "annotate/textitem.h"

#include "annotate/itemgeometry.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

QFont TextItem::paintFont() const
{
    QFont f = font;
    if (font.pointSizeF() > 0)
        f.setPointSizeF(font.pointSizeF() * scaleFactor);
    else if (font.pixelSize() > 0)
        f.setPixelSize(std::max(1, roundHalfUp(font.pixelSize() * scaleFactor)));
    return f;
}

void TextItem::paint(QPainter &painter) const
{
    painter.save();
    painter.setPen(color);
    painter.setFont(paintFont());
    // The point overload never breaks lines, so everything stays on one baseline.
    painter.drawText(QPointF(position), text);
    painter.restore();
}

bool TextItem::contains(const QPoint &point) const
{
    return boundingRect().adjusted(-5, -5, 5, 5).contains(point);
}

void TextItem::moveBy(int dx, int dy)
{
    position += QPoint(dx, dy);
}

QRect TextItem::boundingRect() const
{
    const QFontMetrics metrics(paintFont());
    return QRect(position.x(), position.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                 metrics.height());
}

void TextItem::scale(double sx, double sy, const QPointF &origin)
{
    position = scaledTruncated(position, sx, sy, origin);
    scaleFactor *= std::max(std::abs(sx), std::abs(sy));
}

ItemPtr TextItem::clone() const
{
    return std::make_shared<TextItem>(*this);
}
