// Mouse and tablet dispatch and the region selection.
#include "annotate/itemgeometry.h"
#include "annotate/pixelscale.h"
#include "annotate/toolgeometry.h"
#include "capture/capturewidget.h"
#include "capture/loupe.h"
#include "capture/selectiongeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>

namespace
{
// Outline, handles and point marks reach this far around the selection's edges.
constexpr int MarkMargin = 6;
// A press that stays within this distance of where it began is a click.
constexpr int ClickSlop = 3;
} // namespace

// Positions are rounded to whole pixels here, so the handlers behind the mouse events work on
// QPoint alone. Buttons other than left and right fall through without effect.
void CaptureWidget::mousePressEvent(QMouseEvent *event)
{
    if (tabletActive && currentTool == Tool::Pen) return; // the stylus stroke's own mouse events
    const QPoint pos = roundedMousePos(event->localPos());
    if (event->button() == Qt::LeftButton)
        handleLeftPress(pos, event->modifiers());
    else if (event->button() == Qt::RightButton)
        handleRightPress(pos, event->modifiers());
}

void CaptureWidget::mouseMoveEvent(QMouseEvent *event)
{
    handleMove(roundedMousePos(event->localPos()), event->buttons(), event->modifiers());
}

void CaptureWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // The stroke itself was appended on TabletRelease, so the mouse release that follows only
    // clears tabletActive. Without that the next stroke made with a real mouse would be swallowed
    // as well.
    if (tabletActive && currentTool == Tool::Pen) {
        tabletActive = false;
        return;
    }
    if (event->button() == Qt::LeftButton)
        handleLeftRelease(roundedMousePos(event->localPos()), event->modifiers());
}

void CaptureWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    handleDoubleClick(roundedMousePos(event->localPos()), event->modifiers());
}

void CaptureWidget::tabletEvent(QTabletEvent *event)
{
    tabletActive = true;
    event->accept();
    if (phase != Selected || currentTool != Tool::Pen) return;
    // The stroke gets the fractional position, while pressPos and currentPos hold the rounded one.
    // The snapshot is taken before the stroke begins, and recordHistory follows once the finished
    // item is in the list.
    const QPointF pos = event->posF();
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->type()) {
    case QEvent::TabletPress:
        endDrag();
        commitText();
        drawing = true;
        pressPos = currentPos = roundHalfUp(pos);
        takeSnapshot();
        clearStroke();
        addStrokePoint(pos, mods, event->pressure());
        update();
        break;
    case QEvent::TabletMove: {
        if (!drawing) break;
        QPointF p = pos;
        if (mods & Qt::ShiftModifier) p = constrainAxis(QPointF(pressPos), p);
        addStrokePoint(p, mods, event->pressure());
        currentPos = roundHalfUp(p);
        update();
        break;
    }
    case QEvent::TabletRelease:
        if (!drawing) break;
        drawing = false;
        // A stylus stroke is never dashed, whatever the keyboard says.
        items.append(stroke.makePenItem(currentColor, penWidth, false, highlighter));
        recordHistory();
        update();
        break;
    default:
        break;
    }
}

