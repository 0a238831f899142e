#pragma once

#include "annotate/penitem.h"

#include <QColor>
#include <QPointF>
#include <QVector>
#include <memory>

class QPainter;

// Samples a pen stroke: each point's width follows the mouse speed (distance
// between samples) or the stylus pressure, smoothed toward the previous width.
class StrokeSampler
{
public:
    void clearStroke();
    // pressure in 0..1 for a stylus; negative (or NaN) for the mouse.
    // Ctrl or Shift in modifiers (keyboard state at the call) keeps the stroke
    // a straight segment of constant width. Returns false when the point was dropped.
    bool addStrokePoint(const QPointF &position, double pressure, int penWidth,
                        Qt::KeyboardModifiers modifiers);
    // A new item from strokePoints; the caller appends it to its items.
    std::shared_ptr<PenItem> makePenItem(const QColor &color, int penWidth, bool dashed,
                                         bool highlighter) const;

    QVector<PenPoint> strokePoints;
    double lastPointWidth = 0.0;
};

// The stroke in progress: a translucent 2.5 x penWidth path for the highlighter,
// else the variable-width segments (a single point shows nothing yet).
void paintStrokePreview(QPainter &painter, const QVector<PenPoint> &points, const QColor &color, int penWidth,
                        bool highlighter);
