/*
 * Holds the arithmetic the drawing items share for turning, rounding, scaling and hit testing.
 * Painting turns the painter forward about a centre, while a hit test turns the point back about
 * it, so the item itself stays stored unturned. Rectangles are built from two inclusive corner
 * points, and the functions here add or subtract one where a real extent is needed.
 */
#include "annotate/itemgeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>
#include <cmath>

bool angleIsZero(double degrees)
{
    return std::abs(degrees) <= 1e-12;
}

// Adding 0.5 and flooring treats both signs alike: 2.5 gives 3 and -2.5 gives -2, where std::round
// would give -3. Coordinates left of or above the origin therefore round in the same direction as
// the others.
int roundHalfUp(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}

QPoint roundHalfUp(const QPointF &point)
{
    return QPoint(roundHalfUp(point.x()), roundHalfUp(point.y()));
}

// Uses the inclusive right and bottom, so edges 0 and 9 give 4, and the half pixel is dropped.
QPoint integerCentre(const QRect &rect)
{
    return QPoint((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2);
}

QRect spannedRect(const QPoint &a, const QPoint &b)
{
    return QRect(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())),
                 QPoint(qMax(a.x(), b.x()), qMax(a.y(), b.y())));
}

QRect grownBy(const QRect &rect, int w)
{
    return rect.adjusted(-w, -w, w, w);
}

// QTransform applies the last call first: a point is moved so that the centre is the origin,
// turned, then moved back. Swapping the two translations would turn about another point.
static QTransform rotationAbout(const QPointF &centre, double degrees)
{
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    t.translate(-centre.x(), -centre.y());
    return t;
}

void applyRotation(QPainter &painter, const QPointF &centre, double degrees)
{
    painter.translate(centre);
    painter.rotate(degrees);
    painter.translate(-centre);
}

QPoint unrotatePoint(const QPoint &point, const QPointF &centre, double degrees)
{
    return roundHalfUp(rotationAbout(centre, -degrees).map(QPointF(point)));
}

QRect rotatedBounds(const QRect &rect, const QPointF &centre, double degrees)
{
    // The inclusive right edge becomes a real width by adding 1, so pixels 0 to 9 span 10. The 1
    // is taken off again below when the hull becomes an inclusive rectangle; unturned, 0 to 9
    // comes back as 0 to 9.
    const QRectF real(rect.left(), rect.top(), rect.right() - rect.left() + 1,
                      rect.bottom() - rect.top() + 1);
    const QRectF hull = rotationAbout(centre, degrees).mapRect(real);
    return QRect(QPoint(roundHalfUp(hull.x()), roundHalfUp(hull.y())),
                 QPoint(roundHalfUp(hull.x() + hull.width()) - 1, roundHalfUp(hull.y() + hull.height()) - 1));
}

bool strokeContains(const QPainterPath &path, double width, const QPointF &point)
{
    // Counts elements because isEmpty() is also true for a path holding only a moveTo, and such a
    // path must reach the square test below.
    if (path.elementCount() == 0) return false;
    const QRectF extent = path.boundingRect();
    if (extent.width() == 0.0 && extent.height() == 0.0) {
        // Qt strokes nothing for a path without length.
        const QRectF square(extent.x() - width / 2, extent.y() - width / 2, width, width);
        return point.x() >= square.left() && point.x() <= square.right() && point.y() >= square.top() &&
               point.y() <= square.bottom();
    }
    // Square caps reach at most w/2 * sqrt(2) past the path; skip the stroker far away.
    const double reach = 0.75 * width + 1;
    if (!extent.adjusted(-reach, -reach, reach, reach).contains(point)) return false;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::SquareCap);
    stroker.setJoinStyle(Qt::BevelJoin);
    const QPainterPath outline = stroker.createStroke(path);
    if (outline.contains(point)) return true;
    // contains() is unreliable exactly on the outline; a tiny box catches it.
    return outline.intersects(QRectF(point.x() - 1e-3, point.y() - 1e-3, 2e-3, 2e-3));
}

// Each call drops the fraction, so scaling a result again and again adds up the loss; scaling from
// unchanged originals does not.
QPoint scaledTruncated(const QPoint &point, double sx, double sy, const QPointF &origin)
{
    return QPoint(static_cast<int>((point.x() - origin.x()) * sx + origin.x()),
                  static_cast<int>((point.y() - origin.y()) * sy + origin.y()));
}

// A negative factor swaps the corners: edges 10 and 19 scaled by -1 about 10 become 10 and 1, and
// spannedRect() puts them back in order as 1 to 10.
QRect scaledRounded(const QRect &rect, double sx, double sy, const QPointF &origin)
{
    const QPoint a(roundHalfUp((rect.left() - origin.x()) * sx + origin.x()),
                   roundHalfUp((rect.top() - origin.y()) * sy + origin.y()));
    const QPoint b(roundHalfUp((rect.right() - origin.x()) * sx + origin.x()),
                   roundHalfUp((rect.bottom() - origin.y()) * sy + origin.y()));
    return spannedRect(a, b);
}
