#pragma once

#include <QPixmap>
#include <QRect>
#include <QVector>

class QScreen;

// One screen's contents as grabbed, with the screen's logical geometry.
struct ScreenShot {
    QRect geometry;
    QPixmap pixmap;
};

// The union of the given geometries, starting from the null rectangle.
QRect unitedDesktopRect(const QVector<QRect> &geometries);

// The frozen desktop: one pixel per logical pixel, each screen drawn (scaled when its grab is
// larger, as on a 200 % screen) at its place relative to desktopRect; uncovered areas black.
QPixmap composeDesktop(const QRect &desktopRect, const QVector<ScreenShot> &shots);

// Grabs every screen of the application, in the application's screen order.
QVector<ScreenShot> grabAllScreens();
// Grabs the given screens, in that order.
QVector<ScreenShot> grabScreens(const QList<QScreen *> &screens);
