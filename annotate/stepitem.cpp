/*
 * Draws, hit-tests, moves and resizes a white-outlined disc with a number in its middle. The
 * radius is worked out from width and scaleFactor on each call, so painting, hit testing and
 * bounds follow a resize without a stored size to update.
 */
#include "annotate/stepitem.h"

#include "annotate/itemgeometry.h"

#include <QPainter>
#include <cmath>

int StepItem::radius() const
{
    return static_cast<int>((width + 10) * scaleFactor);
}

void StepItem::paint(QPainter &painter) const
{
    const int r = radius();
    const QRect square(position.x() - r, position.y() - r, 2 * r, 2 * r);
    QFont font(QStringLiteral("Arial"));
    // The digit grows with the circle when the label is resized.
    font.setPointSizeF((width + 8) * scaleFactor);
    font.setBold(true);
    font.setItalic(false);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(color);
    painter.setPen(Qt::white);
    painter.setFont(font);
    if (!angleIsZero(angle)) applyRotation(painter, QPointF(position), angle);
    painter.drawEllipse(square);
    painter.drawText(square, Qt::AlignCenter, QString::number(number));
    painter.restore();
}

bool StepItem::contains(const QPoint &point) const
{
    // The whole bounding square counts as a hit, including the corners outside the circle.
    return boundingRect().contains(point);
}

void StepItem::moveBy(int dx, int dy)
{
    position += QPoint(dx, dy);
}

QRect StepItem::boundingRect() const
{
    const int r = radius();
    return QRect(position.x() - r, position.y() - r, 2 * r, 2 * r);
}

void StepItem::scale(double sx, double sy, const QPointF &origin)
{
    position = scaledTruncated(position, sx, sy, origin);
    // Taking the larger factor keeps the circle round: width 4 gives radius 14, and sx 2 with sy
    // 1.5 makes it 28.
    scaleFactor *= std::max(std::abs(sx), std::abs(sy));
}

ItemPtr StepItem::clone() const
{
    return std::make_shared<StepItem>(*this);
}
