/*
 * Draws, hit-tests and transforms a closed polygon whose vertices are stored unturned. Painting,
 * hit testing and bounds all take their centre from rotationCentre(), which keeps them in step for
 * a turned polygon. Moving and scaling must carry the pivot along with the vertices whenever one
 * is set.
 */
#include "annotate/polygonitem.h"

#include "annotate/itemgeometry.h"

#include <QPainter>
#include <QPolygon>

QRect PolygonItem::pointsRect() const
{
    if (points.isEmpty()) return QRect();
    return QPolygon(points).boundingRect();
}

QPoint PolygonItem::rotationCentre() const
{
    if (pivot) return *pivot;
    return integerCentre(pointsRect());
}

void PolygonItem::paint(QPainter &painter) const
{
    if (points.size() < 2) return;
    painter.save();
    if (!angleIsZero(angle)) applyRotation(painter, rotationCentre(), angle);
    painter.setPen(QPen(color, width, dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    painter.drawPolygon(QPolygon(points), Qt::OddEvenFill);
    painter.restore();
}

bool PolygonItem::contains(const QPoint &point) const
{
    if (points.isEmpty()) return false;
    const QPoint p = angleIsZero(angle) ? point : unrotatePoint(point, rotationCentre(), angle);
    // The whole bounding rectangle of the vertices counts as a hit, including the notches of a
    // concave polygon and the inside of an unfilled one.
    return pointsRect().contains(p);
}

void PolygonItem::moveBy(int dx, int dy)
{
    for (QPoint &p : points)
        p += QPoint(dx, dy);
    // A pivot left behind would make a turned polygon swing to another place instead of following
    // the move.
    if (pivot) *pivot += QPoint(dx, dy);
}

QRect PolygonItem::boundingRect() const
{
    if (points.isEmpty()) return QRect();
    const QRect r = pointsRect();
    if (angleIsZero(angle)) return grownBy(r, width);
    // The hull is taken first and grown afterwards, so the margin for the pen is the same at every
    // angle.
    return grownBy(rotatedBounds(r, rotationCentre(), angle), width);
}

void PolygonItem::scale(double sx, double sy, const QPointF &origin)
{
    for (QPoint &p : points)
        p = scaledTruncated(p, sx, sy, origin);
    if (pivot) pivot = scaledTruncated(*pivot, sx, sy, origin);
}

ItemPtr PolygonItem::clone() const
{
    return std::make_shared<PolygonItem>(*this);
}
