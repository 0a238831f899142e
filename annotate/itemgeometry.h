#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

class QPainter;
class QPainterPath;

// Geometry shared by the item kinds: rotation about a centre, rounding,
// stroked hit areas.

// Angles this close to zero are treated as no rotation.
bool angleIsZero(double degrees);

// Rounds halves toward positive infinity.
int roundHalfUp(double value);
QPoint roundHalfUp(const QPointF &point);

// Integer centre of a rectangle, each coordinate by integer division.
QPoint integerCentre(const QRect &rect);

// Normalised rectangle spanned by two corner points (both inclusive).
QRect spannedRect(const QPoint &a, const QPoint &b);

// left - w, top - w, right + w, bottom + w.
QRect grownBy(const QRect &rect, int w);

// Translates the painter so that what follows is drawn turned by degrees about centre.
void applyRotation(QPainter &painter, const QPointF &centre, double degrees);

// The point turned back by -degrees about centre, rounded.
QPoint unrotatePoint(const QPoint &point, const QPointF &centre, double degrees);

// Axis-aligned integer hull of rect turned by degrees about centre.
QRect rotatedBounds(const QRect &rect, const QPointF &centre, double degrees);

// Whether the outline of path stroked with the given width (square caps, bevel
// joins) contains the point; points on the outline count. A path without
// length counts as a square of that width centred on its point.
bool strokeContains(const QPainterPath &path, double width, const QPointF &point);

// (c - o) * s + o per axis, truncated toward zero.
QPoint scaledTruncated(const QPoint &point, double sx, double sy, const QPointF &origin);

// Both corners scaled and rounded (halves up), the result normalised.
QRect scaledRounded(const QRect &rect, double sx, double sy, const QPointF &origin);
