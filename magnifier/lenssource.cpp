/*
 * Works out which part of the screen a lens centred on the cursor magnifies, and builds the
 * picture for it. The geometry functions turn cursor, window size and magnification into
 * rectangles; composeFromScreens fills such a rectangle from the screens that overlap it, and
 * mergeBackdrop combines one of those pictures with an earlier one. No state is kept between
 * calls.
 */
#include "magnifier/lenssource.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

double zoomIn(double magnification)
{
    return std::min(magnification + kMagnificationStep, kMaxMagnification);
}

double zoomOut(double magnification)
{
    return std::max(magnification - kMagnificationStep, kMinMagnification);
}

QSize lensSourceSize(const QSize &window, double magnification)
{
    // Truncation can make the source a little smaller than the exact quotient: 300 pixels at 7.0
    // give 42.
    return QSize(std::max(2, int(window.width() / magnification)),
                 std::max(2, int(window.height() / magnification)));
}

QRect lensSourceRect(const QPoint &cursor, const QSize &window, double magnification)
{
    const QSize size = lensSourceSize(window, magnification);
    return QRect(QPoint(cursor.x() - size.width() / 2, cursor.y() - size.height() / 2), size);
}

QRect lensWindowRect(const QPoint &cursor, const QSize &window)
{
    return QRect(QPoint(cursor.x() - window.width() / 2, cursor.y() - window.height() / 2), window);
}

QVector<ScreenSource> desktopScreens()
{
    // The grab functions hold bare QScreen pointers, so the list must not outlive the screens.
    QVector<ScreenSource> sources;
    for (QScreen *screen : QGuiApplication::screens()) {
        sources.append({screen->geometry(), [screen](const QRect &r) {
                            return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height());
                        }});
    }
    return sources;
}

QPixmap composeFromScreens(const QRect &area, const QVector<ScreenSource> &screens, bool *contributed)
{
    *contributed = false;
    QPixmap picture(area.size());
    if (picture.isNull()) return picture;
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (const ScreenSource &screen : screens) {
        const QRect part = screen.geometry.intersected(area);
        if (part.isEmpty()) continue;
        // With area starting at x 1900, 100 wide, and a screen starting at 1920, the part is 80
        // wide, grabbed at x 0 and drawn at x 20.
        const QPixmap grabbed = screen.grab(part.translated(-screen.geometry.topLeft()));
        if (grabbed.isNull()) continue;
        // The target rectangle absorbs the device pixel ratio of a high-DPI grab.
        painter.drawPixmap(QRect(part.topLeft() - area.topLeft(), part.size()), grabbed);
        *contributed = true;
    }
    return picture;
}

QPixmap mergeBackdrop(const QRect &area, const QPixmap &fresh, const QRect &freshArea,
                      const QPixmap &previous, const QRect &previousArea)
{
    QPixmap picture(area.size());
    if (picture.isNull()) return picture;
    picture.fill(Qt::black);
    QPainter painter(&picture);
    if (!fresh.isNull()) painter.drawPixmap(freshArea.topLeft() - area.topLeft(), fresh);
    // Drawn last because fresh can still show the lens: after a diagonal move its bounding box
    // covers the previous area too.
    if (!previous.isNull()) painter.drawPixmap(previousArea.topLeft() - area.topLeft(), previous);
    return picture;
}
