#pragma once

#include <QPixmap>
#include <QRect>
#include <QVector>
#include <functional>

constexpr double kStartMagnification = 2.0;
constexpr double kMinMagnification = 1.0;
constexpr double kMaxMagnification = 10.0;
constexpr double kMagnificationStep = 0.5;

double zoomIn(double magnification);
double zoomOut(double magnification);

// The part of the screen shown by a lens of `window` size at `magnification`:
// trunc(window / magnification), at least 2 × 2, centred on the cursor.
QSize lensSourceSize(const QSize &window, double magnification);
QRect lensSourceRect(const QPoint &cursor, const QSize &window, double magnification);
// The lens window is centred on the cursor.
QRect lensWindowRect(const QPoint &cursor, const QSize &window);

struct ScreenSource {
    QRect geometry; // global logical pixels
    // Grabs a rectangle given relative to the screen's top-left; null on failure.
    std::function<QPixmap(const QRect &)> grab;
};

QVector<ScreenSource> desktopScreens();

// A picture of `area`: each screen's part where it overlaps, black elsewhere.
// `contributed` tells whether any screen gave a picture.
QPixmap composeFromScreens(const QRect &area, const QVector<ScreenSource> &screens, bool *contributed);

// For a lens that shows up in screen grabs: the picture of `area` from a fresh grab
// of `freshArea`, with `previous` (the picture of `previousArea`, where the lens
// stood during the grab) laid over it so the lens never sees itself.
QPixmap mergeBackdrop(const QRect &area, const QPixmap &fresh, const QRect &freshArea,
                      const QPixmap &previous, const QRect &previousArea);