// Offers the press to one taker after another: the first region selection, a drawing tool, the
// items, the selection's own edges and inside, and last a rubber band. The first taker wins, so an
// item lying across the selection's edge is grabbed before the edge is.
void CaptureWidget::handleLeftPress(QPoint pos, Qt::KeyboardModifiers mods)
{
    // A press whose release never came (it went to a menu or another window) ends here.
    endDrag();
    commitText();
    typingText = false;
    shiftAlone = false;
    pressPos = currentPos = pos;

    if (phase == Selecting) {
        selectionDragging = true;
        pressMoved = false;
        // Kept because Shift may be let go before the button: snapClick accepts it from either the
        // press or the release. Shift also starts a free-form path here, but if the press turns
        // out to be a click on a window, snapClick drops that path again.
        pressShift = mods & Qt::ShiftModifier;
        if (freeFormRequested || (mods & Qt::ShiftModifier)) {
            freeForm = true;
            freePoints.clear();
            freePoints.append(pressPos);
            rebuildFreePath();
        } else {
            freeForm = false;
            // A QRect with equal corners is one pixel in size, not null, so selection.isNull() is
            // already false from the press on.
            selection = QRect(pressPos, pressPos);
        }
        return;
    }

    if (currentTool != Tool::Select) {
        toolPress(pos, mods);
        update();
        return;
    }
    const ItemEditor::Step step = itemEditor.press(pos, mods);
    if (step.taken) {
        applyItemStep(step);
        setFocus(Qt::MouseFocusReason);
        return;
    }

    itemEditor.clearSelection();
    dragZone = selectionPressZone(pressPos);
    // The copies made here are what later moves are computed from. A rectangle that covers the
    // whole overlay is not dragged: a press in it starts a rubber band for picking items instead.
    if (freeForm && dragZone != Zone::None) {
        dragStartPoints = freePoints;
        takeSnapshot();
    } else if (!freeForm && dragZone != Zone::None && !selectionIsWholeOverlay()) {
        dragStartSelection = selection;
        takeSnapshot();
    } else {
        dragZone = Zone::None;
        itemEditor.beginRubberBand(pressPos);
    }
    update();
}

// Ends the innermost activity first: an unfinished polygon, then a selection being dragged out.
// After those, a press inside the selection picks an item or opens the menu, and a press anywhere
// else closes the capture.
void CaptureWidget::handleRightPress(QPoint pos, Qt::KeyboardModifiers mods)
{
    if (currentTool == Tool::Polygon && drawing) {
        polygonRightPress(pos, mods);
        return;
    }
    typingText = false;
    shiftAlone = false;
    if (phase == Selecting && selectionDragging) {
        endDrag(); // the right button cancels the first selection while it is dragged out
        return;
    }
    endGesture();
    // Tests currentPos rather than pos because that is the point copyColorCode samples. No
    // confirmation is asked for, as the capture ends on the next line.
    if (!hasSelection() && logicalRect(screenImage).contains(currentPos)) {
        copyColorCode(false);
        endCapture();
        return;
    }
    // For a free-form selection this is the rectangle derived from the path's bounds, so a press
    // beside the outline but within that rectangle counts as inside too.
    if (hasSelection() && selection.contains(pos)) {
        if (itemEditor.selectAt(currentPos)) {
            currentTool = Tool::Select;
            updateCursor(currentPos);
            setFocus(Qt::MouseFocusReason);
        } else {
            showContextMenu(mapToGlobal(pos));
        }
        update();
        return;
    }
    endCapture();
}

