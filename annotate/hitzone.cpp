/*
 * Maps a pointer position to the part of a rectangle it touches and lays out the handle squares to
 * draw. The tests run from the most specific to the least: rotation box, corners, edges, then the
 * inside, and the first match wins.
 */
#include "annotate/hitzone.h"

#include <cstdlib>

namespace
{
bool near(int a, int b)
{
    return std::abs(a - b) <= 8;
}
} // namespace

int hitZone(const QPoint &p, const QRect &r, bool withRotationBox)
{
    if (r.isNull()) return Zone::None;
    const int x = p.x(), y = p.y();
    const int left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
    if (withRotationBox) {
        const int cx = (left + right) / 2;
        // A box of 16 x 16 above the middle: for left 100, right 199 and top 100 it covers x 141
        // to 156 and y 67 to 82.
        if (x >= cx - 8 && x <= cx + 7 && y >= top - 33 && y <= top - 18) return Zone::RotationBox;
    }
    // Corners must come before edges, because a point near a corner also passes an edge test.
    if (near(x, left) && near(y, top)) return Zone::TopLeft;
    if (near(x, right) && near(y, top)) return Zone::TopRight;
    if (near(x, left) && near(y, bottom)) return Zone::BottomLeft;
    if (near(x, right) && near(y, bottom)) return Zone::BottomRight;
    // Edge bands are tested on one axis only.
    if (near(y, top)) return Zone::Top;
    if (near(y, bottom)) return Zone::Bottom;
    if (near(x, left)) return Zone::Left;
    if (near(x, right)) return Zone::Right;
    if (x >= left && x <= right && y >= top && y <= bottom) return Zone::Inside;
    return Zone::None;
}

std::array<QRect, 8> handleRects(const QRect &r)
{
    const int cx = (r.left() + r.right()) / 2;
    const int cy = (r.top() + r.bottom()) / 2;
    const QPoint centres[] = {{r.left(), r.top()}, {cx, r.top()},          {r.right(), r.top()},
                              {r.left(), cy},      {r.right(), cy},        {r.left(), r.bottom()},
                              {cx, r.bottom()},    {r.right(), r.bottom()}};
    std::array<QRect, 8> rects;
    // Both corners of a QRect are inclusive, so -3 to +2 makes 6 pixels.
    for (int i = 0; i < 8; ++i)
        rects[i] = QRect(centres[i] - QPoint(3, 3), centres[i] + QPoint(2, 2));
    return rects;
}
