#pragma once

class QWidget;

namespace WindowHelpers
{
// Keeps the window above ordinary windows and raises it now.
void setTopmost(QWidget *window);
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
