#pragma once

#include "annotate/drawitem.h"
#include "annotate/selectionzone.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QVector>

class QPixmap;
class PolygonItem;

// Geometry of the tool gestures on a canvas, free of any window.

// Scale factors and origin of a resize drag on a handle zone of startBounds
// (other zones give 1, 1 about the top-left corner). Factors never drop below 0.01.
struct ResizeSpec {
    double sx = 1.0;
    double sy = 1.0;
    QPointF origin;
};
ResizeSpec resizeFactors(Zone zone, const QRect &startBounds, int dx, int dy);

// Second corner of the Shift square drawn from press toward current.
QPoint shiftSquareCorner(const QPoint &press, const QPoint &current);

// Shift constraint: current moved onto the horizontal or vertical line through press.
QPoint constrainAxis(const QPoint &press, const QPoint &pos);
QPointF constrainAxis(const QPointF &press, const QPointF &pos);

// The square of the given side whose top-left is p - side / 2, clipped; empty when nothing is left.
QRect centredSquare(const QPoint &p, int side, const QRect &clip);
// Sides of the mosaic block and the eraser square for a pen width.
inline int mosaicSide(int penWidth) { return 2 * penWidth + 3; }
inline int eraserSide(int penWidth) { return 4 * penWidth + 10; }
// The (2W + 3)-pixel mosaic block centred on p, clipped; empty when nothing is left.
QRect mosaicBlock(const QPoint &p, int penWidth, const QRect &clip);
// The (4W + 10)-pixel eraser square centred on p, clipped; empty when nothing is left.
QRect eraserSquare(const QPoint &p, int penWidth, const QRect &clip);

// Where a stamp goes between two pointer events: points after from up to to, at most spacing
// apart on both axes, the last one to itself. Empty when the two are the same point.
QVector<QPoint> stampsAlong(const QPoint &from, const QPoint &to, int spacing);

// Fills the mosaic block at p with the canvas colour at the block's centre.
void applyMosaic(QPixmap &canvas, const QPoint &p, int penWidth, const QRect &clip);
// Fills block in target with the colour of source at the block's integer centre.
void fillWithCentreColour(QPixmap &target, const QPixmap &source, const QRect &block);
// Copies the screen pixels of the eraser square at p back into the canvas.
void applyEraser(QPixmap &canvas, const QPixmap &screen, const QPoint &p, int penWidth, const QRect &clip);
// Removes every item that contains p; true when any was removed.
bool removeItemsAt(ItemList &items, const QPoint &p);

// p turned by degrees (clockwise on screen) about centre, rounded halves up.
QPoint rotatePoint(const QPoint &p, const QPoint &centre, double degrees);

// Angle in radians of p about the integer centre of bounds (the rotate drag's reference).
double dragAngle(const QPoint &p, const QRect &bounds);
// Degrees to add to each item's angle when the rotate drag that started at
// startAngle (radians, from dragAngle) is now at current.
double rotationDegrees(double startAngle, const QPoint &current, const QRect &bounds);

// Vertices of a polygon as shown: turned by its angle about their integer centre.
QVector<QPoint> shownVertices(const PolygonItem &polygon);
// Index of the first shown vertex within 6 px of p on both axes, or -1.
int polygonVertexAt(const PolygonItem &polygon, const QPoint &p);
// Where a vertex dragged to current lies in the polygon's unturned geometry.
QPoint vertexDragPoint(const PolygonItem &original, const QPoint &current);
// original with its vertex moved so that it shows at current; the other vertices stay where
// they show on the screen.
void dragPolygonVertex(PolygonItem &polygon, const PolygonItem &original, int vertex, const QPoint &current);

// Union of the bounds of the listed items (indices outside the list are skipped); null if none.
QRect unitedBounds(const ItemList &items, const QList<int> &indices);
// Indices, in list order, of the items whose bounds intersect rect.
QList<int> itemsIntersecting(const ItemList &items, const QRect &rect);
// Removes the listed indices (in any order, outside ones ignored); the rest keep their order.
void removeIndices(ItemList &items, QList<int> indices);
