#pragma once

class QWidget;

namespace WindowHelpers
{
// Keeps the window above ordinary windows and raises it now.
void setTopmost(QWidget *window);
// Makes a frameless full-screen window that no window manager moves, resizes or decorates
// (an Alt+drag must reach the window, not move it); call before it is first shown. The window
// takes the keyboard focus itself when activated.
void makeUnmanaged(QWidget *window);
// Gives the keyboard focus to a shown window that no window manager manages, once the server
// has mapped it (focus on an unmapped window is refused), waiting at most timeoutMs.
void takeFocus(QWidget *window, int timeoutMs);
// Puts an unmanaged window directly below another top-level window (below its window manager
// frame once that exists, waiting at most timeoutMs), so a dialog opened over it shows.
void stackBelow(QWidget *window, QWidget *above, int timeoutMs);
// Lets every mouse click through the window to whatever lies below.
void makeInputTransparent(QWidget *window);
// Asks the system to leave the window out of screen grabs; false where it cannot.
bool excludeFromCapture(QWidget *window);
// Hides the window and returns once it is really off the screen, including any frame a window
// manager put around it, or after timeoutMs. A grab taken afterwards no longer shows it.
void hideAndWait(QWidget *window, int timeoutMs);
// True when see-through parts of a translucent window really show what lies below.
bool hasTranslucentWindows();
} // namespace WindowHelpers
