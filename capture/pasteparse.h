#pragma once

#include "annotate/imagepath.h"

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// The rules for pasting clipboard images and image files into the canvas.

// Files one paste adds at most; the rest are skipped with a message.
constexpr int kMaxPastedFiles = 100;

// Clipboard text trimmed and split at "\n", empty parts dropped.
QStringList pasteLines(const QString &text);
// The path a line names: the last non-empty part after ":///", so "file:///C:/a.png" and
// "C:/a.png" both give "C:/a.png". A file URL of an absolute Unix path keeps its leading slash.
QString imageFilePath(const QString &line);

// The area an image is fitted into: the selection when it is at least 10 px in both directions
// and selected, else the whole overlay.
QRect pasteArea(const QRect &selection, bool selected, const QSize &overlaySize);
// An image larger than the area is fitted into it (aspect kept) and the item is 80 % of that;
// a smaller one keeps its size.
QSize fittedPasteSize(const QSize &image, const QSize &area);
bool needsFitting(const QSize &image, const QSize &area);
// A position of (0, 0) centres the item in the area; any other is its top-left, truncated and
// moved as little as needed to keep the item inside the area.
QRect pastedItemRect(const QSize &itemSize, const QRect &area, const QPointF &pos);
// The vertical placement of a pasted file line.
double pasteLineY(const QRect &selection, int imageHeight, int screenHeight);
