#pragma once

#include <QRect>

// Xlib's headers define names (Bool, Status) that Qt's must not meet: none are included here.
struct _XDisplay;

// Without a compositing manager the server keeps nothing of what a window covers: when one of ours
// goes, the windows it covered get an expose and draw that part again themselves, some
// milliseconds later. A grab taken before then shows a hole where our window was (the launcher's
// square in the picture). This watches the uncovered area from before the unmap until it has been
// quiet for a moment, but only where another window lies under ours; over the bare desktop the
// server paints the background itself at once.
class ExposureSettle
{
public:
    // `ours`: our window's outermost window (its frame when managed), a child of the root. Call
    // before the unmap.
    ExposureSettle(_XDisplay *display, unsigned long ours);
    ~ExposureSettle();
    ExposureSettle(const ExposureSettle &) = delete;
    ExposureSettle &operator=(const ExposureSettle &) = delete;

    // Returns once nothing has been drawn in the area for a short while after the unmap, or at a cap.
    void wait();

private:
    _XDisplay *watch = nullptr; // a connection of its own: the damage events stay out of Qt's queue
    unsigned long damage = 0;
    int damageEvent = 0;
    QRect area; // ours on the root, while a window under it must draw again
};
