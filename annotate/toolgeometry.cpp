/*
 * Works out what pointer gestures do to the canvas and its items: resizing, constraining,
 * stamping, rotating, vertex dragging and removal. Stamp areas are clipped in logical coordinates
 * first and converted to device pixels only where a source pixmap is read. Polygon functions
 * convert between stored vertices and their turned positions on screen, keeping the order, so an
 * index found on screen also fits the stored list. Nothing is remembered between calls; the caller
 * keeps the state from the start of a drag.
 */
#include "annotate/toolgeometry.h"

#include "annotate/itemgeometry.h"
#include "annotate/pixelscale.h"
#include "annotate/polygonitem.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Scale along one axis of extent pixels starting at low when its edge moves by delta: the low edge
// (edge < 0) keeps the high edge fixed, the high edge (edge > 0) the low one, no edge (0) changes nothing.
void scaleAxis(int edge, int low, int extent, int delta, double &scale, double &origin)
{
    // With extent 100, moving the low edge by 20 gives (100 - 20) / 100 = 0.8, and moving the high
    // edge by 20 gives 1.2. An extent of zero yields 1.0 instead of a division by zero.
    scale = edge == 0 || extent == 0 ? 1.0 : double(extent + edge * delta) / extent;
    origin = edge < 0 ? low + extent : low;
}
} // namespace

ResizeSpec resizeFactors(Zone zone, const QRect &startBounds, int dx, int dy)
{
    const int xEdge = zoneXEdge(zone);
    const int yEdge = zoneYEdge(zone);
    double sx, sy, ox, oy;
    // QRect::right() is left() + width() - 1, hence the added 1.
    scaleAxis(xEdge, startBounds.left(), startBounds.right() - startBounds.left() + 1, dx, sx, ox);
    scaleAxis(yEdge, startBounds.top(), startBounds.bottom() - startBounds.top() + 1, dy, sy, oy);
    // Dragging past the opposite edge stops at a sliver instead of mirroring.
    return ResizeSpec{std::max(0.01, sx), std::max(0.01, sy), QPointF(ox, oy)};
}

QPoint shiftSquareCorner(const QPoint &press, const QPoint &current)
{
    const int dx = current.x() - press.x();
    const int dy = current.y() - press.y();
    const int t = std::max(std::abs(dx), std::abs(dy));
    // The longer side wins and each axis keeps its direction: a drag of (30, -12) becomes (30,
    // -30). A delta of zero counts as negative, so (0, 20) becomes (-20, 20).
    return QPoint(press.x() + (dx > 0 ? t : -t), press.y() + (dy > 0 ? t : -t));
}

QPointF constrainAxis(const QPointF &press, const QPointF &pos)
{
    // The axis with the larger movement is kept; a tie falls through to the vertical line.
    if (std::abs(pos.y() - press.y()) < std::abs(pos.x() - press.x())) return QPointF(pos.x(), press.y());
    return QPointF(press.x(), pos.y());
}

QPoint constrainAxis(const QPoint &press, const QPoint &pos)
{
    return constrainAxis(QPointF(press), QPointF(pos)).toPoint();
}

QRect centredSquare(const QPoint &p, int side, const QRect &clip)
{
    // An odd side is symmetric about p: 7 covers p - 3 to p + 3. An even side reaches one pixel
    // further to the left and top: 14 covers p - 7 to p + 6.
    return QRect(p.x() - side / 2, p.y() - side / 2, side, side).intersected(clip);
}

QRect mosaicBlock(const QPoint &p, int penWidth, const QRect &clip)
{
    return centredSquare(p, mosaicSide(penWidth), clip);
}

QRect eraserSquare(const QPoint &p, int penWidth, const QRect &clip)
{
    return centredSquare(p, eraserSide(penWidth), clip);
}

QVector<QPoint> stampsAlong(const QPoint &from, const QPoint &to, int spacing)
{
    const QPoint d = to - from;
    // Division rounded up, on the longer axis. For d = (10, 4) and spacing 4 this is (10 + 3) / 4
    // = 3 steps, at offsets (3, 1), (7, 3) and (10, 4). Equal points give 0 steps, and a spacing
    // below 1 counts as 1.
    const int steps = (qMax(qAbs(d.x()), qAbs(d.y())) + qMax(1, spacing) - 1) / qMax(1, spacing);
    QVector<QPoint> points;
    points.reserve(steps);
    for (int i = 1; i <= steps; ++i)
        points.append(i == steps ? to
                                 : from + QPoint(int(std::lround(double(d.x()) * i / steps)),
                                                 int(std::lround(double(d.y()) * i / steps))));
    return points;
}

void applyMosaic(QPixmap &canvas, const QPoint &p, int penWidth, const QRect &clip)
{
    // Clipping comes before sampling, so at a border the colour is read from the centre of the
    // part that remains, inside the canvas.
    fillWithCentreColour(canvas, canvas, mosaicBlock(p, penWidth, clip.intersected(logicalRect(canvas))));
}

