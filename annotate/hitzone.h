#pragma once

#include <QPoint>
#include <QRect>
#include <array>

// Zone codes of hitZone, shared by the capture selection and the item selection.
namespace Zone
{
enum : int {
    None = 0,
    Inside = 1,
    TopLeft = 2,
    Top = 3,
    TopRight = 4,
    Right = 5,
    BottomRight = 6,
    Bottom = 7,
    BottomLeft = 8,
    Left = 9,
    OutlinePoint = 10,
    RotationBox = 11,
    PolygonVertex = 12,
};
}

// Zone of p against the inclusive rectangle r; the rotation box above r is tested only
// when withRotationBox is set.
int hitZone(const QPoint &p, const QRect &r, bool withRotationBox = true);

// The eight 6 x 6 handle squares on r's corners and edge midpoints.
std::array<QRect, 8> handleRects(const QRect &r);
