#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Geometry and texts of the loupe that follows the cursor before a selection exists.

// The 46 x 26 px of the screen centred on the cursor, cut to the screen's rectangle.
QRect loupeSourceRect(const QPoint &cursor, const QSize &screen);

// The 140 x 80 box of the enlarged view: right of and below the cursor, flipped to the left
// or above near the right or bottom edge of screen (the screen holding the cursor), and moved
// in so that the box and its panel stay wholly on that screen.
QRect loupeBox(const QPoint &cursor, const QRect &screen);

// The 140 x 75 colour panel directly under the box.
QRect loupePanel(const QRect &box);

// Every pixel the loupe may paint at this cursor position (box, panel, border).
QRect loupeArea(const QPoint &cursor, const QRect &screen);

// "#RRGGBB" in upper case, or "r,g,b" in decimal when rgb is set.
QString colorCode(const QColor &color, bool rgb);

// The three lines of the colour panel.
QString loupeText(const QColor &color, bool rgb);

// The panel's font: 8 pt, smaller where a translation or a wide system font would run the widest
// possible text past a panel this wide. Measured once per font and width, not at every paint.
QFont loupePanelFont(const QFont &base, int panelWidth);
