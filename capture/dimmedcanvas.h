#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>
#include <QRegion>

class QPainter;

// Paints the canvas darkened by (0, 0, 0, 120) everywhere except inside the cleared area,
// with the same pixels as drawing the canvas and then an overlay-sized dimming layer with
// the area cleared out of it, but without building that layer on every paint: a dimmed
// copy of the canvas is made once and rebuilt when the canvas changes.
class DimmedCanvas
{
public:
    static QColor dimColor() { return QColor(0, 0, 0, 120); }

    // Paints the part of overlay inside exposed. The cleared area is clearPath when it is not
    // empty, else clearRect (normalised; null clears nothing). With insideCovered the caller
    // repaints the whole inside of clearRect with opaque pixels afterwards, so it is skipped.
    void paint(QPainter &painter, const QPixmap &canvas, const QRect &overlay, const QRegion &exposed,
               const QRect &clearRect, const QPainterPath &clearPath, bool insideCovered = false);

    // True when the dimmed copy of this canvas is made; prepare makes it, so that the paints
    // that follow (a drag repaints the dimmed area again and again) only copy from it.
    bool isCurrent(const QPixmap &canvas) const;
    void prepare(const QPixmap &canvas);

    // Forget the dimmed copy (the canvas pixels changed in place).
    void invalidate();

private:
    const QImage &dimmedFor(const QPixmap &canvas);
    void paintPathArea(QPainter &painter, const QPixmap &canvas, const QRect &r, const QPainterPath &path);

    QImage dimmed;
    qint64 dimmedKey = 0;
};
