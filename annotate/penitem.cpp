/*
 * Draws and edits a free-hand stroke kept as points that each carry their own width. The points
 * stay unturned: painting turns the painter about rotationCentre(), and the hit test turns the
 * point back about the same centre. That centre comes from boundingRect(), which depends on the
 * points, the angle and the nominal width, so a change to any of these can shift it.
 */
#include "annotate/penitem.h"

#include "annotate/itemgeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

QPainterPath penPath(const QVector<PenPoint> &points)
{
    QPainterPath path;
    if (points.isEmpty()) return path;
    path.moveTo(points.first().x, points.first().y);
    for (int i = 1; i < points.size(); ++i)
        path.lineTo(points.at(i).x, points.at(i).y);
    return path;
}

// Leaves its pen and brush set on the painter, so the caller saves and restores. Fewer than two
// points draw nothing.
void paintPenSegments(QPainter &painter, const QVector<PenPoint> &points, const QColor &color, int penWidth)
{
    // A zero nominal width would make the segments infinitely wide.
    const double w = std::max(penWidth, 1);
    painter.setBrush(Qt::NoBrush);
    for (int i = 1; i < points.size(); ++i) {
        const PenPoint &a = points.at(i - 1);
        const PenPoint &b = points.at(i);
        const double m = (a.width + b.width) / 2;
        // With a nominal width of 4 and both points 4 wide, m is 4 and the pen is 0.7 * (4 + 1) =
        // 3.5.
        painter.setPen(QPen(color, 0.7 * (m + m / w), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
    }
}

QPointF PenItem::rotationCentre() const
{
    const QRect b = boundingRect();
    return QPointF(b.left() + b.width() * 0.5, b.top() + b.height() * 0.5);
}

void PenItem::paint(QPainter &painter) const
{
    if (points.isEmpty()) return;
    painter.save();
    if (!angleIsZero(angle)) applyRotation(painter, rotationCentre(), angle);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Both styles stroke the whole path in one go with a uniform width. Separate segments would
    // darken the translucent ink where they overlap and restart the dash pattern at each point.
    if (highlighter || dashed) {
        QColor ink = color;
        qreal inkWidth = width;
        if (highlighter) {
            ink.setAlpha(100);
            inkWidth = 4.0 * width;
        }
        painter.setPen(
            QPen(ink, inkWidth, dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(penPath(points));
    } else if (points.size() == 1) {
        // A single point has no segment to draw, so it becomes a dot with the point's own width as
        // its diameter.
        const PenPoint &p = points.first();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(p.x - p.width / 2, p.y - p.width / 2, p.width, p.width));
    } else {
        paintPenSegments(painter, points, color, width);
    }
    painter.restore();
}

bool PenItem::contains(const QPoint &point) const
{
    if (points.isEmpty()) return false;
    // Must use the same centre as paint(), or a turned stroke would be hit beside where it is
    // drawn. At angle 0 the point comes back unchanged.
    const QPoint p = unrotatePoint(point, rotationCentre(), angle);
    QPainterPath path = penPath(points);
    if (points.size() == 1) path.lineTo(points.first().x, points.first().y);
    // Uses the nominal width plus 7.5 pixels of slack on each side, whatever the widths of the
    // single points.
    return strokeContains(path, width + 15, p);
}

void PenItem::moveBy(int dx, int dy)
{
    for (PenPoint &p : points) {
        p.x += dx;
        p.y += dy;
    }
}

QRect PenItem::boundingRect() const
{
    if (points.isEmpty()) return QRect();
    double minX = points.first().x, maxX = minX;
    double minY = points.first().y, maxY = minY;
    for (const PenPoint &p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const QRect r(QPoint(static_cast<int>(minX), static_cast<int>(minY)),
                  QPoint(static_cast<int>(maxX), static_cast<int>(maxY)));
    if (angleIsZero(angle)) return grownBy(r, width);
    // Turns about integerCentre(r) because rotationCentre() calls this function and would recurse
    // without end.
    return grownBy(rotatedBounds(r, integerCentre(r), angle), width);
}

void PenItem::scale(double sx, double sy, const QPointF &origin)
{
    // The mean of both factors scales the point widths: 2 by 1 gives 1.5. Absolute values keep
    // widths positive when the stroke is mirrored. The nominal width is left alone, so dashed and
    // highlighter strokes keep their thickness.
    const double widthFactor = (std::abs(sx) + std::abs(sy)) * 0.5;
    for (PenPoint &p : points) {
        p.x = (p.x - origin.x()) * sx + origin.x();
        p.y = (p.y - origin.y()) * sy + origin.y();
        p.width *= widthFactor;
    }
}

ItemPtr PenItem::clone() const
{
    return std::make_shared<PenItem>(*this);
}
