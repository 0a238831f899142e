/*
 * Turns pointer input into selection changes and edits of items. press chooses what is dragged and
 * clones the selected items into dragOriginals, move rebuilds the items from those clones, and
 * release or cancel ends the drag. Each of these returns a Step that tells the caller what to do
 * next, such as taking a snapshot, recording or repainting. beginRubberBand starts a selection
 * band instead, which move stretches and release turns into a selection. selectedItems holds
 * indices into items, so it and selectionBounds have to be brought up to date when the list
 * changes.
 */
#include "annotate/itemeditor.h"
#include "annotate/boxitem.h"
#include "annotate/imageitem.h"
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

    // Vertices are tried first, as one may also lie on a handle or inside the selection, where
    // zoneAt would claim it.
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

    dragZone = zoneAt(pos);
    // The current selection comes before the items, so a press inside its bounds drags it even if
    // another item lies on top there.
    if (dragZone != Zone::None) {
        dragStartBounds = selectionBounds;
        dragOriginals = clonesOf(items, selectedItems);
        if (dragZone == Zone::RotationBox) rotateStartAngle = dragAngle(pos, dragStartBounds);
        return step;
    }

    const int hit = hitTestTopmost(items, pos);
    // A miss returns a default Step and leaves the selection as it was; the caller may then start
    // a rubber band.
    if (hit < 0) return Step();
    // An item that is already selected keeps the whole group. Otherwise the hit replaces the
    // selection, or joins it while Ctrl is held.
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
    // Measured from the press, not from the last move, because each move starts again from
    // dragOriginals. A pointer that goes 3 px and then 5 px from the press moves the item by 5,
    // not 8, and rounding does not build up.
    const QPoint delta = pos - pressPos;
    const auto replaceSelected = [this](const std::function<void(DrawItem &)> &change) {
        // Entry k of dragOriginals belongs to entry k of selectedItems, so the selection must not
        // change during a drag. The changed clone takes the item's place in the list; the original
        // stays untouched for the next move.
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
        // Judged by the vertex itself, so bringing it back to its old place counts as no change.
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
                // Moving the item's centre and adding to its angle together give a turn about the
                // group's centre. An item 50 px to the right of it, turned by 180 degrees, moves
                // 100 px left and its own angle grows by 180.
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
        QRect frame;
        QPoint centre;
        double angle = 0.0;
        // A single turned box or picture is resized along its own axes; everything else is scaled
        // along the screen's.
        if (turnedFrame(&frame, &centre, &angle)) {
            resizeTurnedFrame(pos);
            break;
        }
        const ResizeSpec resize = resizeFactors(dragZone, dragStartBounds, delta.x(), delta.y());
        replaceSelected([&resize](DrawItem &item) { item.scale(resize.sx, resize.sy, resize.origin); });
        recomputeSelectionBounds();
        break;
    }
    }
    // Set afresh at each move, so a drag that returns to its starting point asks for no history
    // entry.
    dragChanged = delta != QPoint(0, 0);
}

ItemEditor::Step ItemEditor::release()
{
    Step step;
    if (rubberBanding) {
        rubberBanding = false;
        // The band's corners are the press and the current position in either order, so they are
        // put in order before the test.
        selectedItems = itemsIntersecting(items, spannedRect(rubberBand.topLeft(), rubberBand.bottomRight()));
        recomputeSelectionBounds();
        rubberBand = QRect();
        step.repaint = true;
    }
    if (dragZone != Zone::None) step = endDrag();
    return step;
}

// Drops a rubber band without touching the selection. An item drag ends just as in release: the
// items stay where the last move put them and a change is still recorded.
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

// Forgets any drag or band under way without asking for a record; the items and the selection
// stay.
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
    // Ends any drag, whose originals would no longer match the new selection.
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
    // The old indices would point at other items, or past the end, once the list has shrunk.
    clearSelection();
    return true;
}

Zone ItemEditor::zoneAt(QPoint pos) const
{
    if (selectedItems.isEmpty() || selectionBounds.isNull()) return Zone::None;
    QRect frame;
    QPoint centre;
    double angle = 0.0;
    // The pointer is turned back into the item's own frame, so the handles of a turned item are
    // tested as an upright rectangle.
    if (turnedFrame(&frame, &centre, &angle)) return hitZone(unrotatePoint(pos, centre, angle), frame);
    return hitZone(pos, selectionBounds);
}

