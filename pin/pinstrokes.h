#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>

class QPixmap;

// The pinned window's own pen and mosaic, painted straight into its picture.

// Freehand pen: the speed factor for a segment of length d and the smoothed width of its end point.
double pinSpeedFactor(double d);
double pinPointWidth(int penWidth, double lastPointWidth, double d);
// Round dabs of the given diameter along from..to, both ends included.
void paintPenDabs(QPixmap &canvas, const QPointF &from, const QPointF &to, double diameter,
                  const QColor &color);

// The (2W + 10)-pixel mosaic square at p, clipped; empty when nothing is left.
QRect pinMosaicSquare(const QPoint &p, int penWidth, const QRect &clip);
// Fills the mosaic square in target with the colour of source at the square's centre.
void applyPinMosaic(QPixmap &target, const QPixmap &source, const QPoint &p, int penWidth);
