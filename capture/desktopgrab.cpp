#include "capture/desktopgrab.h"
#include "platform/screengrab.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

QRect unitedDesktopRect(const QVector<QRect> &geometries)
{
    QRect r;
    for (const QRect &g : geometries)
        r = r.united(g);
    return r;
}

QPixmap composeDesktop(const QRect &desktopRect, const QVector<ScreenShot> &shots)
{
    if (desktopRect.isEmpty()) return QPixmap();
    // The common case, one screen at scale 1 covering the whole desktop: its grab already is
    // the frozen desktop, so no full-size copy is made.
    if (shots.size() == 1 && shots[0].geometry == desktopRect &&
        shots[0].pixmap.size() == desktopRect.size()) {
        QPixmap pm = shots[0].pixmap;
        pm.setDevicePixelRatio(1.0);
        return pm;
    }
    QPixmap pm(desktopRect.size());
    pm.setDevicePixelRatio(1.0);
    pm.fill(Qt::black);
    QPainter p(&pm);
    for (const ScreenShot &s : shots) {
        if (s.pixmap.isNull()) continue; // an empty grab leaves its area black
        QPixmap src = s.pixmap;
        src.setDevicePixelRatio(1.0);
        const QRect target(s.geometry.topLeft() - desktopRect.topLeft(), s.geometry.size());
        p.setRenderHint(QPainter::SmoothPixmapTransform, src.size() != target.size());
        p.drawPixmap(target, src, src.rect());
    }
    p.end();
    return pm;
}

QVector<ScreenShot> grabAllScreens()
{
    return grabScreens(QGuiApplication::screens());
}

QVector<ScreenShot> grabScreens(const QList<QScreen *> &screens)
{
    QVector<ScreenShot> shots;
    shots.reserve(screens.size());
    for (QScreen *screen : screens) {
        const QRect geometry = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        // Qt keeps a scaled screen's top-left at its native position and divides only the size.
        const QRect native(geometry.topLeft(),
                           QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio)));
        QImage image = ScreenGrab::grabDesktopArea(native);
        if (image.isNull()) image = ScreenGrab::grabScreen(screen);
        if (image.isNull()) {
            shots.push_back({geometry, screen->grabWindow(0, 0, 0, -1, -1)});
            continue;
        }
        // An opaque RGB32 image becomes the pixmap's own buffer on X11, without a copy; its
        // device pixel ratio stays 1 since changing it would copy the pixels again.
        shots.push_back({geometry, QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection)});
    }
    return shots;
}
