#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>

// Top-left of the stop panel: 15 px right of the selection, or 165 px to its left when the panel
// would reach the primary screen's right edge.
QPoint scrollPanelPosition(const QRect &selection, int primaryScreenWidth);

// A scrolling capture: grabs the selected region four times a second (the first time 250 ms after the
// start) while the user scrolls, and on stop stitches the frames and shows the preview. One recording
// at a time; a start while one is running (or its preview is open) is refused.
class LongShotSession : public QObject
{
    Q_OBJECT
public:
    // Grabs the given rectangle of the desktop (global coordinates); a null image means no frame.
    using GrabFunction = std::function<QImage(const QRect &globalRect)>;

    explicit LongShotSession(QObject *parent = nullptr);
    ~LongShotSession() override;

    // Starts recording the selection (global coordinates). Returns false for an empty selection or
    // while a recording is running.
    bool start(const QRect &globalSelectionRect);
    // Stops recording, stitches the frames and runs the preview modally; then emits finished().
    void stop();

    bool isActive() const;
    bool isRecording() const;

    const QList<QImage> &frames() const { return frameList; }
    QTimer *timer() const { return frameTimer; }
    QWidget *panel() const { return scrollPanel; }

    void setGrabFunction(GrabFunction grab);
    // Grabs from the primary screen, with the position made relative to that screen.
    static QImage grabPrimaryScreen(const QRect &globalRect);

signals:
    // Before the first frame: hide the toolbar and the overlay.
    void aboutToStart();
    // The preview has closed: end the capture.
    void finished();

private:
    void grabFrame();
    QWidget *buildScrollPanel();

    QList<QImage> frameList;
    QPointer<QTimer> frameTimer;
    QPointer<QWidget> scrollPanel;
    QRect selection;
    GrabFunction grab;
    bool previewing = false;
};
