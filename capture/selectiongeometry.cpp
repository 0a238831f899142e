/*
 * Computes the rectangles, points and regions for drawing, resizing and repainting a selection and
 * for placing its toolbar. The functions keep no state and depend only on their arguments. Much of
 * the arithmetic rests on QRect's inclusive edges, where right() is left() + width() - 1, hence
 * the + 1 and - 1 terms. toolbarArea picks the area that the two toolbar functions then place the
 * bar in. The repaint regions are widened by a margin so that outlines are covered as well.
 */
#include "capture/selectiongeometry.h"
#include "annotate/itemgeometry.h"

#include <cmath>
#include <cstdlib>

std::array<QRect, 8> handleRects(const QRect &r)
{
    const int cx = (r.left() + r.right()) / 2;
    const int cy = (r.top() + r.bottom()) / 2;
    const QPoint centres[] = {{r.left(), r.top()}, {cx, r.top()},          {r.right(), r.top()},
                              {r.left(), cy},      {r.right(), cy},        {r.left(), r.bottom()},
                              {cx, r.bottom()},    {r.right(), r.bottom()}};
    std::array<QRect, 8> rects;
    // Both corners are inclusive, so -3 to +2 makes 6 pixels: a handle centred on x = 100 covers
    // 97 to 102.
    for (int i = 0; i < 8; ++i)
        rects[i] = QRect(centres[i] - QPoint(3, 3), centres[i] + QPoint(2, 2));
    return rects;
}

QPoint roundedMousePos(const QPointF &pos)
{
    return roundHalfUp(pos);
}

