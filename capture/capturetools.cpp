// Annotation tools, the item selection and the history.
#include "annotate/itemgeometry.h"
#include "annotate/items.h"
#include "annotate/toolgeometry.h"
#include "annotate/toolpreview.h"
#include "capture/capturewidget.h"
#include "capture/selectiongeometry.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTabletEvent>
#include <functional>

namespace
{

QPen dashedPen(const QColor &color)
{
    return QPen(color, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
}

// Clones of the listed items, aligned with the list; an index outside items gives null.
ItemList clonesOf(const ItemList &items, const QList<int> &indices)
{
    ItemList clones;
    for (int i : indices)
        clones.append(i >= 0 && i < items.size() ? items.at(i)->clone() : ItemPtr());
    return clones;
}

} // namespace

// ---------------------------------------------------------------- gestures

void CaptureWidget::endDrag()
{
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
    if (rubberBanding) {
        rubberBanding = false;
        rubberBand = QRect();
        update();
    }
    if (dragZone != Zone::None) {
        endItemDrag();
        dragZone = Zone::None;
        finishSelection();
        update();
    }
    if (drawing && currentTool != Tool::Polygon)
        toolRelease(currentPos, QGuiApplication::keyboardModifiers());
}

void CaptureWidget::endGesture()
{
    endDrag();
    commitText();
    if (!polygonPoints.isEmpty()) abandonPolygon();
}

// ---------------------------------------------------------------- press

void CaptureWidget::toolPress(QPoint pos)
{
    pressPos = currentPos = pos;
    drawing = true;
    if (currentTool == Tool::Polygon) {
        polygonPoints.append(pos);
        update();
        return;
    }
    takeSnapshot();
    if (currentTool == Tool::Pen) {
        clearStroke();
        addStrokePoint(pressPos);
    } else if (currentTool == Tool::Text) {
        beginText();
    }
    update();
}

bool CaptureWidget::itemPress(QPoint pos, Qt::KeyboardModifiers mods)
{
    pressPos = currentPos = pos;
    dragChanged = false;

    if (const PolygonItem *polygon = selectedPolygon()) {
        const int vertex = polygonVertexAt(*polygon, pos);
        if (vertex >= 0) {
            dragZone = Zone::PolygonVertex;
            hitVertex = vertex;
            dragStartBounds = selectionBounds;
            dragOriginals = ItemList{polygon->clone()};
            takeSnapshot();
            return true;
        }
    }

    const Zone zone =
        selectedItems.isEmpty() || selectionBounds.isNull() ? Zone::None : hitZone(pos, selectionBounds);
    dragZone = zone;
    if (zone != Zone::None) {
        dragStartBounds = selectionBounds;
        dragOriginals = clonesOf(items, selectedItems);
        if (zone == Zone::RotationBox) rotateStartAngle = dragAngle(pos, dragStartBounds);
        takeSnapshot();
        return true;
    }

    const int hit = itemAt(pos);
    if (hit < 0) return false;
    if (!selectedItems.contains(hit)) {
        if (!(mods & Qt::ControlModifier)) selectedItems.clear();
        selectedItems.append(hit);
    }
    recomputeSelectionBounds();
    dragZone = Zone::Inside;
    dragStartBounds = selectionBounds;
    dragOriginals = clonesOf(items, selectedItems);
    takeSnapshot();
    update();
    setFocus(Qt::MouseFocusReason);
    return true;
}

void CaptureWidget::polygonRightPress(QPoint pos)
{
    if (currentTool != Tool::Polygon || !drawing) return;
    if (polygonPoints.size() >= 2) {
        polygonPoints.append(pos);
        finishPolygon();
    }
    drawing = false;
    polygonPoints.clear();
    currentTool = Tool::Select;
    updateCursor(pos);
    update();
}

bool CaptureWidget::selectItemAt(QPoint pos)
{
    const int hit = itemAt(pos);
    if (hit < 0) return false;
    selectedItems = QList<int>{hit};
    recomputeSelectionBounds();
    currentTool = Tool::Select;
    dragZone = Zone::None;
    dragOriginals.clear();
    updateCursor(pos);
    update();
    setFocus(Qt::MouseFocusReason);
    return true;
}

bool CaptureWidget::polygonDoubleClick()
{
    if (currentTool != Tool::Polygon || !drawing) return false;
    // The first click of the double click has already placed the last vertex.
    if (polygonPoints.size() >= 2) finishPolygon();
    drawing = false;
    polygonPoints.clear();
    currentTool = Tool::Select;
    updateCursor(currentPos);
    update();
    return true;
}

void CaptureWidget::finishPolygon()
{
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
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
    if (drawing && (mods & Qt::ShiftModifier) && (currentTool == Tool::Pen || currentTool == Tool::Arrow))
        return constrainAxis(pressPos, pos);
    return pos;
}

void CaptureWidget::rubberBandMove()
{
    rubberBand = QRect(pressPos, currentPos);
}

void CaptureWidget::itemDragMove()
{
    const QPoint delta = currentPos - pressPos;
    const auto replaceSelected = [this](const std::function<void(DrawItem &)> &change) {
        for (int k = 0; k < selectedItems.size() && k < dragOriginals.size(); ++k) {
            const int i = selectedItems.at(k);
            if (i < 0 || i >= items.size() || !dragOriginals.at(k)) continue;
            ItemPtr copy = dragOriginals.at(k)->clone();
            change(*copy);
            items[i] = copy;
        }
    };

    switch (dragZone) {
    case Zone::PolygonVertex: {
        auto *original =
            dragOriginals.isEmpty() ? nullptr : dynamic_cast<PolygonItem *>(dragOriginals.first().get());
        if (!original || selectedItems.size() != 1 || hitVertex < 0 || hitVertex >= original->points.size())
            return;
        const int i = selectedItems.first();
        if (i < 0 || i >= items.size()) return;
        auto copy = std::make_shared<PolygonItem>(*original);
        dragPolygonVertex(*copy, *original, hitVertex, currentPos);
        dragChanged = copy->points.at(hitVertex) != original->points.at(hitVertex);
        items[i] = copy;
        recomputeSelectionBounds();
        return;
    }
    case Zone::Inside:
        selectionBounds = dragStartBounds.translated(delta);
        replaceSelected([delta](DrawItem &item) { item.moveBy(delta.x(), delta.y()); });
        break;
    case Zone::RotationBox: {
        const double degrees = rotationDegrees(rotateStartAngle, currentPos, dragStartBounds);
        replaceSelected([degrees](DrawItem &item) { item.angle += degrees; });
        recomputeSelectionBounds();
        break;
    }
    default: {
        if (!isHandleZone(dragZone)) return;
        const ResizeSpec resize = resizeFactors(dragZone, dragStartBounds, delta.x(), delta.y());
        replaceSelected([&resize](DrawItem &item) { item.scale(resize.sx, resize.sy, resize.origin); });
        recomputeSelectionBounds();
        break;
    }
    }
    dragChanged = delta != QPoint(0, 0);
}

void CaptureWidget::toolMove()
{
    if (!drawing) return;
    switch (currentTool) {
    case Tool::Pen:
        addStrokePoint(currentPos);
        break;
    case Tool::Mosaic:
        mosaicAt(currentPos);
        break;
    case Tool::Eraser:
        eraseAt(currentPos);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- release

void CaptureWidget::finishRubberBand()
{
    if (!rubberBanding) return;
    rubberBanding = false;
    selectedItems = itemsIntersecting(items, spannedRect(rubberBand.topLeft(), rubberBand.bottomRight()));
    recomputeSelectionBounds();
    rubberBand = QRect();
    update();
}

void CaptureWidget::endItemDrag()
{
    // The snapshot taken at the press is the state before the drag.
    if (dragChanged && !dragOriginals.isEmpty()) recordHistory();
    dragChanged = false;
    dragOriginals.clear();
}

void CaptureWidget::toolRelease(QPoint pos, Qt::KeyboardModifiers mods)
{
    if (!drawing || currentTool == Tool::Polygon) return;
    drawing = false;
    if (currentTool == Tool::Select || currentTool == Tool::Text) return;
    if ((mods & Qt::ShiftModifier) && (currentTool == Tool::Pen || currentTool == Tool::Arrow))
        pos = constrainAxis(pressPos, pos);
    currentPos = pos;

    ItemPtr item;
    switch (currentTool) {
    case Tool::Pen:
        item = stroke.makePenItem(currentColor, penWidth, mods & Qt::AltModifier, highlighter);
        break;
    case Tool::Rect:
    case Tool::Ellipse: {
        const QPoint corner =
            (mods & Qt::ShiftModifier) ? shiftSquareCorner(pressPos, currentPos) : currentPos;
        item = makeShapeItem(currentTool, pressPos, corner, currentColor, penWidth,
                             mods & Qt::ControlModifier, mods & Qt::AltModifier);
        break;
    }
    case Tool::Arrow:
        item = makeShapeItem(currentTool, pressPos, currentPos, currentColor, penWidth, false, false);
        break;
    case Tool::Step: {
        auto step = std::make_shared<StepItem>();
        step->position = pressPos;
        step->number = nextStepNumber++;
        item = step;
        break;
    }
    default:
        break;
    }
    if (item) {
        item->color = currentColor;
        item->width = penWidth;
        items.append(item);
    }
    // A mosaic or eraser drag is one step too, also when it changed nothing.
    recordHistory();
    update();
}

// ---------------------------------------------------------------- item selection

void CaptureWidget::deleteSelectedItems()
{
    endGesture();
    if (selectedItems.isEmpty()) return;
    takeSnapshot();
    removeIndices(items, selectedItems);
    selectedItems.clear();
    selectionBounds = QRect();
    recordHistory();
    update();
}

void CaptureWidget::recomputeSelectionBounds()
{
    selectionBounds = unitedBounds(items, selectedItems);
}

int CaptureWidget::itemAt(QPoint p) const
{
    return hitTestTopmost(items, p);
}

PolygonItem *CaptureWidget::selectedPolygon() const
{
    if (selectedItems.size() != 1) return nullptr;
    const int i = selectedItems.first();
    return i >= 0 && i < items.size() ? dynamic_cast<PolygonItem *>(items.at(i).get()) : nullptr;
}

bool CaptureWidget::polygonVertexNear(QPoint p) const
{
    const PolygonItem *polygon = selectedPolygon();
    return polygon && polygonVertexAt(*polygon, p) >= 0;
}

// ---------------------------------------------------------------- painting

void CaptureWidget::paintAnnotationPreview(QPainter &p)
{
    if (!drawing) return;
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    p.save();
    switch (currentTool) {
    case Tool::Polygon:
        paintPolygonPreview(p, polygonPoints, currentPos, currentColor, penWidth, mods & Qt::AltModifier,
                            mods & Qt::ControlModifier);
        break;
    case Tool::Pen:
        paintStrokePreview(p, stroke.strokePoints, currentColor, penWidth, highlighter);
        break;
    case Tool::Rect:
    case Tool::Ellipse:
    case Tool::Arrow: {
        QRect r = spannedRect(pressPos, currentPos);
        if (mods & Qt::ShiftModifier) r.setBottom(r.top() + (r.right() - r.left()));
        paintShapePreview(p, currentTool, r, pressPos, currentPos, currentColor, penWidth,
                          mods & Qt::ControlModifier);
        break;
    }
    default:
        break;
    }
    p.restore();
}

void CaptureWidget::paintItemSelection(QPainter &p)
{
    p.save();
    if (rubberBanding) {
        p.setPen(dashedPen(Qt::blue));
        p.setBrush(QColor(0, 0, 255, 30));
        p.drawRect(spannedRect(rubberBand.topLeft(), rubberBand.bottomRight()));
    }
    if (!selectedItems.isEmpty()) {
        p.setPen(dashedPen(Qt::blue));
        p.setBrush(Qt::NoBrush);
        p.drawRect(selectionBounds);
        if (!selectionBounds.isNull()) {
            const QRect &b = selectionBounds;
            const int cx = (b.left() + b.right()) / 2;
            p.setPen(dashedPen(Qt::yellow));
            p.drawRect(b);
            p.setBrush(Qt::green);
            p.drawEllipse(QRect(QPoint(cx - 5, b.top() - 30), QPoint(cx + 4, b.top() - 21)));
            p.setBrush(Qt::yellow);
            p.setPen(QPen(Qt::black, 1));
            for (const QRect &h : handleRects(b))
                p.drawRect(h);

            if (const PolygonItem *polygon = selectedPolygon()) {
                p.setBrush(Qt::red);
                p.setPen(Qt::white);
                const QPoint centre = polygon->rotationCentre();
                for (const QPoint &v : polygon->points) {
                    p.save();
                    if (!angleIsZero(polygon->angle)) applyRotation(p, centre, polygon->angle);
                    p.drawRect(QRect(v - QPoint(4, 4), v + QPoint(3, 3)));
                    p.restore();
                }
            }
        }
    }
    p.restore();
}

// ---------------------------------------------------------------- history

void CaptureWidget::takeSnapshot()
{
    history.takeSnapshot(canvasPixmap, items);
}

void CaptureWidget::recordHistory()
{
    history.recordHistory(canvasPixmap);
}

void CaptureWidget::undo()
{
    endGesture();
    if (!history.undo(canvasPixmap, items)) return;
    invalidateDimmedCanvas();
    selectedItems.clear();
    selectionBounds = QRect();
    update();
}

void CaptureWidget::redo()
{
    endGesture();
    if (!history.redo(canvasPixmap, items)) return;
    invalidateDimmedCanvas();
    selectedItems.clear();
    selectionBounds = QRect();
    update();
}

// ---------------------------------------------------------------- pen

void CaptureWidget::clearStroke()
{
    stroke.clearStroke();
}

void CaptureWidget::addStrokePoint(const QPointF &pos, double pressure)
{
    stroke.addStrokePoint(pos, pressure, penWidth, QGuiApplication::keyboardModifiers());
}

void CaptureWidget::tabletEvent(QTabletEvent *event)
{
    tabletActive = true;
    event->accept();
    if (phase != Selected || currentTool != Tool::Pen) return;
    const QPointF pos = event->posF();
    switch (event->type()) {
    case QEvent::TabletPress:
        endDrag();
        commitText();
        drawing = true;
        pressPos = currentPos = roundHalfUp(pos);
        takeSnapshot();
        clearStroke();
        addStrokePoint(pos, event->pressure());
        update();
        break;
    case QEvent::TabletMove: {
        if (!drawing) break;
        QPointF p = pos;
        if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) p = constrainAxis(QPointF(pressPos), p);
        addStrokePoint(p, event->pressure());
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
