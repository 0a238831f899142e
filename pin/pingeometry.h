#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QPixmap;

// The arithmetic of a pinned window, free of any widget.

// One Ctrl+wheel step. A refused step leaves the size alone but still stores the divided-back factor.
struct PinZoomStep {
    bool accepted = false;
    double zoomFactor = 1.0;
    QSize size;
};
PinZoomStep pinZoomStep(double zoomFactor, int angleDelta, const QSize &imageSize);

// Top-left of the toolbar after a move: 10 px above a pin whose centre is in the lower half of the
// screen, else 10 px below. Nothing for a pin of 10 px or less in either direction.
std::optional<QPoint> pinToolbarPlacement(const QRect &pin, int toolbarHeight, int screenHeight);

// Image coordinates of a window position on a pin shown at window size.
QPoint pinImagePoint(const QPoint &windowPos, const QSize &window, const QSize &image);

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

// The image file named by clipboard text, or empty when the text names none.
QString pinPastePath(const QString &clipboardText);
// Where a pasted image of the given size goes on a pin: fitted into 80 % of it, centred.
QRect pinPasteRect(const QSize &image, const QSize &pin);
