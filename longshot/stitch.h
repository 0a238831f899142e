#pragma once

#include <QImage>
#include <QList>
#include <QVector>
#include <functional>
#include <memory>

// The joined long screenshot and what could not be joined.
struct StitchResult {
    QImage image;
    // Rows of image where a piece begins that could not be joined to the piece above it: the page
    // between them is missing (scrolled past the overlap, or only blank space in common).
    QVector<int> gapRows;
    // Of those, the pieces whose first rows were recorded already above the gap (the page went back
    // by more than a frame, or its rows could not be matched): those rows appear twice.
    QVector<int> repeatedRows;
    // The height limit stopped the recording: the page goes on below the picture.
    bool heightLimitReached = false;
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

// Joins the frames of a scrolling capture as they arrive, keeping only the rows each frame adds (and
// the last two frames it joined, to match the next against): memory follows the height of the
// result, not the length of the recording. Each frame's shift is estimated from the rows it shares
// with the last joined frame. Bands that stay in place while the page moves (sticky headers and
// footers, their shadows, a status line whose text changes) are found from the frames' differences
// and left out of the page: the first frame's header stays at the top, the last joined frame's footer
// at the bottom. A frame without a confident match is held back until a later frame joins past it;
// when two frames in a row do not join, a new piece starts at the first held one.
class LongShotStitcher
{
public:
    // heightLimit: rows at which add() stops taking frames (0: none).
    explicit LongShotStitcher(int heightLimit = 0);
    ~LongShotStitcher();
    LongShotStitcher(const LongShotStitcher &) = delete;
    LongShotStitcher &operator=(const LongShotStitcher &) = delete;

    // Takes one frame; true when it joined (whether or not it added rows). Frames of another size
    // than the first, null frames and frames past the height limit are ignored.
    bool add(const QImage &frame);
    // The picture so far, held frames resolved as at the end of a recording.
    StitchResult result();
    // The picture, letting each piece go as it is copied; the stitcher is empty afterwards.
    StitchResult takeResult();
    // Rows the picture has now (bands included).
    int height() const;
    bool heightLimitReached() const;
    int frameCount() const;
    // Bytes of pixels held: the page rows, the frames kept for matching and the held ones.
    qint64 bytesHeld() const;
    // Drops everything.
    void clear();

private:
    StitchResult compose(bool consume);
    struct State;
    std::unique_ptr<State> d;
};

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
