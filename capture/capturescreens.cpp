// One overlay per output: the overlay on one output, covers on the others.
#include "capture/capturewidget.h"
#include "capture/outputcover.h"
#include "platform/windowhelpers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>

namespace
{
// Hiding is asynchronous under a compositor: a grab must not find a cover still on the screen.
constexpr int kCoverHideTimeoutMs = 100;
} // namespace

void CaptureWidget::grabOutputs(const QList<QScreen *> &screens)
{
    outputShots = grabScreens(screens);
    grabError = grabFailure(outputShots);
    if (!grabError.isEmpty()) {
        outputShots.clear();
        return;
    }
    // The pointer as far as the compositor let us see it; the covers correct a wrong guess.
    QScreen *under = QGuiApplication::screenAt(QCursor::pos());
    int index = screens.indexOf(under ? under : QGuiApplication::primaryScreen());
    useOutput(qMax(0, index));
}

void CaptureWidget::useOutput(int index)
{
    activeOutput = index;
    const ScreenShot &shot = outputShots[index];
    desktopRect = shot.geometry;
    screenPixmap = composeDesktop(desktopRect, {shot});
    frozenScreens = screenAreas(desktopRect, {shot});
    screenImage = screenPixmap.toImage();
    canvasPixmap = screenPixmap;
    dimmedCanvas.invalidate();
}

void CaptureWidget::showCovers()
{
    covers.resize(outputShots.size());
    for (int i = 0; i < outputShots.size(); ++i) {
        if (i == activeOutput) {
            if (covers[i]) covers[i]->hide();
            continue;
        }
        if (!covers[i]) {
            covers[i] = new OutputCover(i, outputShots[i].pixmap, this);
            connect(covers[i], &OutputCover::pointerArrived, this, [this](int output, QPoint globalPos) {
                if (phase == Selecting && mayChangeOutput()) moveToOutput(output, globalPos);
            });
            connect(covers[i], &OutputCover::pressed, this, &CaptureWidget::coverPressed);
        }
        covers[i]->showOn(outputShots[i].geometry);
    }
}

void CaptureWidget::closeCovers()
{
    for (const QPointer<OutputCover> &cover : qAsConst(covers)) {
        if (!cover) continue;
        WindowHelpers::hideAndWait(cover, kCoverHideTimeoutMs);
        cover->deleteLater();
    }
    covers.clear();
}

bool CaptureWidget::mayChangeOutput() const
{
    if (activeOutput < 0 || drawing || selectionDragging || itemEditor.dragging() || itemEditor.isRubberBanding()) return false;
    if (textEditor && textEditor->isVisible()) return false;
    if (phase == Selecting) return true;
    // A whole output selected and nothing drawn yet: the user may still pick another one.
    return selectionIsWholeOverlay() && items.isEmpty() && !history.canUndo();
}

void CaptureWidget::coverPressed(int index, QPoint globalPos, Qt::MouseButton button)
{
    if (button == Qt::LeftButton && mayChangeOutput()) {
        moveToOutput(index, globalPos);
        return;
    }
    // As a right click outside the selection does.
    if (button == Qt::RightButton) endCapture();
}

void CaptureWidget::moveToOutput(int index, QPoint globalPos)
{
    if (index == activeOutput || index < 0 || index >= outputShots.size()) return;
    const bool wholeOutput = phase == Selected;
    resetGestureState();
    if (toolbar) toolbar->hide();
    // The overlay leaves its output before the cover takes it, so that neither flashes the desktop
    // for longer than a frame, and shows last so that it keeps the keyboard.
    hide();
    useOutput(index);
    grabWindowRects();
    selection = wholeOutput ? QRect(QPoint(0, 0), desktopRect.size()) : QRect();
    showCovers();
    showOverlay();
    currentPos = mapFromGlobal(globalPos);
    hoverTarget = windowSnap.indexAt(currentPos);
    if (wholeOutput) placeFullScreenToolbar();
    update();
}

void CaptureWidget::placeFullScreenToolbar()
{
    if (!toolbar) return;
    toolbar->fitWidth(width());
    QScreen *primary = QGuiApplication::primaryScreen();
    QRect screen = primary ? primary->geometry().translated(-desktopRect.topLeft()) : rect();
    // With one output of its own the overlay's toolbar stays on it.
    if (activeOutput >= 0 || !screen.intersects(rect())) screen = rect();
    const int x = (screen.left() + screen.right()) / 2 - toolbar->width() / 2;
    toolbar->move(x, selection.bottom() - toolbar->height());
    toolbar->show();
    toolbar->raise();
}
