#include "capture/desktopgrab.h"
#include "annotate/pixelscale.h"
#include "platform/screengrab.h"
#include "platform/session.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace
{
bool sameScale(qreal a, qreal b)
{
    return std::abs(a - b) < 1e-6;
}

// True when `high` is a whole multiple of `low`: enlarging by pixel copies can then be undone.
bool wholeRatio(qreal high, qreal low)
{
    if (low <= 0) return false;
    const qreal r = high / low;
    return r >= 1.0 && std::abs(r - std::round(r)) < 1e-6;
}
} // namespace

QRect unitedDesktopRect(const QVector<QRect> &geometries)
{
    QRect r;
    for (const QRect &g : geometries)
        r = r.united(g);
    return r;
}

qreal desktopScale(const QVector<ScreenShot> &shots)
{
    qreal scale = 1.0;
    for (const ScreenShot &s : shots)
        if (!s.pixmap.isNull()) scale = qMax(scale, s.pixmap.devicePixelRatio());
    return scale;
}

QPixmap composeDesktop(const QRect &desktopRect, const QVector<ScreenShot> &shots)
{
    return composeDesktop(desktopRect, shots, desktopScale(shots));
}

QPixmap composeDesktop(const QRect &desktopRect, const QVector<ScreenShot> &shots, qreal scale)
{
    if (desktopRect.isEmpty()) return QPixmap();
    const QSize size = physicalSize(desktopRect.size(), scale);
    // The common case, one screen covering the whole desktop: its grab already is the frozen
    // desktop, so no full-size copy is made.
    if (shots.size() == 1 && shots[0].geometry == desktopRect && shots[0].pixmap.size() == size &&
        sameScale(shots[0].pixmap.devicePixelRatio(), scale))
        return shots[0].pixmap;
    QPixmap pm(size);
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::black);
    QPainter p(&pm);
    for (const ScreenShot &s : shots) {
        if (s.pixmap.isNull()) continue; // an empty grab leaves its area black
        const qreal own = s.pixmap.devicePixelRatio();
        const QRect target(s.geometry.topLeft() - desktopRect.topLeft(), s.geometry.size());
        const bool exact = s.pixmap.size() == physicalSize(s.geometry.size(), own) && wholeRatio(scale, own);
        p.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
        p.drawPixmap(QRectF(target), s.pixmap, QRectF(s.pixmap.rect()));
    }
    p.end();
    return pm;
}

QVector<ScreenArea> screenAreas(const QRect &desktopRect, const QVector<ScreenShot> &shots)
{
    QVector<ScreenArea> areas;
    areas.reserve(shots.size());
    for (const ScreenShot &s : shots) {
        if (s.pixmap.isNull()) continue;
        areas.push_back({s.geometry.translated(-desktopRect.topLeft()), s.pixmap.devicePixelRatio()});
    }
    return areas;
}

qreal outputScale(const QRect &area, const QVector<ScreenArea> &screens)
{
    qreal scale = 0.0;
    for (const ScreenArea &s : screens)
        if (s.rect.intersects(area)) scale = qMax(scale, s.scale);
    return scale > 0.0 ? scale : 1.0;
}

void drawFrozenArea(QPainter &painter, const QPoint &at, const QPixmap &frozen,
                    const QVector<ScreenArea> &screens, const QRect &source)
{
    const QRect src = source.intersected(logicalRect(frozen));
    if (src.isEmpty()) return;
    const qreal frozenScale = frozen.devicePixelRatio();
    const qreal out = painter.device()->devicePixelRatioF();
    const QPoint shift = at - source.topLeft();
    painter.save();

    // Draws a part of the frozen desktop whose own pixels are at `own` device pixels per logical one.
    auto drawPart = [&](const QRect &part, qreal own) {
        const QRectF target(part.translated(shift));
        if (sameScale(own, frozenScale)) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, !sameScale(own, out));
            painter.drawPixmap(target, frozen, QRectF(physicalRect(part, frozenScale)));
            return;
        }
        // Enlarged in the frozen desktop: back to the screen's own pixels first.
        QPixmap piece = frozen.copy(physicalRect(part, frozenScale));
        piece =
            piece.scaled(physicalSize(part.size(), own), Qt::IgnoreAspectRatio,
                         wholeRatio(frozenScale, own) ? Qt::FastTransformation : Qt::SmoothTransformation);
        piece.setDevicePixelRatio(own);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !sameScale(own, out));
        painter.drawPixmap(target, piece, QRectF(piece.rect()));
    };

    QRegion rest(src);
    for (const ScreenArea &s : screens) {
        const QRect part = src.intersected(s.rect);
        if (part.isEmpty()) continue;
        drawPart(part, s.scale);
        rest -= part;
    }
    // Gaps between screens (black in the frozen desktop).
    for (const QRect &r : rest)
        drawPart(r, frozenScale);
    painter.restore();
}

QPixmap renderFrozenArea(const QPixmap &frozen, const QVector<ScreenArea> &screens, const QRect &source,
                         qreal scale)
{
    if (source.isEmpty()) return QPixmap();
    if (source == logicalRect(frozen) && sameScale(scale, frozen.devicePixelRatio()) &&
        std::all_of(screens.begin(), screens.end(),
                    [scale](const ScreenArea &s) { return sameScale(s.scale, scale); }))
        return frozen;
    QPixmap pm(physicalSize(source.size(), scale));
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    drawFrozenArea(p, QPoint(0, 0), frozen, screens, source);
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
    QVector<QImage> compositorGrabs; // where only the compositor may read the screens, all at once
    bool compositorAsked = false;
    for (int i = 0; i < screens.size(); ++i) {
        QScreen *screen = screens[i];
        const QRect geometry = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        // Qt keeps a scaled screen's top-left at its native position and divides only the size.
        const QRect native(geometry.topLeft(), physicalSize(geometry.size(), ratio));
        QImage image = ScreenGrab::grabDesktopArea(native, ratio);
        if (image.isNull()) {
            if (!compositorAsked) compositorGrabs = ScreenGrab::grabScreens(screens);
            compositorAsked = true;
            image = compositorGrabs.value(i);
        }
        if (image.isNull()) {
            // Where only the compositor may read the screen, the toolkit's grab is all black: no
            // picture is better than a wrong one.
            shots.push_back({geometry, Session::has(Session::Capability::ToolkitGrab)
                                           ? screen->grabWindow(0, 0, 0, -1, -1)
                                           : QPixmap()});
            continue;
        }
        // The X11 grab carries the ratio already (its kept buffer would be copied here); a
        // compositor's grab is the image's alone, so setting it copies nothing. An opaque RGB32
        // image then becomes the pixmap's own buffer.
        image.setDevicePixelRatio(ratio);
        shots.push_back({geometry, QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection)});
    }
    return shots;
}

QString grabFailure(const QVector<ScreenShot> &shots)
{
    if (shots.isEmpty()) return QStringLiteral("there is no screen to grab");
    for (const ScreenShot &s : shots) {
        if (!s.pixmap.isNull()) continue;
        const QString why = ScreenGrab::lastScreenGrabError();
        return why.isEmpty() ? QStringLiteral("the screen could not be read") : why;
    }
    return QString();
}
