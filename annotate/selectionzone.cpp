/*
 * Decides which part of a selection frame a point falls on, and maps that zone to the edges it
 * involves and to a cursor. hitZone() tests overlapping areas in a fixed order, so the first match
 * wins. The two edge functions then reduce a handle to a sign per axis, with 0 for an axis the
 * zone does not touch.
 */
#include "annotate/selectionzone.h"

#include <cstdlib>

namespace
{
// Inclusive on both sides, so each band is 17 pixels across.
bool near(int a, int b)
{
    return std::abs(a - b) <= 8;
}
} // namespace

bool isHandleZone(Zone zone)
{
    // Relies on the handle zones standing together in the enum, from TopLeft to Left; a zone
    // inserted between them would count as a handle.
    return zone >= Zone::TopLeft && zone <= Zone::Left;
}

int zoneXEdge(Zone zone)
{
    switch (zone) {
    case Zone::TopLeft:
    case Zone::BottomLeft:
    case Zone::Left:
        return -1;
    case Zone::TopRight:
    case Zone::Right:
    case Zone::BottomRight:
        return 1;
    default:
        return 0;
    }
}

int zoneYEdge(Zone zone)
{
    switch (zone) {
    case Zone::TopLeft:
    case Zone::Top:
    case Zone::TopRight:
        return -1;
    case Zone::BottomRight:
    case Zone::Bottom:
    case Zone::BottomLeft:
        return 1;
    default:
        return 0;
    }
}

Zone hitZone(const QPoint &p, const QRect &r, bool withRotationBox)
{
    if (r.isNull()) return Zone::None;
    const int x = p.x(), y = p.y();
    const int left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
    if (withRotationBox) {
        const int cx = (left + right) / 2;
        // A 16 by 16 box centred above the frame. With left 0, right 99 and top 100 it covers x 41
        // to 56 and y 67 to 82, clear of the top band that starts at 92.
        if (x >= cx - 8 && x <= cx + 7 && y >= top - 33 && y <= top - 18) return Zone::RotationBox;
    }
    // Corners come before edges because the edge bands below include the corner areas. On a tiny
    // frame where several corners match, the top left one wins.
    if (near(x, left) && near(y, top)) return Zone::TopLeft;
    if (near(x, right) && near(y, top)) return Zone::TopRight;
    if (near(x, left) && near(y, bottom)) return Zone::BottomLeft;
    if (near(x, right) && near(y, bottom)) return Zone::BottomRight;
    // Edge bands run along the edge and end with it (at the corner handles).
    const bool alongX = x >= left - 8 && x <= right + 8;
    const bool alongY = y >= top - 8 && y <= bottom + 8;
    if (alongX && near(y, top)) return Zone::Top;
    if (alongX && near(y, bottom)) return Zone::Bottom;
    if (alongY && near(x, left)) return Zone::Left;
    if (alongY && near(x, right)) return Zone::Right;
    // Reached only by points more than 8 pixels from every edge, so a frame 18 pixels or less in
    // width or height has no inside.
    if (x >= left && x <= right && y >= top && y <= bottom) return Zone::Inside;
    return Zone::None;
}

// Opposite corners share a diagonal cursor, and None falls to the arrow.
Qt::CursorShape zoneCursor(Zone zone)
{
    switch (zone) {
    case Zone::Inside:
        return Qt::SizeAllCursor;
    case Zone::TopLeft:
    case Zone::BottomRight:
        return Qt::SizeFDiagCursor;
    case Zone::TopRight:
    case Zone::BottomLeft:
        return Qt::SizeBDiagCursor;
    case Zone::Top:
    case Zone::Bottom:
        return Qt::SizeVerCursor;
    case Zone::Left:
    case Zone::Right:
        return Qt::SizeHorCursor;
    case Zone::RotationBox:
    case Zone::PolygonVertex:
        return Qt::CrossCursor;
    default:
        return Qt::ArrowCursor;
    }
}
