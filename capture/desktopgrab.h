#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QVector>

class QPainter;
class QScreen;

// One screen's contents as grabbed, with the screen's logical geometry. The pixmap holds the
// screen's own (device) pixels and carries the screen's device pixel ratio.
struct ScreenShot {
    QRect geometry;
    QPixmap pixmap;
};

// Where a screen lies on the frozen desktop (overlay coordinates) and its device pixel ratio.
struct ScreenArea {
    QRect rect;
    qreal scale = 1.0;
};

// The union of the given geometries, starting from the null rectangle.
QRect unitedDesktopRect(const QVector<QRect> &geometries);

// The highest device pixel ratio among the grabs; 1 without any.
qreal desktopScale(const QVector<ScreenShot> &shots);

// The frozen desktop at `scale` device pixels per logical pixel (its device pixel ratio), each
// screen drawn at its place relative to desktopRect; uncovered areas black. A screen of a lower
// scale is enlarged by whole-pixel copies when the ratio is whole, so that reducing it again gives
// back its own pixels; otherwise smoothly. A grab larger than its screen's scale says is reduced.
QPixmap composeDesktop(const QRect &desktopRect, const QVector<ScreenShot> &shots, qreal scale);
// At the highest scale of the grabs.
QPixmap composeDesktop(const QRect &desktopRect, const QVector<ScreenShot> &shots);

// The screens' places on the frozen desktop of desktopRect.
QVector<ScreenArea> screenAreas(const QRect &desktopRect, const QVector<ScreenShot> &shots);

// The scale of an output of `area`: the highest scale among the screens it touches, 1 when it
// touches none.
qreal outputScale(const QRect &area, const QVector<ScreenArea> &screens);

// Draws the part `source` (overlay coordinates) of the frozen desktop with its top-left at `at`,
// for a painter on a device whose device pixel ratio is the output scale. Each screen's part is
// taken back to its own pixels first; a part on a screen of a lower scale is then enlarged
// smoothly, one on a higher scale (a logical-size output) reduced smoothly. Where source leaves
// the frozen desktop nothing is drawn.
void drawFrozenArea(QPainter &painter, const QPoint &at, const QPixmap &frozen,
                    const QVector<ScreenArea> &screens, const QRect &source);

// The part `source` of the frozen desktop as a picture at `scale` (its device pixel ratio);
// transparent where source leaves the frozen desktop.
QPixmap renderFrozenArea(const QPixmap &frozen, const QVector<ScreenArea> &screens, const QRect &source,
                         qreal scale);

// Grabs every screen of the application, in the application's screen order.
QVector<ScreenShot> grabAllScreens();
// Grabs the given screens, in that order. A screen that could not be read has a null pixmap.
QVector<ScreenShot> grabScreens(const QList<QScreen *> &screens);
// Why the grab is incomplete (the first screen without a picture), for the user; empty when every
// screen has its picture.
QString grabFailure(const QVector<ScreenShot> &shots);