void CaptureWidget::handleMove(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    if (tabletActive && currentTool == Tool::Pen) return;

    // A held button keeps reporting the pointer past the overlay's edge where the overlay covers
    // one output of several: a selection and its edges stay on the overlay's picture.
    const auto onOverlay = [this](QPoint p) {
        return QPoint(qBound(0, p.x(), width() - 1), qBound(0, p.y(), height() - 1));
    };
    if (phase == Selecting) {
        // Must be read before currentPos changes, because the loupe and the closing line are
        // placed from it. The union of this area and the one computed after the move erases the
        // old marks and draws the new ones.
        const QRegion before = selectingPaintArea();
        const QPoint oldPos = currentPos;
        currentPos = onOverlay(pos);
        QRegion dirty = before;
        if ((buttons & Qt::LeftButton) && selectionDragging) {
            const QPoint travel = currentPos - pressPos;
            if (!pressMoved && (qAbs(travel.x()) > ClickSlop || qAbs(travel.y()) > ClickSlop)) {
                // Read before pressMoved is set: afterwards hoverShown() is false and
                // hoverPaintArea() would be empty, leaving the old outline on the screen. With a
                // slop of 3, a press at (100, 100) is still a click at (103, 103) and becomes a
                // drag at (104, 100).
                dirty += hoverPaintArea(); // a drag, not a click: the hovered window lets go
                pressMoved = true;
            }
            if (freeForm) {
                // Only the triangle between the first point, the last one and the new one
                // changes its fill; the closing line moves inside the same box.
                const QPoint first = freePoints.isEmpty() ? currentPos : freePoints.first();
                const QPoint last = freePoints.isEmpty() ? currentPos : freePoints.last();
                freePoints.append(currentPos);
                rebuildFreePath();
                dirty += triangleRegion(first, last, currentPos, MarkMargin);
                dirty += triangleRegion(first, oldPos, oldPos, MarkMargin);
            } else {
                const QRect old = selection;
                // Dragging up or left gives a negative size: from (100, 100) to (60, 80) the width
                // is -39 and the height -19. Painting therefore goes through normalized(), and the
                // release passes the rectangle to releasedSelection.
                selection.setBottomRight(currentPos);
                dirty += rectSelectionChange(old, selection, MarkMargin);
            }
        } else {
            updateCursor(currentPos);
            updateHover(dirty);
        }
        update(dirty + selectingPaintArea());
        return;
    }

    pos = constrainDrawPos(pos, mods);
    currentPos = pos;

    if (!(buttons & Qt::LeftButton)) {
        updateCursor(currentPos);
        // Polygon corners are set by separate clicks, so the preview has to follow the pointer
        // with no button held.
        if (currentTool == Tool::Polygon && drawing) update();
        return;
    }

    updateCursor(currentPos);
    if (itemEditor.isRubberBanding() || itemEditor.dragging()) {
        applyItemStep(itemEditor.move(currentPos));
    } else if (dragZone != Zone::None) {
        // The old selection and its label are saved before anything moves, since both are needed
        // to repaint what the drag uncovers.
        const QRect oldSelection = selection;
        const QRegion before = selectionPaintArea() + sizeLabelRect();
        const QRect labelBefore = sizeLabelRect();
        const QPoint offset = currentPos - pressPos;
        if (freeForm) {
            if (dragZone == Zone::Inside) {
                // Starts from the points saved at the press, because offset is the whole travel
                // since then. Moves with offsets of 5 and then 8 shift the shape by 8, not 13. The
                // rectangle branches use dragStartSelection for the same reason.
                freePoints = dragStartPoints;
                for (QPoint &p : freePoints)
                    p += offset;
                rebuildFreePath();
            }
        } else if (dragZone == Zone::Inside) {
            selection = dragStartSelection.translated(offset);
        } else if (isHandleZone(dragZone)) {
            selection = resizedSelection(dragStartSelection, dragZone, onOverlay(currentPos));
        }
        placeToolbarNearSelection();
        // Inside both selections the picture stays as it was: only what entered or left the
        // selection and the marks along its edges are repainted.
        if (freeForm)
            update(before + selectionPaintArea() + sizeLabelRect());
        else
            update(rectSelectionChange(oldSelection, selection, MarkMargin) + labelBefore + sizeLabelRect());
    } else if (drawing) {
        toolMove(mods);
        update();
    }
}

