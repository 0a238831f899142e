#pragma once

#include <QObject>

#include <functional>

class QRegion;
class QWidget;

// Keeps a top-level widget's picture whole while a compositor settles its new window.
// A Wayland compositor tells a surface the scale of its output only once the surface is on the
// screen, and under load the first frames of a map may be shown from a buffer that holds only
// part of the picture: Qt then swaps the window's buffer for an empty one without asking the
// widget to paint again (its screen, set before the show, has not changed), and only the parts
// that happen to change afterwards show. Tell it of every paint: it repaints the whole widget
// when the density differs from the one it last painted whole at, and on the first frames of the
// compositor after each show when asked to.
class DensityRepaint : public QObject
{
public:
    // A member of the widget, not its child. ratio reads the density the widget paints at (its
    // window's by default); framesAfterShow whole repaints follow each show, one a frame.
    DensityRepaint(QWidget *widget, int framesAfterShow, std::function<qreal()> ratio = {});

    // The whole repaints a new window needs on this desktop: a few under a Wayland compositor.
    static int settleFrames();

    // From the widget's paintEvent, with the event's region.
    void painted(const QRegion &region);
    // The last whole picture was painted at the density the window has now.
    bool current() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    QWidget *widget;
    int framesAfterShow;
    std::function<qreal()> ratio;
    qreal wholeRatio = 0; // 0: nothing painted whole yet
    int framesLeft = 0;
    bool watchingWindow = false;
};
