#pragma once

#include <QRect>
#include <QVector>

// The top-level windows on the desktop, for snapping a selection to one of them.
namespace WindowList
{
struct TopLevelWindow {
    QRect frame;  // the window with its window manager decorations
    QRect client; // the application's own area inside the frame
};

// The viewable top-level windows, topmost first, in root-window coordinates and device
// pixels like ScreenGrab. Minimised and unmapped windows, override-redirect windows (menus,
// the capture overlay) and every window of this process are left out; rectangles are not
// clipped. Empty where the windowing system does not tell (a Wayland session answers so).
// GUI thread only; it asks the server synchronously, so call it once per capture.
QVector<TopLevelWindow> visibleWindows();
} // namespace WindowList