// Finishes whichever gesture the press began. In Selecting the release turns the drag or click
// into a selection and moves to Selected, though finishSelection may send it back when the result
// is too small.
void CaptureWidget::handleLeftRelease(QPoint pos, Qt::KeyboardModifiers mods)
{
    if (phase == Selecting) {
        if (!selectionDragging) return;
        selectionDragging = false;
        const bool snapped = snapClick(mods);
        phase = Selected;
        // A snapped rectangle is taken as it is; only one dragged by hand goes through
        // releasedSelection, which is also told whether the pointer really moved.
        if (!freeForm && !snapped) selection = releasedSelection(selection, pressMoved);
        if (!selection.isNull() || !freePath.isEmpty()) {
            initToolbar();
            if (toolbar) {
                // Shown first, since placeToolbarNearSelection does nothing for a hidden toolbar.
                toolbar->show();
                placeToolbarNearSelection();
            }
        }
        finishSelection();
        update();
        // A selection made for a long screenshot starts it at once, as Alt+S would.
        if (longShotRequested && hasSelection() && !freeForm) {
            longShotRequested = false;
            // Queued so that the long capture starts after this release has been handled; the
            // overlay may be hidden by then, hence the test inside. If finishSelection refused the
            // selection, longShotRequested stays set and the next selection can still use it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (isVisible()) startLongCapture();
                },
                Qt::QueuedConnection);
        }
        return;
    }

    // Asked before release() gets to change the editor's state, because the branch below needs to
    // know whether items were being dragged.
    const bool itemDrag = itemEditor.dragging();
    applyItemStep(itemEditor.release());
    if (itemDrag || dragZone != Zone::None) {
        if (dragZone != Zone::None) recordSelectionMove();
        // Clearing the zone also takes the size label away, since sizeLabelShown() depends on it
        // once the phase is Selected.
        dragZone = Zone::None;
        finishSelection();
        update();
    }
    if (drawing) {
        toolRelease(pos, mods);
        update();
    }
}

void CaptureWidget::handleDoubleClick(QPoint pos, Qt::KeyboardModifiers mods)
{
    if (polygonDoubleClick(mods)) return;
    // Qt delivers the second press of a double click as the double click alone: on an item or with
    // a tool that draws on clicks it is a press like the first, and only a double click on the bare
    // selection with the select tool takes the picture.
    if (phase == Selected && (currentTool == Tool::Select || currentTool == Tool::Text) && editTextItemAt(pos))
        return;
    if (phase == Selected && currentTool == Tool::Select && !itemEditor.selection().isEmpty() &&
        itemEditor.cursorZone(pos) != Zone::None) {
        handleLeftPress(pos, mods);
        return;
    }
    bool onItem = false;
    for (const ItemPtr &item : qAsConst(items))
        onItem = onItem || item->contains(pos);
    // An edge or handle of the rectangle is a zone other than Inside, so a double click there goes
    // on to handleLeftPress and grabs it.
    const bool inside = freeForm ? freePath.contains(QPointF(pos)) : hitZone(pos, selection) == Zone::Inside;
    if (phase == Selected && currentTool == Tool::Select && inside && !onItem) {
        copySelection();
        endCapture();
        return;
    }
    handleLeftPress(pos, mods);
}

// Decides what a press would drag. A rectangle offers its handles and its inside, while a
// free-form selection yields Inside or None and so can be moved but not resized.
Zone CaptureWidget::selectionPressZone(QPoint p) const
{
    if (selection.isNull()) return Zone::None;
    if (!freeForm) return hitZone(p, selection);
    if (currentTool != Tool::Select) return Zone::None;
    return freePath.contains(QPointF(p)) ? Zone::Inside : Zone::None;
}

// Differs from selectionPressZone in leaving out the inside of a rectangle when another tool is
// active, since a press there would draw instead of moving the selection.
Zone CaptureWidget::selectionHoverZone(QPoint p) const
{
    if (selection.isNull()) return Zone::None;
    if (!freeForm) {
        const Zone zone = hitZone(p, selection, false);
        return zone == Zone::Inside && currentTool != Tool::Select ? Zone::None : zone;
    }
    if (currentTool != Tool::Select) return Zone::None;
    return freePath.contains(QPointF(p)) ? Zone::Inside : Zone::None;
}

// freePoints is the source, and freePath and selection are derived from it. Whoever changes the
// points must call this or, as finishSelection and snapClick do, set all three. With no points the
// path is emptied but selection keeps its old value.
void CaptureWidget::rebuildFreePath()
{
    freePath = QPainterPath();
    if (freePoints.isEmpty()) return;
    freePath.addPolygon(QPolygonF(QPolygon(freePoints)));
    freePath.closeSubpath();
    selection = freePathBounds(freePath.boundingRect());
}

