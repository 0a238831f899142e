#pragma once

#include <QImage>
#include <QList>
#include <QVector>
#include <functional>

// The joined long screenshot and what could not be joined.
struct StitchResult {
    QImage image;
    // Rows of image where a piece begins that could not be joined to the piece above it: the page
    // between them is missing (scrolled past the overlap, or only blank space in common).
    QVector<int> gapRows;
    // Height of the static bands (sticky header and footer) found at the top and bottom of the frames.
    int staticTop = 0;
    int staticBottom = 0;

    bool complete() const { return gapRows.isEmpty(); }
};

// How far the content moved between two frames: positive when it moved up (page scrolled down).
struct ShiftEstimate {
    bool confident = false;
    int shift = 0;
};

// Called with the number of frames handled so far and the total; may be called from any thread.
using StitchProgress = std::function<void(int done, int total)>;

// Joins the frames of a scrolling capture into one tall image. Each frame's shift is estimated from
// all rows it shares with the last placed frame, with static top and bottom bands left out; a frame
// without a confident match is held back until a later frame is joined past it. Rows above the first
// frame and rows already recorded add nothing. Frames of another size than the first are ignored.
// Pure: no side effects apart from the progress calls.
StitchResult stitchLongShot(const QList<QImage> &frames, const StitchProgress &progress = {});

// stitchLongShot's image alone.
QImage stitchFrames(const QList<QImage> &frames);

// The shift between two frames of the same size, over their whole height.
ShiftEstimate estimateShift(const QImage &previous, const QImage &next);
