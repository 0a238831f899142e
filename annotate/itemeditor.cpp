#include "annotate/itemeditor.h"
#include "annotate/itemgeometry.h"
#include "annotate/polygonitem.h"
#include "annotate/toolgeometry.h"

#include <functional>

namespace
{
// Clones of the listed items, aligned with the list; an index outside items gives null.
ItemList clonesOf(const ItemList &items, const QList<int> &indices)
{
    ItemList clones;
    for (int i : indices)
        clones.append(i >= 0 && i < items.size() ? items.at(i)->clone() : ItemPtr());
    return clones;
}
} // namespace

ItemEditor::Step ItemEditor::press(QPoint pos, Qt::KeyboardModifiers mods)
{
    pressPos = pos;
    dragChanged = false;
    Step step;
    step.taken = step.snapshot = step.repaint = true;

    if (const PolygonItem *polygon = selectedPolygon()) {
        const int hit = polygonVertexAt(*polygon, pos);
        if (hit >= 0) {
            dragZone = Zone::PolygonVertex;
            hitVertex = hit;
            dragStartBounds = selectionBounds;
            dragOriginals = ItemList{polygon->clone()};
            return step;
        }
    }

    dragZone =
        selectedItems.isEmpty() || selectionBounds.isNull() ? Zone::None : hitZone(pos, selectionBounds);
    if (dragZone != Zone::None) {
        dragStartBounds = selectionBounds;
        dragOriginals = clonesOf(items, selectedItems);
        if (dragZone == Zone::RotationBox) rotateStartAngle = dragAngle(pos, dragStartBounds);
        return step;
    }

    const int hit = hitTestTopmost(items, pos);
    if (hit < 0) return Step();
    if (!selectedItems.contains(hit)) {
        if (!(mods & Qt::ControlModifier)) selectedItems.clear();
        selectedItems.append(hit);
    }
    recomputeSelectionBounds();
    dragZone = Zone::Inside;
    dragStartBounds = selectionBounds;
    dragOriginals = clonesOf(items, selectedItems);
    return step;
}

void ItemEditor::beginRubberBand(QPoint pos)
{
    pressPos = pos;
    rubberBanding = true;
    rubberBand = QRect(pos, pos);
}

ItemEditor::Step ItemEditor::move(QPoint pos)
{
    Step step;
    if (rubberBanding) {
        rubberBand = QRect(pressPos, pos);
        step.repaint = true;
    } else if (dragZone != Zone::None) {
        moveDrag(pos);
        step.repaint = true;
    }
    return step;
}

void ItemEditor::moveDrag(QPoint pos)
{
    const QPoint delta = pos - pressPos;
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
        dragPolygonVertex(*copy, *original, hitVertex, pos);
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
        const double degrees = rotationDegrees(rotateStartAngle, pos, dragStartBounds);
        // Several items turn as one: each about the selection's centre, not its own.
        const QPoint groupCentre = integerCentre(dragStartBounds);
        const bool group = selectedItems.size() > 1;
        replaceSelected([degrees, groupCentre, group](DrawItem &item) {
            if (group) {
                const QPoint centre = integerCentre(item.boundingRect());
                const QPoint turned = rotatePoint(centre, groupCentre, degrees);
                item.moveBy(turned.x() - centre.x(), turned.y() - centre.y());
            }
            item.angle += degrees;
        });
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

ItemEditor::Step ItemEditor::release()
{
    Step step;
    if (rubberBanding) {
        rubberBanding = false;
        selectedItems = itemsIntersecting(items, spannedRect(rubberBand.topLeft(), rubberBand.bottomRight()));
        recomputeSelectionBounds();
        rubberBand = QRect();
        step.repaint = true;
    }
    if (dragZone != Zone::None) step = endDrag();
    return step;
}

ItemEditor::Step ItemEditor::cancel()
{
    Step step;
    if (rubberBanding) {
        rubberBanding = false;
        rubberBand = QRect();
        step.repaint = true;
    }
    if (dragZone != Zone::None) step = endDrag();
    return step;
}

ItemEditor::Step ItemEditor::endDrag()
{
    Step step;
    step.repaint = true;
    // The snapshot taken at the press is the state before the drag.
    step.record = dragChanged && !dragOriginals.isEmpty();
    dragChanged = false;
    dragOriginals.clear();
    dragZone = Zone::None;
    return step;
}

void ItemEditor::reset()
{
    dragZone = Zone::None;
    hitVertex = -1;
    dragStartBounds = QRect();
    dragOriginals.clear();
    dragChanged = false;
    rubberBanding = false;
    rubberBand = QRect();
}

bool ItemEditor::selectAt(QPoint pos)
{
    const int hit = hitTestTopmost(items, pos);
    if (hit < 0) return false;
    selectedItems = QList<int>{hit};
    recomputeSelectionBounds();
    dragZone = Zone::None;
    dragOriginals.clear();
    return true;
}

void ItemEditor::select(const QList<int> &indices)
{
    selectedItems = indices;
    recomputeSelectionBounds();
}

void ItemEditor::clearSelection()
{
    selectedItems.clear();
    selectionBounds = QRect();
}

bool ItemEditor::removeSelected()
{
    if (selectedItems.isEmpty()) return false;
    removeIndices(items, selectedItems);
    clearSelection();
    return true;
}

Zone ItemEditor::cursorZone(QPoint pos) const
{
    const PolygonItem *polygon = selectedPolygon();
    if (polygon && polygonVertexAt(*polygon, pos) >= 0) return Zone::PolygonVertex;
    if (!selectedItems.isEmpty()) {
        const Zone hit = hitZone(pos, selectionBounds);
        if (hit != Zone::None) return hit;
    }
    return hitTestTopmost(items, pos) >= 0 ? Zone::Inside : Zone::None;
}

PolygonItem *ItemEditor::selectedPolygon() const
{
    if (selectedItems.size() != 1) return nullptr;
    const int i = selectedItems.first();
    return i >= 0 && i < items.size() ? dynamic_cast<PolygonItem *>(items.at(i).get()) : nullptr;
}

void ItemEditor::recomputeSelectionBounds()
{
    selectionBounds = unitedBounds(items, selectedItems);
}
