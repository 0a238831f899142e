#pragma once

#include "longshot/stitch.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QThread;

// Top-left of the stop panel, fully on `screen` (the screen holding the selection): beside the
// selection (right, beyond the strip where a scroll bar lies, then left), else below or above it,
// 15 px away where there is room; when none of
// these fits, in the screen corner that covers the fewest of the selection's pixels (top right first).
QPoint scrollPanelPosition(const QRect &selection, const QSize &panelSize, const QRect &screen);

// A scrolling capture: the first frame is the region as it was at the start, then the region is
// grabbed four times a second while the user scrolls, or after each step of automatic scrolling. On
// stop the frames are stitched off the interface thread, with progress on the panel, and the preview
// runs. One recording at a time; a start while one is running (or its preview is open) is refused.
class LongShotSession : public QObject
{
    Q_OBJECT
public:
    // Grabs the given rectangle of the desktop (global coordinates); a null image means no frame.
    using GrabFunction = std::function<QImage(const QRect &globalRect)>;
    // Turns the wheel under a global point by some notches (positive: down); false when it cannot.
    using WheelFunction = std::function<bool(const QPoint &globalPos, int notches)>;

    explicit LongShotSession(QObject *parent = nullptr);
    ~LongShotSession() override;

    // Starts recording the selection (global coordinates). firstFrame is the region as it looked when
    // the user asked (the frozen desktop); without one of the selection's size, a frame is grabbed at
    // once. Returns false for an empty selection or while a recording is running.
    bool start(const QRect &globalSelectionRect, const QImage &firstFrame = QImage());
    // Stops recording and stitches the frames in the background; then runs the preview modally and
    // emits finished().
    void stop();

    // Scrolls the window under the region step by step, grabbing after each step, until the page stops
    // moving (then the recording stops as by the stop button) or the image reaches the height limit.
    void startAutoScroll();
    // Back to recording by hand.
    void stopAutoScroll();
    // Recording by hand and automatic scrolling both stop once the picture is this high (pixels).
    void setHeightLimit(int pixels) { heightLimit = pixels; }
    int heightLimitPixels() const { return heightLimit; }

    bool isActive() const;
    bool isRecording() const;
    bool isAutoScrolling() const { return autoScrolling; }
    bool isStitching() const { return !worker.isNull(); }

    // Frames grabbed since the start; each is joined as it arrives, only the rows it adds are kept.
    int frameCount() const { return grabbed; }
    QImage firstFrame() const { return firstGrab; }
    // Bytes of pixels the recording holds now (nothing once the preview has closed).
    qint64 bytesHeld() const;
    QTimer *timer() const { return frameTimer; }
    QWidget *panel() const { return scrollPanel; }
    // What the last stop produced; the picture itself is let go when the preview closes.
    const StitchResult &result() const { return lastResult; }

    void setGrabFunction(GrabFunction grab);
    void setWheelFunction(WheelFunction wheel);
    // Grabs through the same fast path as the capture overlay where it can, else the screen's grab.
    static QImage grabScreen(const QRect &globalRect);
    // The pixel size of a frame of a region of the given logical size on a screen of that ratio.
    static QSize frameSize(const QSize &logical, qreal ratio);
    // The joined picture reduced to logical pixels (frames of a high-density screen hold more).
    void setLogicalOutput(bool logical) { logicalOutput = logical; }

signals:
    // Before the first frame: hide the toolbar and the overlay.
    void aboutToStart();
    void autoScrollChanged(bool running);
    // The preview has closed: end the capture.
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void grabFrame();
    void offer(const QImage &frame);
    QWidget *buildScrollPanel();
    void autoStep();
    void autoPoll();
    void stitchDone(const StitchResult &result);
    void updateAutoButton();

    std::shared_ptr<LongShotStitcher> stitcher;
    int grabbed = 0;
    QImage firstGrab;
    QPointer<QTimer> frameTimer;
    QPointer<QWidget> scrollPanel;
    QPointer<QPushButton> autoButton;
    QPointer<QLabel> panelLabel;
    QPointer<QThread> worker;
    QRect selection;
    GrabFunction grab;
    WheelFunction wheel;
    bool previewing = false;
    bool logicalOutput = false;
    StitchResult lastResult;

    // Automatic scrolling.
    bool autoScrolling = false;
    int heightLimit = 20000;
    int notchesPerStep = 1;
    QImage stepBase; // the frame before the current step
    QImage lastPoll; // the last grab while waiting for the page to settle
    QElapsedTimer stepClock;
    qint64 slowestAnswer = 0; // ms from a wheel step to the first change seen
    QTimer *autoTimer = nullptr;
};
