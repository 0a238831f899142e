/*
 * Builds, draws and hit-tests an arrow held as two integer points. Painting fills the outline from
 * arrowPolygon, or strokes a plain line when that outline comes back empty. A turn is kept apart
 * in angle: paint rotates the painter, contains rotates the point back, and both use the midpoint
 * from rotationCentre, so drawing and hit test agree.
 */
#include "annotate/arrowitem.h"

#include "annotate/itemgeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

QPolygonF arrowPolygon(const QPointF &tail, const QPointF &tip, int penWidth)
{
    const double dx = tip.x() - tail.x();
    const double dy = tip.y() - tail.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < 3.0) return QPolygonF();
    // u points along the arrow and n across it. Dividing by length is possible only because
    // shorter arrows have already returned.
    const QPointF u(dx / length, dy / length);
    const QPointF n(-u.y(), u.x());
    // The caps keep the head in proportion on short arrows. With penWidth 4, a length of 100 gives
    // a head 38 long, 14.8 to each side and a neck of 5.6; a length of 20 limits the head to 10
    // long and 8 to each side.
    const double headLength = std::min(0.5 * length, 2.5 * penWidth + 28);
    const double headHalfWidth = std::min(0.8 * headLength, 1.2 * penWidth + 10);
    const double neckHalfWidth = std::min(0.8 * headHalfWidth, 1.4 * penWidth);
    const QPointF base = tip - headLength * u;
    QPolygonF polygon;
    polygon << tail << base + neckHalfWidth * n << base + headHalfWidth * n << tip << base - headHalfWidth * n
            << base - neckHalfWidth * n << tail;
    return polygon;
}

QPoint ArrowItem::rotationCentre() const
{
    return QPoint((start.x() + end.x()) / 2, (start.y() + end.y()) / 2);
}

void ArrowItem::paint(QPainter &painter) const
{
    painter.save();
    if (!angleIsZero(angle)) applyRotation(painter, rotationCentre(), angle);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPolygonF polygon = arrowPolygon(start, end, width);
    if (polygon.isEmpty()) {
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        // A line of no length draws nothing; a click shows as a round dot, as with the pen.
        if (start == end)
            painter.drawPoint(QPointF(start));
        else
            painter.drawLine(QPointF(start), QPointF(end));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }
    painter.restore();
}

bool ArrowItem::contains(const QPoint &point) const
{
    const QPoint p = angleIsZero(angle) ? point : unrotatePoint(point, rotationCentre(), angle);
    QPainterPath path;
    path.moveTo(start);
    path.lineTo(end);
    // The target is a band along the shaft at least 20 wide, so a thin arrow can still be caught.
    return strokeContains(path, std::max(width + 15, 20), p);
}

void ArrowItem::moveBy(int dx, int dy)
{
    start += QPoint(dx, dy);
    end += QPoint(dx, dy);
}

QRect ArrowItem::boundingRect() const
{
    // Normalised first, so that the direction of the drag never changes the bounds.
    const QRect span = spannedRect(start, end);
    if (angleIsZero(angle)) return grownBy(span, width);
    return grownBy(rotatedBounds(span, rotationCentre(), angle), width);
}

void ArrowItem::scale(double sx, double sy, const QPointF &origin)
{
    start = scaledTruncated(start, sx, sy, origin);
    end = scaledTruncated(end, sx, sy, origin);
}

ItemPtr ArrowItem::clone() const
{
    return std::make_shared<ArrowItem>(*this);
}