namespace
{
// The rectangle a rectangle, an ellipse or a picture is drawn in (it turns about its integer
// centre), and how far its frame lies outside it; null for other kinds.
const QRect *framedRect(const DrawItem *item, int *grow)
{
    if (const auto *box = dynamic_cast<const BoxItem *>(item)) {
        *grow = box->width;
        return &box->rect;
    }
    if (const auto *picture = dynamic_cast<const ImageItem *>(item)) {
        *grow = 0;
        return &picture->rect;
    }
    return nullptr;
}
} // namespace

// Succeeds only for a single selected box or picture with a turn, and writes the outputs only
// then. The centre comes from the rectangle before it is grown or normalised, to match the one the
// item is painted about.
bool ItemEditor::turnedFrame(QRect *frame, QPoint *centre, double *angle) const
{
    if (selectedItems.size() != 1) return false;
    const int i = selectedItems.first();
    if (i < 0 || i >= items.size() || angleIsZero(items.at(i)->angle)) return false;
    int grow = 0;
    const QRect *rect = framedRect(items.at(i).get(), &grow);
    if (!rect) return false;
    *frame = grownBy(rect->normalized(), grow);
    *centre = integerCentre(*rect);
    *angle = items.at(i)->angle;
    return true;
}

void ItemEditor::resizeTurnedFrame(QPoint pos)
{
    // In the item's own frame: the dragged edges follow the pointer, the opposite ones stay where
    // they are on the screen although the centre the item turns about moves.
    const ItemPtr original = dragOriginals.value(0);
    const int i = selectedItems.first();
    int w = 0;
    const QRect *originalRect = original ? framedRect(original.get(), &w) : nullptr;
    if (!originalRect || i < 0 || i >= items.size()) return;
    const QRect r = originalRect->normalized();
    const QPoint centre = integerCentre(*originalRect);
    const double angle = original->angle;
    const QPoint local = unrotatePoint(pos, centre, angle);
    QRect moved = r;
    // The pointer holds the frame's handle, w outside the rectangle.
    if (zoneXEdge(dragZone) < 0) moved.setLeft(local.x() + w);
    if (zoneXEdge(dragZone) > 0) moved.setRight(local.x() - w);
    if (zoneYEdge(dragZone) < 0) moved.setTop(local.y() + w);
    if (zoneYEdge(dragZone) > 0) moved.setBottom(local.y() - w);
    moved = moved.normalized();
    // The corner (or edge middle) across from the handle, in both frames.
    const QPoint fixedLocal(zoneXEdge(dragZone) < 0 ? r.right() : r.left(), zoneYEdge(dragZone) < 0 ? r.bottom() : r.top());
    const QPoint fixedNow(zoneXEdge(dragZone) < 0 ? moved.right() : moved.left(),
                          zoneYEdge(dragZone) < 0 ? moved.bottom() : moved.top());
    // Resizing shifts the centre of the turn, which would make the fixed corner jump, so the
    // rectangle is moved back by the difference. Take a picture from (0, 0) to (100, 100) turned
    // by 180 degrees, its right edge dragged to 140: the corner (0, 0) shows at (100, 100), but
    // about the new centre (70, 50) it would show at (140, 100), so the rectangle shifts by -40 in
    // x.
    const QPoint fixedOnScreen = rotatePoint(fixedLocal, centre, angle);
    const QPoint wouldBe = rotatePoint(fixedNow, integerCentre(moved), angle);
    moved.translate(fixedOnScreen - wouldBe);
    ItemPtr copy = original->clone();
    if (auto *box = dynamic_cast<BoxItem *>(copy.get()))
        box->rect = moved;
    else if (auto *picture = dynamic_cast<ImageItem *>(copy.get()))
        picture->rect = moved;
    dragChanged = moved != *originalRect;
    items[i] = copy;
    recomputeSelectionBounds();
}

Zone ItemEditor::cursorZone(QPoint pos) const
{
    // Follows the same order as press, so the cursor shows what a press at this point would take
    // hold of.
    const PolygonItem *polygon = selectedPolygon();
    if (polygon && polygonVertexAt(*polygon, pos) >= 0) return Zone::PolygonVertex;
    const Zone hit = zoneAt(pos);
    if (hit != Zone::None) return hit;
    return hitTestTopmost(items, pos) >= 0 ? Zone::Inside : Zone::None;
}

PolygonItem *ItemEditor::selectedPolygon() const
{
    if (selectedItems.size() != 1) return nullptr;
    const int i = selectedItems.first();
    // Gives null for an index outside the list and for an item of another kind, so callers need
    // only one check.
    return i >= 0 && i < items.size() ? dynamic_cast<PolygonItem *>(items.at(i).get()) : nullptr;
}

void ItemEditor::recomputeSelectionBounds()
{
    selectionBounds = unitedBounds(items, selectedItems);
}
