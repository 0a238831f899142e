/*
 * Records the density of the last paint that covered the whole widget and asks for a full update
 * when that record no longer holds. painted() takes each paint's region, while the event filter,
 * on the widget and later on its window, rechecks the density and counts down the repaints after a
 * show. Both paths zero wholeRatio before calling update(), so a stale picture is asked for once,
 * not at every event.
 */
#include "capture/densityrepaint.h"

#include "platform/session.h"

#include <QEvent>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <utility>

DensityRepaint::DensityRepaint(QWidget *widget, int framesAfterShow, std::function<qreal()> ratio)
    : widget(widget), framesAfterShow(framesAfterShow), ratio(std::move(ratio))
{
    if (!this->ratio) this->ratio = [widget] { return widget->devicePixelRatioF(); };
    widget->installEventFilter(this);
}

int DensityRepaint::settleFrames()
{
    // An X server keeps a window's pixels; the compositor's first frames of a map are the ones at risk.
    return Session::isWayland() ? 3 : 0;
}

void DensityRepaint::painted(const QRegion &region)
{
    // The window handle may not exist at construction, so its filter goes on at the first paint
    // that finds one.
    if (!watchingWindow && widget->windowHandle()) {
        widget->windowHandle()->installEventFilter(this);
        watchingWindow = true;
    }
    const qreal now = ratio();
    if ((QRegion(widget->rect()) - region).isEmpty()) {
        wholeRatio = now;
        // The next frame of the compositor brings the next whole paint.
        if (framesLeft > 0 && widget->windowHandle()) widget->windowHandle()->requestUpdate();
        return;
    }
    if (wholeRatio != 0 && now != wholeRatio) {
        wholeRatio = 0;
        widget->update();
    }
}

bool DensityRepaint::current() const
{
    return wholeRatio != 0 && ratio() == wholeRatio;
}

void DensityRepaint::check()
{
    if (wholeRatio == 0 || !widget->isVisible() || ratio() == wholeRatio) return;
    wholeRatio = 0;
    widget->update();
}

bool DensityRepaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget && event->type() == QEvent::Show) framesLeft = framesAfterShow;
    if (watched == widget && event->type() == QEvent::Hide) {
        wholeRatio = 0;
        framesLeft = 0;
    }
    check();
    // With framesAfterShow 3, three update requests take the counter to 0, and the whole paint
    // after that asks for no further frame.
    if (event->type() == QEvent::UpdateRequest && watched == widget->windowHandle() && framesLeft > 0) {
        --framesLeft;
        widget->update();
    }
    return false;
}