void fillWithCentreColour(QPixmap &target, const QPixmap &source, const QRect &block)
{
    if (block.isEmpty()) return;
    // Reading one pixel through a 1x1 copy avoids converting the whole desktop picture.
    const QPoint centre = physicalPoint(integerCentre(block), source.devicePixelRatio());
    const QColor colour = source.copy(QRect(centre, QSize(1, 1))).toImage().pixelColor(0, 0);
    // Opened only after the colour has been read, because applyMosaic() passes the same pixmap as
    // source and target.
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(block, colour);
}

void applyEraser(QPixmap &canvas, const QPixmap &screen, const QPoint &p, int penWidth, const QRect &clip)
{
    const QRect square =
        eraserSquare(p, penWidth, clip.intersected(logicalRect(canvas)).intersected(logicalRect(screen)));
    if (square.isEmpty()) return;
    QPainter painter(&canvas);
    // Source mode replaces the canvas pixels, alpha included, instead of blending over them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The target rectangle is in the canvas's logical units, while the source rectangle is in
    // device pixels of screen, whose ratio is therefore used.
    painter.drawPixmap(QRectF(square), screen, QRectF(physicalRect(square, screen.devicePixelRatio())));
}

bool removeItemsAt(ItemList &items, const QPoint &p)
{
    ItemList kept;
    kept.reserve(items.size());
    for (const ItemPtr &item : qAsConst(items)) {
        if (!item->contains(p)) kept.append(item);
    }
    if (kept.size() == items.size()) return false;
    items = kept;
    return true;
}

QPoint rotatePoint(const QPoint &p, const QPoint &centre, double degrees)
{
    // Turning is the inverse turn with the sign changed, so both directions share one formula and
    // its rounding.
    return unrotatePoint(p, centre, -degrees);
}

double dragAngle(const QPoint &p, const QRect &bounds)
{
    const QPoint c = integerCentre(bounds);
    // With y growing downwards, the angle grows clockwise on screen. The result lies between -pi
    // and pi.
    return std::atan2(double(p.y() - c.y()), double(p.x() - c.x()));
}

double rotationDegrees(double startAngle, const QPoint &current, const QRect &bounds)
{
    // The difference can jump by a full turn at the left side of the centre: from 170 to -170
    // degrees it is -340, which shows the same as +20.
    return (dragAngle(current, bounds) - startAngle) * 57.29577951308232;
}

QVector<QPoint> shownVertices(const PolygonItem &polygon)
{
    if (angleIsZero(polygon.angle)) return polygon.points;
    const QPoint centre = polygon.rotationCentre();
    QVector<QPoint> shown;
    shown.reserve(polygon.points.size());
    for (const QPoint &v : polygon.points)
        shown.append(rotatePoint(v, centre, polygon.angle));
    return shown;
}

int polygonVertexAt(const PolygonItem &polygon, const QPoint &p)
{
    const QVector<QPoint> shown = shownVertices(polygon);
    for (int i = 0; i < shown.size(); ++i) {
        // Where vertices lie close together, the lowest index wins.
        if (std::abs(p.x() - shown.at(i).x()) <= 6 && std::abs(p.y() - shown.at(i).y()) <= 6) return i;
    }
    return -1;
}

QPoint vertexDragPoint(const PolygonItem &original, const QPoint &current)
{
    if (angleIsZero(original.angle)) return current;
    return rotatePoint(current, original.rotationCentre(), -original.angle);
}

void dragPolygonVertex(PolygonItem &polygon, const PolygonItem &original, int vertex, const QPoint &current)
{
    // Each move starts again from original, so rounding does not build up during a drag. An index
    // out of range leaves this plain copy.
    polygon.points = original.points;
    polygon.angle = original.angle;
    polygon.pivot = original.pivot;
    if (vertex < 0 || vertex >= polygon.points.size()) return;
    // The pivot is held at the old centre; a centre that followed the moved vertex would shift the
    // other vertices on screen.
    if (!angleIsZero(original.angle)) polygon.pivot = original.rotationCentre();
    polygon.points[vertex] = vertexDragPoint(original, current);
}

QRect unitedBounds(const ItemList &items, const QList<int> &indices)
{
    QRect bounds;
    for (int i : indices) {
        if (i >= 0 && i < items.size()) bounds = bounds.united(items.at(i)->boundingRect());
    }
    return bounds;
}

QList<int> itemsIntersecting(const ItemList &items, const QRect &rect)
{
    QList<int> hits;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i)->boundingRect().intersects(rect)) hits.append(i);
    }
    return hits;
}

void removeIndices(ItemList &items, QList<int> indices)
{
    // Removing from the highest index down keeps the remaining indices valid. Sorting also puts
    // duplicates side by side, where previous skips them: 1, 3, 3 removes 3 once and then 1.
    std::sort(indices.begin(), indices.end(), std::greater<int>());
    int previous = -1;
    for (int i : qAsConst(indices)) {
        if (i != previous && i >= 0 && i < items.size()) items.removeAt(i);
        previous = i;
    }
}
