#pragma once

#include <QImage>
#include <QList>

// Joins the frames of a scrolling capture into one tall image. For each frame after the first, the
// bottom 50 rows of the image built so far are looked up in the frame, and the rows below the best
// match are appended. Pure: no side effects.
QImage stitchFrames(const QList<QImage> &frames);

// The offset in frame at which the bottom 50-row strip of built best reappears (first smallest sampled
// difference; 0 when either image is lower than 50 rows).
int stitchOffset(const QImage &built, const QImage &frame);
