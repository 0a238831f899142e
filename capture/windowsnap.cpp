/*
 * Converts window rectangles between native and logical pixels and finds the target under a point.
 * fromNative builds the list once from the system's windows and keeps the screens and the desktop
 * rectangle, which toOverlay and toNative use later. Overlay coordinates are logical ones moved so
 * that the desktop's top-left is (0, 0). Points on no known screen pass through unscaled.
 */
#include "capture/windowsnap.h"

#include <QString>
#include <cmath>

namespace
{
const ScreenScale *screenOf(QPoint native, const QVector<ScreenScale> &screens)
{
    for (const ScreenScale &s : screens) {
        // Only the size is scaled, as the top-left is the same in both systems: a 1280 x 720
        // screen at 1.5 spans 1920 x 1080 native pixels.
        const QRect nativeGeometry(s.geometry.topLeft(),
                                   QSize(int(std::lround(s.geometry.width() * s.ratio)),
                                         int(std::lround(s.geometry.height() * s.ratio))));
        if (nativeGeometry.contains(native)) return &s;
    }
    return nullptr;
}
} // namespace

QPoint nativeToLogical(QPoint native, const QVector<ScreenScale> &screens)
{
    const ScreenScale *s = screenOf(native, screens);
    if (!s || s->ratio == 1.0) return native;
    const QPoint origin = s->geometry.topLeft();
    const QPoint d = native - origin;
    // Rounding down sends native pixels of one logical pixel to the same place: at ratio 2 the
    // offsets 10 and 11 both give 5.
    return origin + QPoint(int(std::floor(d.x() / s->ratio)), int(std::floor(d.y() / s->ratio)));
}

QPoint logicalToNative(QPoint logical, const QVector<ScreenScale> &screens)
{
    for (const ScreenScale &s : screens)
        if (s.geometry.contains(logical)) {
            const QPoint d = logical - s.geometry.topLeft();
            return s.geometry.topLeft() +
                   QPoint(int(std::lround(d.x() * s.ratio)), int(std::lround(d.y() * s.ratio)));
        }
    return logical;
}

QRect nativeToLogical(const QRect &native, const QVector<ScreenScale> &screens)
{
    if (native.isEmpty()) return QRect();
    // The far edge is mapped through the last pixel inside, so a window ending on a screen's
    // edge is not measured against the next screen's scale.
    const QPoint topLeft = nativeToLogical(native.topLeft(), screens);
    const QPoint last = native.bottomRight();
    const ScreenScale *s = screenOf(last, screens);
    const qreal ratio = s ? s->ratio : 1.0;
    const QPoint origin = s ? s->geometry.topLeft() : QPoint();
    const QPoint d = last + QPoint(1, 1) - origin;
    // Rounding up counts a partly covered logical pixel: at ratio 1.5 a far offset of 301 gives
    // 201.
    const QPoint end = origin + QPoint(int(std::ceil(d.x() / ratio)), int(std::ceil(d.y() / ratio)));
    return QRect(topLeft, end - QPoint(1, 1));
}

WindowSnap WindowSnap::fromNative(const QVector<SnapTarget> &windows, const QVector<ScreenScale> &screens,
                                  const QRect &desktopRect)
{
    QVector<SnapTarget> targets;
    QVector<QRect> nativeClients;
    if (windows.isEmpty() || desktopRect.isEmpty()) return WindowSnap();
    const QRect overlay(QPoint(0, 0), desktopRect.size());
    const QPoint shift = -desktopRect.topLeft();
    for (const SnapTarget &w : windows) {
        const QRect frame = nativeToLogical(w.frame, screens).translated(shift) & overlay;
        QRect client = nativeToLogical(w.client, screens).translated(shift) & overlay;
        // Skipped before either list grows, because nativeClients is read with the indexes of
        // targets.
        if (frame.isEmpty()) continue;
        // Without a visible inside the frame stands in, so the target still has something to
        // select.
        if (client.isEmpty()) client = frame;
        targets.append({frame, client});
        nativeClients.append(w.client);
    }
    targets.append({overlay, overlay});
    // The desktop has no native inside; the null entry keeps both lists equally long.
    nativeClients.append(QRect());
    WindowSnap snap(targets);
    snap.nativeClients = nativeClients;
    snap.screens = screens;
    snap.desktopRect = desktopRect;
    return snap;
}

QRect WindowSnap::toOverlay(const QRect &native) const
{
    return nativeToLogical(native, screens).translated(-desktopRect.topLeft()) &
           QRect(QPoint(0, 0), desktopRect.size());
}

QPoint WindowSnap::toNative(QPoint overlayPoint) const
{
    return logicalToNative(overlayPoint + desktopRect.topLeft(), screens);
}

int WindowSnap::indexAt(QPoint p) const
{
    // The first hit is the topmost window, and the desktop entry that fromNative puts last catches
    // points no window covers.
    for (int i = 0; i < targets.size(); ++i)
        if (targets.at(i).frame.contains(p)) return i;
    return -1;
}

QString snapSizeText(const QRect &r)
{
    return QStringLiteral("%1 × %2").arg(r.width()).arg(r.height());
}