// Runs after a selection is made, moved or resized. One that is too small is discarded with its
// path, and the overlay returns to Selecting, so callers cannot assume the phase is still Selected
// afterwards.
void CaptureWidget::finishSelection()
{
    if (selectionTooSmall(selection)) {
        selection = QRect();
        freePath = QPainterPath();
        freePoints.clear();
        phase = Selecting;
        if (toolbar) toolbar->hide();
        return;
    }
    if (!toolbar) return;
    // The size must be settled first, as the position on the next line is computed from it.
    toolbar->adjustSize();
    toolbar->move(toolbarPosAfterSelection(selection, toolbar->size(), selectionOutputArea()));
    toolbar->show();
    toolbar->raise();
}

QRect CaptureWidget::selectionOutputArea() const
{
    QVector<QRect> outputs;
    for (const ScreenArea &screen : frozenScreens)
        outputs << screen.rect;
    return toolbarArea(selection, outputs, rect());
}

void CaptureWidget::placeToolbarNearSelection()
{
    if (!toolbar || !toolbar->isVisible()) return;
    toolbar->move(toolbarPosDuringDrag(selection, toolbar->size(), selectionOutputArea()));
}

void CaptureWidget::updateCursor(QPoint p)
{
    if (toolbar) toolbar->showTool(currentTool);
    if (phase == Selecting) {
        setCursor(Qt::CrossCursor);
        return;
    }
    if (currentTool == Tool::Text) {
        setCursor(Qt::IBeamCursor);
        return;
    }
    if (currentTool == Tool::Eraser) {
        // The square it clears, so the user sees what goes.
        const int side = qMin(eraserSide(penWidth), 64);
        // The cursor is rebuilt when the side changes, not on each move. A side of 20 gives a
        // 22-pixel pixmap: a black outline on the border, a white one covering 20 pixels inside
        // it, and the hot spot at (11, 11). Above 64 the cursor stops growing.
        if (side != eraserCursorSide) {
            QPixmap square(side + 2, side + 2);
            square.fill(Qt::transparent);
            QPainter painter(&square);
            painter.setPen(Qt::black);
            painter.drawRect(0, 0, side + 1, side + 1);
            painter.setPen(Qt::white);
            painter.drawRect(1, 1, side - 1, side - 1);
            painter.end();
            eraserCursor = QCursor(square, (side + 2) / 2, (side + 2) / 2);
            eraserCursorSide = side;
        }
        setCursor(eraserCursor);
        return;
    }
    if (currentTool != Tool::Select) {
        setCursor(Qt::CrossCursor);
        return;
    }
    const Zone itemZone = itemEditor.cursorZone(p);
    if (itemZone != Zone::None) {
        setCursor(zoneCursor(itemZone));
        return;
    }
    setCursor(zoneCursor(selectionHoverZone(p)));
}

// Covers what follows the pointer before the selection is final. It depends on currentPos and the
// drag state, so handleMove calls it both before and after changing them.
QRegion CaptureWidget::selectingPaintArea() const
{
    QRegion area(loupeArea(currentPos, loupeScreen()));
    area += sizeLabelRect();
    if (freeForm && !freePoints.isEmpty())
        area += triangleRegion(freePoints.first(), currentPos, currentPos, MarkMargin);
    return area;
}

// The margin takes in the outline and the handles, which reach beyond the selection itself.
// toAlignedRect rounds outward, so fractional edges of a path stay within the region.
QRegion CaptureWidget::selectionPaintArea() const
{
    if (freeForm && !freePath.isEmpty())
        return QRegion(freePath.boundingRect().toAlignedRect().adjusted(-MarkMargin, -MarkMargin, MarkMargin,
                                                                        MarkMargin));
    if (selection.isNull()) return QRegion();
    return QRegion(selection.normalized().adjusted(-MarkMargin, -MarkMargin, MarkMargin, MarkMargin));
}
