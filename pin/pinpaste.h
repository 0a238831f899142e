#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// Pasting onto a pinned window: which file the clipboard text names and where the picture goes.

// The image file named by clipboard text, or empty when the text names none.
QString pinPastePath(const QString &clipboardText);
// Where a pasted image of the given size goes on a pin: fitted into 80 % of it, centred.
QRect pinPasteRect(const QSize &image, const QSize &pin);
