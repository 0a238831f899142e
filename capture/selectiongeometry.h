#pragma once

#include "annotate/selectionzone.h"

#include <QPoint>
#include <QRect>
#include <QVector>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <Qt>
#include <array>

// The eight 6 x 6 handle squares on r's corners and edge midpoints.
std::array<QRect, 8> handleRects(const QRect &r);

// Cursor shape that a zone shows.
Qt::CursorShape zoneCursor(int zone);

// A mouse position in whole pixels, halves rounded upward.
QPoint roundedMousePos(const QPointF &pos);

// Selection bounds of a free-form outline from its path's bounding rectangle.
QRect freePathBounds(const QRectF &bounds);

// Only a selection without a pixel is discarded: one pixel (1 x 1) is a selection too.
bool selectionTooSmall(const QRect &r);

// The first drag's rectangle at release: normalised however small, or null for a mere click (a
// press that never moved further than a click may).
QRect releasedSelection(const QRect &dragged, bool moved);

// dragStart with the edges of a handle zone moved to pos, normalised.
QRect resizedSelection(const QRect &dragStart, Zone zone, const QPoint &pos);

// Toolbar position once a selection is finished: below, else above, else inside at the bottom,
// within area (the output that holds the selection).
QPoint toolbarPosAfterSelection(const QRect &sel, const QSize &toolbar, const QRect &area);
// Toolbar position while a selection is dragged: below, else above.
QPoint toolbarPosDuringDrag(const QRect &sel, const QSize &toolbar, const QRect &area);
// The output (of outputs, overlay coordinates) that holds most of sel, within the overlay; the
// whole overlay when sel lies on none.
QRect toolbarArea(const QRect &sel, const QVector<QRect> &outputs, const QRect &overlay);

// Pixels whose look changes when a rectangular selection goes from a to b: what entered or
// left it, plus the outline and handle bands (margin px around each edge) of both.
QRegion rectSelectionChange(const QRect &a, const QRect &b, int margin);

// The triangle a, b, c (a segment when two corners coincide) grown by margin, as bands of
// rows: much smaller than its bounding rectangle when it is long and thin.
QRegion triangleRegion(const QPoint &a, const QPoint &b, const QPoint &c, int margin);
