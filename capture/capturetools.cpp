// Annotation tool gestures, what the toolbar reports, and the history.
#include "annotate/colorwheelfilter.h"
#include "annotate/itemgeometry.h"
#include "annotate/items.h"
#include "annotate/toolgeometry.h"
#include "annotate/toolpreview.h"
#include "capture/capturewidget.h"
#include "shell/shellprompts.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QPolygon>
#include <QTextEdit>

// ---------------------------------------------------------------- gestures

void CaptureWidget::endDrag()
{
    // While selecting there are no annotations to finish, so only the unfinished selection is
    // dropped and the rest of the function is skipped.
    if (phase == Selecting) {
        if (!selectionDragging) return;
        // A first selection cut short is dropped: it would have no toolbar to act on.
        selectionDragging = false;
        selection = QRect();
        freePoints.clear();
        freePath = QPainterPath();
        update();
        return;
    }
    // Asked before cancel(), which ends the drag the answer is about.
    const bool itemDrag = itemEditor.dragging();
    applyItemStep(itemEditor.cancel());
    if (itemDrag || dragZone != Zone::None) {
        if (dragZone != Zone::None) recordSelectionMove();
        dragZone = Zone::None;
        finishSelection();
        update();
    }
    // Menus, buttons, keys and timers end a gesture without a mouse event: the keys held now.
    if (drawing && currentTool != Tool::Polygon)
        toolRelease(currentPos, QGuiApplication::keyboardModifiers());
}

// Brings every open action to an end before the items or the history are touched: a drawing is
// finished as if released, a text is committed, a polygon is dropped.
void CaptureWidget::endGesture()
{
    endDrag();
    commitText();
    if (!polygonPoints.isEmpty()) abandonPolygon();
}

// Differs from endGesture in the polygon: with two or more vertices it is finished and so appears
// in the output; a single vertex is dropped.
void CaptureWidget::endGestureForOutput()
{
    endDrag();
    commitText();
    // The modifiers of the shortcut that asked (Ctrl) are not the polygon's.
    if (polygonPoints.size() >= 2) finishPolygon(Qt::NoModifier);
    // finishPolygon leaves the vertices in place, so this also cleans up after a finished polygon.
    if (!polygonPoints.isEmpty()) abandonPolygon();
}

void CaptureWidget::applyItemStep(const ItemEditor::Step &step)
{
    // The snapshot has to come before the record, since a step needs its starting state.
    if (step.snapshot) takeSnapshot();
    if (step.record) recordHistory();
    if (step.repaint) update();
}

// ---------------------------------------------------------------- press

void CaptureWidget::toolPress(QPoint pos, Qt::KeyboardModifiers mods)
{
    // pressPos stays put as the anchor of shapes and Shift lines, while lastStamp moves along with
    // mosaic and eraser.
    pressPos = currentPos = lastStamp = pos;
    drawing = true;
    // Each press adds one vertex, and drawing stays on between the clicks until a right press or a
    // double click ends the polygon.
    if (currentTool == Tool::Polygon) {
        polygonPoints.append(pos);
        update();
        return;
    }
    // Mosaic and eraser change the picture during the move, so the state before the stroke must be
    // kept now; toolRelease records the whole stroke as one step.
    takeSnapshot();
    if (currentTool == Tool::Pen) {
        clearStroke();
        addStrokePoint(pressPos, mods);
    } else if (currentTool == Tool::Text) {
        beginText();
    }
    update();
}

// Closes the polygon with the pressed point as its last vertex: two placed points and a right
// press make a triangle. With fewer than two placed, the polygon is discarded. Either way the tool
// returns to Select.
void CaptureWidget::polygonRightPress(QPoint pos, Qt::KeyboardModifiers mods)
{
    if (currentTool != Tool::Polygon || !drawing) return;
    if (polygonPoints.size() >= 2) {
        polygonPoints.append(pos);
        finishPolygon(mods);
    }
    drawing = false;
    polygonPoints.clear();
    currentTool = Tool::Select;
    updateCursor(pos);
    update();
}

// Returns false when no polygon is being drawn, which leaves the double click to the caller.
// Otherwise it ends the polygon, adding no vertex of its own, and discards it if only one was
// placed.
bool CaptureWidget::polygonDoubleClick(Qt::KeyboardModifiers mods)
{
    if (currentTool != Tool::Polygon || !drawing) return false;
    // The first click of the double click has already placed the last vertex.
    if (polygonPoints.size() >= 2) finishPolygon(mods);
    drawing = false;
    polygonPoints.clear();
    currentTool = Tool::Select;
    updateCursor(currentPos);
    update();
    return true;
}

