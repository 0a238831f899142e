#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

// Where the recording's panel goes so that it is never in the picture: just below the recorded
// area, else above it, else right or left of it, on the screen the area is on; else on another
// screen. False when the area leaves no room anywhere (e.g. the whole desktop is recorded).
// Logical pixels throughout.
bool placeRecordingPanel(const QRect &area, const QSize &panel, const QVector<QRect> &screens,
                         QPoint *topLeft);
