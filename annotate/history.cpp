#include "annotate/history.h"

void History::takeSnapshot(const QPixmap &canvas, const ItemList &items)
{
    pendingState.background = canvas;
    pendingState.items = cloneItems(items);
}

void History::recordHistory()
{
    // The entry shares pendingState's clones; neither is ever changed in place.
    undoStack.append(pendingState);
    redoStack.clear();
}

bool History::step(QList<CanvasState> &from, QList<CanvasState> &to, QPixmap &canvas, ItemList &items)
{
    if (from.isEmpty()) return false;
    to.append(CanvasState{canvas, cloneItems(items)});
    const CanvasState entry = from.takeLast();
    canvas = entry.background;
    items = cloneItems(entry.items);
    return true;
}

bool History::undo(QPixmap &canvas, ItemList &items)
{
    return step(undoStack, redoStack, canvas, items);
}

bool History::redo(QPixmap &canvas, ItemList &items)
{
    return step(redoStack, undoStack, canvas, items);
}

void History::clear()
{
    undoStack.clear();
    redoStack.clear();
}