// Adds the item and its step only; callers must clear polygonPoints and drawing themselves. Alt
// and Ctrl count as held when the polygon is closed, not while its vertices were placed.
void CaptureWidget::finishPolygon(Qt::KeyboardModifiers mods)
{
    auto polygon = std::make_shared<PolygonItem>();
    polygon->color = currentColor;
    polygon->width = penWidth;
    polygon->points = polygonPoints;
    polygon->dashed = mods & Qt::AltModifier;
    polygon->filled = mods & Qt::ControlModifier;
    // Nothing changed the items while the vertices were placed; the step starts here.
    takeSnapshot();
    items.append(polygon);
    recordHistory();
}

// ---------------------------------------------------------------- move

QPoint CaptureWidget::constrainDrawPos(QPoint pos, Qt::KeyboardModifiers mods) const
{
    // Shift holds only pen and arrow to an axis; for rectangle and ellipse it means equal sides,
    // which gestureItem works out.
    if (drawing && (mods & Qt::ShiftModifier) && (currentTool == Tool::Pen || currentTool == Tool::Arrow))
        return constrainAxis(pressPos, pos);
    return pos;
}

void CaptureWidget::toolMove(Qt::KeyboardModifiers mods)
{
    if (!drawing) return;
    switch (currentTool) {
    case Tool::Pen:
        addStrokePoint(currentPos, mods);
        break;
    case Tool::Mosaic:
    case Tool::Eraser: {
        // Pointer events come far apart in a quick stroke: the whole way between them is covered.
        const int side = currentTool == Tool::Mosaic ? mosaicSide(penWidth) : eraserSide(penWidth);
        // Stamps lie half a side apart and so overlap: a side of 20 gives one every 10 pixels.
        // qMax keeps the distance from becoming 0 with a side of 1.
        for (const QPoint &p : stampsAlong(lastStamp, currentPos, qMax(1, side / 2))) {
            if (currentTool == Tool::Mosaic)
                mosaicAt(p);
            else
                eraseAt(p);
        }
        // The next move continues from here, so no stretch of the stroke is left out.
        lastStamp = currentPos;
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- release

ItemPtr CaptureWidget::gestureItem(QPoint pos, Qt::KeyboardModifiers mods) const
{
    // Applied here too, so a caller may pass the raw position and gets the same arrow as
    // toolRelease.
    if ((mods & Qt::ShiftModifier) && (currentTool == Tool::Pen || currentTool == Tool::Arrow))
        pos = constrainAxis(pressPos, pos);
    ItemPtr item;
    switch (currentTool) {
    case Tool::Pen:
        // Made from the points gathered in stroke; the position passed in plays no part for the
        // pen.
        item = stroke.makePenItem(currentColor, penWidth, mods & Qt::AltModifier, highlighter);
        break;
    case Tool::Rect:
    case Tool::Ellipse: {
        const QPoint corner = (mods & Qt::ShiftModifier) ? shiftSquareCorner(pressPos, pos) : pos;
        item = makeShapeItem(currentTool, pressPos, corner, currentColor, penWidth, mods & Qt::ControlModifier,
                             mods & Qt::AltModifier);
        break;
    }
    case Tool::Arrow:
        item = makeShapeItem(currentTool, pressPos, pos, currentColor, penWidth, false, false);
        break;
    // Steps, mosaic and eraser have no item here: toolRelease makes the numbered label itself, and
    // the other two have already worked on the picture.
    default:
        return nullptr;
    }
    if (item) {
        item->color = currentColor;
        item->width = penWidth;
    }
    return item;
}

void CaptureWidget::toolRelease(QPoint pos, Qt::KeyboardModifiers mods)
{
    // Polygon vertices come from presses, so a release must not end the drawing.
    if (!drawing || currentTool == Tool::Polygon) return;
    drawing = false;
    // Neither tool has made a change to record here; commitText takes care of texts.
    if (currentTool == Tool::Select || currentTool == Tool::Text) return;
    if ((mods & Qt::ShiftModifier) && (currentTool == Tool::Pen || currentTool == Tool::Arrow))
        pos = constrainAxis(pressPos, pos);
    currentPos = pos;

    ItemPtr item = gestureItem(pos, mods);
    if (currentTool == Tool::Step) {
        auto step = std::make_shared<StepItem>();
        // The label sits where the button went down, even if the mouse was dragged before the
        // release.
        step->position = pressPos;
        step->number = nextStepNumber();
        step->color = currentColor;
        step->width = penWidth;
        item = step;
    }
    if (item) items.append(item);
    // A mosaic or eraser drag is one step too, also when it changed nothing.
    recordHistory();
    update();
}

int CaptureWidget::nextStepNumber() const
{
    // One more than the highest on the canvas: an undo or a deleted label gives its number back.
    int highest = 0;
    // Labels 1, 2 and 4 give 5, and the gap at 3 stays; with 4 deleted the next is 3.
    for (const ItemPtr &item : items)
        if (const auto *step = dynamic_cast<const StepItem *>(item.get())) highest = qMax(highest, step->number);
    return highest + 1;
}

// ---------------------------------------------------------------- toolbar

void CaptureWidget::initToolbar()
{
    // The old bar may be the sender of the signal being handled, so it is deleted later. Until
    // then it is hidden and cut off from updateInfo, or both bars would answer.
    if (toolbar) {
        disconnect(this, &CaptureWidget::updateInfo, toolbar, nullptr);
        toolbar->hide();
        toolbar->deleteLater();
    }
    auto *bar = new CaptureToolbar(this, penWidth, currentColor);
    bar->fitWidth(width());
    connect(bar, &CaptureToolbar::selectClicked, this, [this] {
        // A double click on Select arrives here first as a single click. The tool is remembered so
        // that switchBoard can give it back.
        toolBeforeSelect = currentTool;
        endGesture();
        currentTool = Tool::Select;
        updateCursor(currentPos);
        update(); // the selection's handles show with Select
    });
    connect(bar, &CaptureToolbar::boardClicked, this, &CaptureWidget::switchBoard);
    connect(bar, &CaptureToolbar::toolClicked, this, &CaptureWidget::selectTool);
    connect(bar, &CaptureToolbar::widthChosen, this, [this](int width) {
        penWidth = width;
        // The text being typed takes the new size, as a text started now would.
        if (textEditor && textEditor->isVisible()) {
            QFont font = textEditor->font();
            font.setPointSize(width + 14);
            textEditor->setFont(font);
        }
        updateCursor(currentPos);
    });
    connect(bar, &CaptureToolbar::colorClicked, this, &CaptureWidget::chooseColor);
    connect(bar, &CaptureToolbar::colorWheeled, this, &CaptureWidget::cycleColor);
    connect(bar, &CaptureToolbar::undoClicked, this, &CaptureWidget::undo);
    connect(bar, &CaptureToolbar::redoClicked, this, &CaptureWidget::redo);
    connect(bar, &CaptureToolbar::pinClicked, this, &CaptureWidget::pinSelection);
    connect(bar, &CaptureToolbar::ocrClicked, this, [this] {
        emit closeShowRes();
        recognizeRendering(false, true);
    });
    connect(bar, &CaptureToolbar::translateClicked, this, [this] {
        emit closeShowRes();
        recognizeRendering(true, true);
    });
    connect(bar, &CaptureToolbar::longShotClicked, this, [this] { startLongCapture(); });
    connect(bar, &CaptureToolbar::saveClicked, this, &CaptureWidget::saveSelection);
    connect(bar, &CaptureToolbar::copyClicked, this, &CaptureWidget::copySelection);
    connect(bar, &CaptureToolbar::settingsClicked, this,
            [this] { openSettingsDialog(SettingsEntry::Toolbar); });
    connect(bar, &CaptureToolbar::closeClicked, this, &CaptureWidget::endCapture);
    // Colour and width changed from outside (colour cycling); the receiver ties it to this bar.
    connect(this, &CaptureWidget::updateInfo, bar, [this] {
        updateColorButton();
        showPenWidth();
        update();
    });
    toolbar = bar;
    // A new bar has no button checked, so the present tool is marked here.
    bar->showTool(currentTool);
    updateColorButton();
}

void CaptureWidget::selectTool(Tool tool, bool twice)
{
    // Not endGesture, which would drop a polygon in progress even when the polygon tool is chosen
    // again.
    endDrag();
    commitText();
    if (tool == Tool::Eraser) {
        // The first click of the pair has already chosen the eraser; the second clears the picture
        // as one step that can be undone.
        if (twice)
            clearCanvas();
        else
            itemEditor.clearSelection();
    }
    // A single click gives the plain pen and the second quick one the highlighter, which lasts
    // until the pen is next clicked.
    if (tool == Tool::Pen) highlighter = twice;
    // A polygon in progress is abandoned when another tool is chosen.
    if (tool != Tool::Polygon && currentTool == Tool::Polygon && !polygonPoints.isEmpty()) abandonPolygon();
    currentTool = tool;
    itemEditor.clearSelection();
    updateCursor(currentPos);
    update();
}

void CaptureWidget::switchBoard()
{
    if (phase != Selected) return;
    board = nextBoard(board);
    // The click before the double click had switched to Select; the tool used before it comes
    // back.
    currentTool = toolBeforeSelect;
    // From here on the rectangle in selection counts, also for toolClipRect.
    freeForm = false;
    updateCursor(currentPos);
    update();
}

void CaptureWidget::chooseColor()
{
    // The text being typed stays open and takes the colour chosen.
    endDrag();
    if (!polygonPoints.isEmpty()) abandonPolygon();
    const QColor chosen = QColorDialog::getColor(currentColor, this, tr("选择颜色"));
    // A cancelled dialog returns an invalid colour, and the present one stays.
    if (chosen.isValid()) {
        currentColor = chosen;
        updateColorButton();
    }
    if (textEditor && textEditor->isVisible()) textEditor->setFocus(Qt::OtherFocusReason);
}

void CaptureWidget::updateColorButton()
{
    if (toolbar) toolbar->setSwatchColor(currentColor);
    if (textEditor) {
        QPalette palette = textEditor->palette();
        // commitText reads the colour from this palette, so a text still open ends up in the new
        // colour.
        palette.setColor(QPalette::Text, currentColor);
        textEditor->setPalette(palette);
    }
}

void CaptureWidget::showPenWidth()
{
    if (toolbar) toolbar->showPenWidth(penWidth);
}

void CaptureWidget::cycleColor(int delta)
{
    currentColor = cycledColor(currentColor, delta);
    updateColorButton();
    emit updateInfo();
}

// ---------------------------------------------------------------- item selection

void CaptureWidget::deleteSelectedItems()
{
    // Comes before the check for an empty selection, as ending a drag or committing a text can
    // change the items.
    endGesture();
    if (itemEditor.selection().isEmpty()) return;
    takeSnapshot();
    itemEditor.removeSelected();
    recordHistory();
    update();
}

void CaptureWidget::recomputeSelectionBounds()
{
    itemEditor.recomputeSelectionBounds();
}

// ---------------------------------------------------------------- history

void CaptureWidget::takeSnapshot()
{
    // Called before a change, with recordHistory after it. The selection goes in with picture and
    // items, so that undo can bring back all three together.
    history.takeSnapshot(canvasPixmap, items, selectionState());
}

QVariant CaptureWidget::selectionState() const
{
    // restoreSelection reads these three by position, so order and number must match there.
    // QPolygon is used because a QVariant holds it without a type registration.
    return QVariantList{selection, freeForm, QPolygon(freePoints)};
}

void CaptureWidget::restoreSelection(const QVariant &state)
{
    const QVariantList parts = state.toList();
    // Anything but the three parts from selectionState is ignored and leaves the selection as it
    // is.
    if (parts.size() != 3) return;
    const QPolygon points = parts.at(2).value<QPolygon>();
    if (parts.at(0).toRect() == selection && parts.at(1).toBool() == freeForm && points == QPolygon(freePoints))
        return;
    selection = parts.at(0).toRect();
    freeForm = parts.at(1).toBool();
    freePoints = QVector<QPoint>(points.begin(), points.end());
    // The path is not stored: it is derived from the points, which must therefore be set first.
    if (freeForm)
        rebuildFreePath();
    else
        freePath = QPainterPath();
    finishSelection();
}

void CaptureWidget::recordSelectionMove()
{
    // The selection moved or resized is a step of its own; the annotations stay on the picture.
    if (freeForm ? freePoints != dragStartPoints : selection != dragStartSelection) recordHistory();
}

void CaptureWidget::recordHistory()
{
    history.recordHistory(canvasPixmap);
}

void CaptureWidget::undo()
{
    // An open text or stroke becomes a step first, so it is what this undo takes back.
    endGesture();
    // Goes in as the present selection and comes out as the one to restore.
    QVariant state = selectionState();
    if (!history.undo(canvasPixmap, items, &state)) return;
    restoreSelection(state);
    invalidateDimmedCanvas();
    itemEditor.clearSelection();
    update();
}

void CaptureWidget::redo()
{
    endGesture();
    QVariant state = selectionState();
    if (!history.redo(canvasPixmap, items, &state)) return;
    restoreSelection(state);
    invalidateDimmedCanvas();
    // The items have been replaced, so a selection made among the former ones no longer applies.
    itemEditor.clearSelection();
    update();
}

// ---------------------------------------------------------------- pen

void CaptureWidget::clearStroke()
{
    // Must run before the first point of a new line, as toolPress does; otherwise gestureItem
    // would build the item with the previous line's points in it.
    stroke.clearStroke();
}

void CaptureWidget::addStrokePoint(const QPointF &pos, Qt::KeyboardModifiers mods, double pressure)
{
    stroke.addStrokePoint(pos, pressure, penWidth, mods);
}
