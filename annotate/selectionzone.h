#pragma once

#include <QPoint>
#include <QRect>
#include <Qt>

// Where a point lies against a capture selection or the bounds of selected items, and so what a
// press there drags. The eight handles run clockwise from the top-left corner.
enum class Zone {
    None,
    Inside,
    TopLeft,
    Top,
    TopRight,
    Right,
    BottomRight,
    Bottom,
    BottomLeft,
    Left,
    OutlinePoint,
    RotationBox,
    PolygonVertex,
};

// True for the eight handle zones, TopLeft through Left.
bool isHandleZone(Zone zone);
// The vertical edge a drag on zone moves: -1 the left one, 1 the right one, 0 neither.
int zoneXEdge(Zone zone);
// The horizontal edge a drag on zone moves: -1 the top one, 1 the bottom one, 0 neither.
int zoneYEdge(Zone zone);

// Zone of p against the inclusive rectangle r; the rotation box above r is tested only
// when withRotationBox is set.
Zone hitZone(const QPoint &p, const QRect &r, bool withRotationBox = true);

// Cursor shape that a zone shows.
Qt::CursorShape zoneCursor(Zone zone);