QRect freePathBounds(const QRectF &bounds)
{
    // Rounded before the 1 is taken off, so right and bottom stay inclusive.
    const int left = roundHalfUp(bounds.x());
    const int top = roundHalfUp(bounds.y());
    const int right = roundHalfUp(bounds.x() + bounds.width()) - 1;
    const int bottom = roundHalfUp(bounds.y() + bounds.height()) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool selectionTooSmall(const QRect &r)
{
    // With inclusive edges right() == left() is one pixel wide. A null rectangle has right() ==
    // left() - 1 and counts as too small.
    return r.right() < r.left() || r.bottom() < r.top();
}

QRect releasedSelection(const QRect &dragged, bool moved)
{
    return moved ? dragged.normalized() : QRect();
}

QRect resizedSelection(const QRect &dragStart, Zone zone, const QPoint &pos)
{
    QRect r = dragStart;
    // An edge may be pulled past the opposite one: a selection from 10 to 50 whose left edge goes
    // to 80 runs from 80 to 50 until normalized() swaps the sides.
    if (zoneXEdge(zone) < 0) r.setLeft(pos.x());
    if (zoneXEdge(zone) > 0) r.setRight(pos.x());
    if (zoneYEdge(zone) < 0) r.setTop(pos.y());
    if (zoneYEdge(zone) > 0) r.setBottom(pos.y());
    return r.normalized();
}

static int toolbarX(const QRect &sel, int width, const QRect &area)
{
    int x = qMax(sel.right() - width, area.left());
    // Takes effect when the selection reaches past the area's right edge. A bar wider than the
    // area ends flush right and sticks out on the left.
    if (x + width > area.right() + 1) x = area.right() + 1 - width;
    return x;
}

QPoint toolbarPosAfterSelection(const QRect &sel, const QSize &toolbar, const QRect &area)
{
    int y = sel.bottom() + 10;
    if (y + toolbar.height() > area.bottom() + 1) {
        // With an area of rows 0 to 1079, a bar 40 high and a selection from 100 to 1060, below
        // would end at 1110, so the bar goes above at 50. A selection starting at 20 would put it
        // at -30, so it goes inside at 1010.
        y = sel.top() - toolbar.height() - 10;
        if (y < area.top()) y = sel.bottom() - toolbar.height() - 10;
    }
    // A selection reaching past its output (onto a taller one) keeps the bar on this output.
    y = qBound(area.top(), y, qMax(area.top(), area.bottom() + 1 - toolbar.height()));
    return QPoint(toolbarX(sel, toolbar.width(), area), y);
}

QPoint toolbarPosDuringDrag(const QRect &sel, const QSize &toolbar, const QRect &area)
{
    int y = sel.bottom() + 5;
    if (y + toolbar.height() > area.bottom() + 1) y = sel.top() - toolbar.height() - 5;
    return QPoint(toolbarX(sel, toolbar.width(), area), y);
}

QRect toolbarArea(const QRect &sel, const QVector<QRect> &outputs, const QRect &overlay)
{
    QRect best;
    // Starting below zero lets the first output win even without overlap, but the return asks for
    // more than zero and then gives the overlay. On a tie the earlier output stays.
    qint64 bestOverlap = -1;
    for (const QRect &output : outputs) {
        const QRect common = output.intersected(sel.normalized());
        const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (overlap > bestOverlap) {
            best = output;
            bestOverlap = overlap;
        }
    }
    const QRect area = best.intersected(overlay);
    return bestOverlap > 0 && !area.isEmpty() ? area : overlay;
}

static QRegion edgeBand(const QRect &r, int margin)
{
    if (r.isNull()) return QRegion();
    const QRect outer = r.adjusted(-margin, -margin, margin, margin);
    // A rectangle no wider or higher than twice the margin has no inside left, and the whole outer
    // rectangle is the band.
    const QRect inner = r.adjusted(margin, margin, -margin, -margin);
    QRegion band(outer);
    if (inner.isValid()) band -= QRegion(inner);
    return band;
}

QRegion rectSelectionChange(const QRect &a, const QRect &b, int margin)
{
    const QRegion ra = a.isNull() ? QRegion() : QRegion(a.normalized());
    const QRegion rb = b.isNull() ? QRegion() : QRegion(b.normalized());
    // xored() drops the pixels both rectangles share, since they keep their look; the bands add
    // back outlines and handles lying in that part.
    return ra.xored(rb) + edgeBand(a.normalized(), margin) + edgeBand(b.normalized(), margin);
}

QRegion triangleRegion(const QPoint &a, const QPoint &b, const QPoint &c, int margin)
{
    const QPoint corners[3] = {a, b, c};
    const int top = qMin(a.y(), qMin(b.y(), c.y())) - margin;
    const int bottom = qMax(a.y(), qMax(b.y(), c.y())) + margin;
    const int band = 16;
    QRegion region;
    // Rows -2 to 42 give the bands -2 to 13, 14 to 29 and 30 to 42. Each becomes one rectangle as
    // wide as the edges near it.
    for (int y0 = top; y0 <= bottom; y0 += band) {
        const int y1 = qMin(y0 + band - 1, bottom);
        // x extent of the edges within the band widened by the margin.
        const double lo = y0 - margin, hi = y1 + margin;
        double xmin = 1e18, xmax = -1e18;
        for (int i = 0; i < 3; ++i) {
            const QPointF p = corners[i], q = corners[(i + 1) % 3];
            const double ymin = qMin(p.y(), q.y()), ymax = qMax(p.y(), q.y());
            if (ymax < lo || ymin > hi) continue;
            const double from = qMax(ymin, lo), to = qMin(ymax, hi);
            for (const double y : {from, to}) {
                // A level edge has no height to divide by, so both of its ends are taken instead.
                const double x = qFuzzyCompare(p.y(), q.y())
                                     ? p.x()
                                     : p.x() + (q.x() - p.x()) * (y - p.y()) / (q.y() - p.y());
                xmin = qMin(xmin, x);
                xmax = qMax(xmax, x);
                if (qFuzzyCompare(p.y(), q.y())) {
                    xmin = qMin(xmin, q.x());
                    xmax = qMax(xmax, q.x());
                }
            }
        }
        if (xmin > xmax) continue;
        region +=
            QRect(QPoint(int(std::floor(xmin)) - margin, y0), QPoint(int(std::ceil(xmax)) + margin, y1));
    }
    return region;
}
