#pragma once

#include <QPoint>
#include <QRect>
#include <QVector>

// A rectangle a click in the overlay can select: a window, with and without its frame.
struct SnapTarget {
    QRect frame;
    QRect client;
    bool operator==(const SnapTarget &o) const { return frame == o.frame && client == o.client; }
};

// A screen's logical geometry and its scale; the windowing system reports native pixels.
struct ScreenScale {
    QRect geometry;
    qreal ratio = 1.0;
};

// The rectangles a click can select, in overlay coordinates, topmost first, the whole
// desktop last; which one lies under a point.
class WindowSnap
{
public:
    WindowSnap() = default;
    explicit WindowSnap(QVector<SnapTarget> targets) : targets(std::move(targets)) {}

    // From native window rectangles (topmost first): each converted to logical coordinates,
    // moved to the overlay's origin and clipped to it; windows wholly off the overlay are
    // dropped, and the overlay itself follows as the desktop. No windows give no targets, so
    // a click keeps selecting nothing where the system cannot list windows.
    static WindowSnap fromNative(const QVector<SnapTarget> &windows, const QVector<ScreenScale> &screens,
                                 const QRect &desktopRect);

    // Native rectangles of other sources (elements inside a window) in overlay coordinates,
    // clipped to the overlay, and overlay points as native ones, with the screens given above.
    QRect toOverlay(const QRect &native) const;
    QPoint toNative(QPoint overlayPoint) const;
    // The native inside of target index, as the system reported it.
    QRect nativeClient(int index) const
    {
        return index < nativeClients.size() ? nativeClients.at(index) : QRect();
    }

    // Index of the topmost target whose frame contains p, -1 if none.
    int indexAt(QPoint p) const;
    const SnapTarget &at(int index) const { return targets.at(index); }
    int size() const { return targets.size(); }
    bool isEmpty() const { return targets.isEmpty(); }
    void clear() { targets.clear(); }

private:
    QVector<SnapTarget> targets;
    QVector<QRect> nativeClients;
    QVector<ScreenScale> screens;
    QRect desktopRect;
};

// A native (device pixel) point in logical coordinates: Qt keeps a scaled screen's top-left
// at its native position and divides the distance from there by the screen's ratio.
QPoint nativeToLogical(QPoint native, const QVector<ScreenScale> &screens);
// A logical point in native coordinates (the inverse of the above).
QPoint logicalToNative(QPoint logical, const QVector<ScreenScale> &screens);
// A native rectangle (exclusive far edges) in logical coordinates.
QRect nativeToLogical(const QRect &native, const QVector<ScreenScale> &screens);

// The "W × H" label of a hovered rectangle.
QString snapSizeText(const QRect &r);
