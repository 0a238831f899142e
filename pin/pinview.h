#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// How a pinned window shows its picture: zoom, toolbar placement and the mapping of window
// points onto the picture, free of any widget.

// One Ctrl+wheel step. A refused step leaves the size alone but still stores the divided-back factor.
struct PinZoomStep {
    bool accepted = false;
    double zoomFactor = 1.0;
    QSize size;
};
PinZoomStep pinZoomStep(double zoomFactor, int angleDelta, const QSize &imageSize);

// The zoom at which a picture opens: 1, or less so that the pin fits in the available area (never
// larger than its screen).
double pinFitZoom(const QSize &imageSize, const QSize &available);

// Top-left of the toolbar after a move: 10 px above a pin whose centre is in the lower half of the
// screen, else 10 px below. Nothing for a pin of 10 px or less in either direction.
std::optional<QPoint> pinToolbarPlacement(const QRect &pin, int toolbarHeight, int screenHeight);

// Image coordinates of a window position on a pin shown at window size.
QPoint pinImagePoint(const QPoint &windowPos, const QSize &window, const QSize &image);

// Where a new pin opens when others may already sit at the wanted place: further down and right in
// steps until the place is free, starting again near the area's top-left when the steps would
// leave it.
QPoint cascadedPinPlace(const QPoint &wanted, const QList<QPoint> &taken, const QRect &area, int step = 24);

// The window size a picture opens at: a side shorter than 20 px is zoomed up to it, so a tiny
// picture still makes a pin that can be seen, grabbed and zoomed. Gives the zoom factor too.
double pinOpeningZoom(const QSize &picture);
