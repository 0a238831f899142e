/*
 * Turns pointer positions into pen points that each carry a width, and either packs them into a
 * finished item or paints them as a live preview. After the first point, freehand widths are
 * averaged with lastPointWidth, so samples have to arrive in drawing order.
 */
#include "annotate/strokesampler.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

void StrokeSampler::clearStroke()
{
    strokePoints.clear();
}

bool StrokeSampler::addStrokePoint(const QPointF &position, double pressure, int penWidth,
                                   Qt::KeyboardModifiers modifiers)
{
    const double w0 = penWidth;
    if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) {
        // The first point stays as the anchor and the previous end point is replaced, so a stroke
        // drawn wholly with the key held has at most two points.
        if (strokePoints.size() > 1) strokePoints.removeLast();
        strokePoints.append(PenPoint{position.x(), position.y(), w0});
        return true;
    }
    double w;
    if (pressure >= 0.0) {
        w = std::max(w0 * pressure, 1.0);
        if (!strokePoints.isEmpty()) w = 0.5 * w + 0.5 * lastPointWidth;
    } else if (strokePoints.isEmpty()) {
        w = w0;
    } else {
        const PenPoint &last = strokePoints.last();
        const double d = std::hypot(position.x() - last.x, position.y() - last.y);
        // A near-duplicate position is dropped before lastPointWidth changes, so a resting mouse
        // does not alter the smoothing.
        if (d < 0.002) return false;
        const double ratio = d / 25.0;
        // Faster movement thins the line, down to half width from a distance of 25. With penWidth
        // 8, a distance of 10 gives factor 0.8 and width 6.4; averaged with a previous width of 8,
        // the point gets 7.2.
        const double factor = ratio > 1.0 ? 0.5 : (ratio > 0.0 ? 1.0 - 0.5 * ratio : 1.0);
        w = 0.5 * (w0 * factor) + 0.5 * lastPointWidth;
    }
    lastPointWidth = w;
    strokePoints.append(PenPoint{position.x(), position.y(), w});
    return true;
}

std::shared_ptr<PenItem> StrokeSampler::makePenItem(const QColor &color, int penWidth, bool dashed,
                                                    bool highlighter) const
{
    auto item = std::make_shared<PenItem>();
    item->color = color;
    item->width = penWidth;
    item->points = strokePoints;
    item->dashed = dashed;
    item->highlighter = highlighter;
    item->angle = 0.0;
    return item;
}

void paintStrokePreview(QPainter &painter, const QVector<PenPoint> &points, const QColor &color, int penWidth,
                        bool highlighter)
{
    if (points.isEmpty()) return;
    painter.save();
    if (highlighter) {
        QColor ink = color;
        ink.setAlpha(100);
        painter.setPen(QPen(ink, 2.5 * penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // Stroking one path in one call keeps the translucent ink even; separate segments would
        // darken where they overlap.
        painter.drawPath(penPath(points));
    } else {
        paintPenSegments(painter, points, color, penWidth);
    }
    painter.restore();
}
