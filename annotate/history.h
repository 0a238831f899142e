#pragma once

#include "annotate/canvasstate.h"

#include <QList>

// 256 MB of undo: hundreds of full-screen pixel steps, a million items.
constexpr qint64 kHistoryBudgetBytes = 256LL * 1024 * 1024;

// Undo history, shared by the capture overlay and pinned windows.
// An operation calls takeSnapshot before it changes the canvas and
// recordHistory with the changed canvas once it has finished. A step that
// changed pixels keeps only the tiles it changed.
class History
{
public:
    // pendingState = the canvas and clones of the items, and the host's own state.
    void takeSnapshot(const QPixmap &canvas, const ItemList &items, const QVariant &host = QVariant());
    // Pushes the difference from pendingState to canvas onto undoStack and empties redoStack.
    void recordHistory(const QPixmap &canvas);
    // Swap the current state with the newest entry of the one stack, pushing
    // it onto the other. False, and nothing changed, when the stack is empty;
    // otherwise the caller clears its item selection and repaints.
    // With host, the host's state is swapped the same way.
    bool undo(QPixmap &canvas, ItemList &items, QVariant *host = nullptr);
    bool redo(QPixmap &canvas, ItemList &items, QVariant *host = nullptr);
    // Empties both stacks; pendingState stays.
    void clear();
    // Empties both stacks and pendingState, letting go of every picture they hold.
    void reset();

    // The undo steps kept at most hold this many bytes (pictures and items, estimated); the oldest
    // go first, the newest always stays.
    qint64 budgetBytes = kHistoryBudgetBytes;
    // What the undo steps hold, estimated as the budget counts it.
    qint64 undoBytes() const;

    bool canUndo() const { return !undoStack.isEmpty(); }
    bool canRedo() const { return !redoStack.isEmpty(); }

    CanvasState pendingState;
    QList<CanvasState> undoStack; // newest last
    QList<CanvasState> redoStack; // newest last

private:
    static bool step(QList<CanvasState> &from, QList<CanvasState> &to, QPixmap &canvas, ItemList &items,
                     QVariant *host);
};
