#pragma once

#include "annotate/drawitem.h"
#include "annotate/selectionzone.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <Qt>

class PolygonItem;

// Selecting, moving, resizing and turning the items of one canvas, free of any window. The
// caller passes points and modifiers and is told what the gesture did; it owns the items and the
// history, and takes a snapshot or records a step when told.
class ItemEditor
{
public:
    struct Step {
        bool taken = false;    // the press landed on an item or a handle of the selection
        bool repaint = false;  // the items or the selection marks look different
        bool snapshot = false; // an edit begins: the history's snapshot is due now
        bool record = false;   // an edit ended with a change: a history step is due
    };

    explicit ItemEditor(ItemList &items) : items(items) {}

    // Left press with the select tool: a vertex of a selected polygon, a handle or the inside of
    // the selection, else the topmost item (Ctrl adds it to the selection). Not taken: nothing
    // changed, and the caller decides between its own drag and a rubber band.
    Step press(QPoint pos, Qt::KeyboardModifiers mods);
    void beginRubberBand(QPoint pos);
    Step move(QPoint pos);
    // The held gesture ends: a rubber band selects the items it touches, a drag keeps its result.
    Step release();
    // The held gesture is cut short: a rubber band selects nothing, a drag keeps its result.
    Step cancel();
    // Every gesture forgotten, nothing recorded (a capture starts or ends).
    void reset();

    // The topmost item at pos alone, without a drag; false when there is none.
    bool selectAt(QPoint pos);
    void select(const QList<int> &indices);
    void clearSelection();
    // After the items changed under the selection.
    void recomputeSelectionBounds();
    // Removes the selected items; false, and nothing changed, when none is selected.
    bool removeSelected();

    // The zone whose cursor pos shows: a polygon vertex, a handle, the selection, an item, or None.
    Zone cursorZone(QPoint pos) const;
    bool dragging() const { return dragZone != Zone::None; }
    bool isRubberBanding() const { return rubberBanding; }
    QRect band() const { return rubberBand; }
    const QList<int> &selection() const { return selectedItems; }
    QRect bounds() const { return selectionBounds; }
    // The only selected item when it is a polygon.
    PolygonItem *selectedPolygon() const;
    // The only selected item is a turned rectangle, ellipse or picture: its handles lie on its own
    // frame (frame turned by angle about centre), not on the bounds.
    bool turnedFrame(QRect *frame, QPoint *centre, double *angle) const;

private:
    friend class CaptureTestAccess;

    void moveDrag(QPoint pos);
    Zone zoneAt(QPoint pos) const; // of the selection's handles, its inside or its rotation box
    void resizeTurnedFrame(QPoint pos);
    Step endDrag();

    ItemList &items;
    QList<int> selectedItems;
    QRect selectionBounds;
    Zone dragZone = Zone::None; // the zone the held drag began on
    int hitVertex = -1;
    QPoint pressPos;
    QRect dragStartBounds;
    ItemList dragOriginals; // clones of the selected items as the drag began, in their order
    double rotateStartAngle = 0.0;
    bool dragChanged = false;
    bool rubberBanding = false;
    QRect rubberBand;
};
