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
// True when see-through parts of a translucent window really show what lies below.
bool hasTranslucentWindows();
} // namespace WindowHelpers
