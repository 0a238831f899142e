/*
 * Tries four positions around the recorded area, then a spot near the bottom centre, one screen at
 * a time. Each candidate is first pushed inside the screen and then tested, because the push may
 * move it back over the area. The first that fits is returned.
 */
#include "record/panelplacement.h"

namespace
{
// Room left between the area's outline and the panel.
constexpr int kGap = 6;

// QRect's right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919, a panel 300
// wide can start at 1620 at most.
QPoint clampInto(const QRect &screen, const QSize &panel, QPoint p)
{
    p.setX(qBound(screen.left(), p.x(), screen.right() + 1 - panel.width()));
    p.setY(qBound(screen.top(), p.y(), screen.bottom() + 1 - panel.height()));
    return p;
}
} // namespace

bool placeRecordingPanel(const QRect &area, const QSize &panel, const QVector<QRect> &screens,
                         QPoint *topLeft)
{
    const QRect outside = area.adjusted(-kGap, -kGap, kGap, kGap);
    auto fits = [&](const QRect &screen, const QPoint &p) {
        const QRect r(p, panel);
        return screen.contains(r) && !r.intersects(outside);
    };
    // Screens holding the area's centre come first, the others after them in their given order.
    QVector<QRect> order;
    for (const QRect &s : screens)
        if (s.contains(area.center())) order << s;
    for (const QRect &s : screens)
        if (!order.contains(s)) order << s;
    for (const QRect &s : order) {
        const int centreX = area.x() + (area.width() - panel.width()) / 2;
        const int centreY = area.y() + (area.height() - panel.height()) / 2;
        // An area with y 100 and height 300 ends at 399, so the panel starts at 406, leaving six
        // rows free.
        const QPoint candidates[] = {
            {centreX, outside.bottom() + 1},
            {centreX, outside.top() - panel.height()},
            {outside.right() + 1, centreY},
            {outside.left() - panel.width(), centreY},
        };
        for (const QPoint &c : candidates) {
            const QPoint p = clampInto(s, panel, c);
            if (fits(s, p)) {
                *topLeft = p;
                return true;
            }
        }
        // Another screen: its bottom centre, when the area does not reach it.
        const QPoint p =
            clampInto(s, panel, {s.x() + (s.width() - panel.width()) / 2, s.bottom() - panel.height() - 40});
        if (fits(s, p)) {
            *topLeft = p;
            return true;
        }
    }
    return false;
}
