/*
 * Keeps undo and redo entries that store only the pixels a step changed. takeSnapshot fills
 * pendingState, and recordHistory compares it with the changed canvas to build an entry. undo and
 * redo both run through step, which moves an entry off one stack and puts the state it replaces on
 * the other. Items are cloned on the way in and out, so live items and stored ones never share
 * objects.
 */
#include "annotate/history.h"

#include <QPainter>

#include <cstring>

QVector<PixelTile> changedTiles(const QImage &before, const QImage &after, int side)
{
    QVector<PixelTile> tiles;
    const int bytesPerPixel = before.depth() / 8;
    for (int y = 0; y < before.height(); y += side) {
        // Tiles at the right and bottom edges are cut to fit: an image of 100 x 40 with side 32
        // has columns of 32, 32, 32 and 4 and rows of 32 and 8.
        const int h = qMin(side, before.height() - y);
        for (int x = 0; x < before.width(); x += side) {
            const int w = qMin(side, before.width() - x);
            const size_t rowBytes = size_t(w) * size_t(bytesPerPixel);
            bool same = true;
            for (int row = y; row < y + h && same; ++row)
                same = std::memcmp(before.constScanLine(row) + x * bytesPerPixel,
                                   after.constScanLine(row) + x * bytesPerPixel, rowBytes) == 0;
            if (!same) tiles.push_back({QPoint(x, y), before.copy(x, y, w, h)});
        }
    }
    return tiles;
}

qint64 tileBytes(const QVector<PixelTile> &tiles)
{
    qint64 bytes = 0;
    for (const PixelTile &t : tiles)
        bytes += t.pixels.sizeInBytes();
    return bytes;
}

qint64 stateBytes(const CanvasState &state)
{
    // An item's own objects; pictures and points are shared between the clones.
    constexpr qint64 itemBytes = 256;
    // A null background has no width and so adds nothing; one of 1920 x 1080 at 32 bits adds
    // 8294400 bytes.
    const QPixmap &b = state.background;
    return tileBytes(state.tiles) + qint64(b.width()) * b.height() * qMax(4, b.depth() / 8) +
           qint64(state.items.size()) * itemBytes;
}

namespace
{
bool tilesApply(const QImage &before, const QImage &after)
{
    // A whole-byte format is compared byte by byte; anything else keeps the whole canvas.
    return !before.isNull() && before.size() == after.size() && before.format() == after.format() &&
           before.depth() % 8 == 0 && before.devicePixelRatio() == after.devicePixelRatio();
}

void paintTiles(QPixmap &canvas, const QVector<PixelTile> &tiles)
{
    QPainter painter(&canvas);
    // Source mode replaces alpha along with colour. Blending would let the newer pixels show
    // through wherever the old ones were transparent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const PixelTile &t : tiles)
        painter.drawImage(t.pos, t.pixels);
}
} // namespace

void History::takeSnapshot(const QPixmap &canvas, const ItemList &items, const QVariant &host)
{
    pendingState.background = canvas;
    pendingState.items = cloneItems(items);
    pendingState.host = host;
}

void History::recordHistory(const QPixmap &canvas)
{
    // The entry shares pendingState's clones; neither is ever changed in place.
    CanvasState entry;
    entry.items = pendingState.items;
    entry.host = pendingState.host;
    const QPixmap &before = pendingState.background;
    // Equal keys mean the canvas still shares the snapshot's pixels, so the costly comparison is
    // skipped. If the keys differ but the pixels do not, no tile is stored.
    if (before.cacheKey() != canvas.cacheKey()) {
        const QImage beforeImage = before.toImage();
        const QImage afterImage = canvas.toImage();
        if (tilesApply(beforeImage, afterImage))
            entry.tiles = changedTiles(beforeImage, afterImage);
        else
            entry.background = before;
    }
    undoStack.append(entry);
    redoStack.clear();
    qint64 total = undoBytes();
    // Each dropped entry is subtracted by the same estimate that counted it, so the stack need not
    // be summed again.
    while (total > budgetBytes && undoStack.size() > 1)
        total -= stateBytes(undoStack.takeFirst());
    // The whole picture before the step is no longer needed: the entry has what it changed.
    pendingState.background = QPixmap();
}

bool History::step(QList<CanvasState> &from, QList<CanvasState> &to, QPixmap &canvas, ItemList &items,
                   QVariant *host)
{
    if (from.isEmpty()) return false;
    const CanvasState entry = from.takeLast();
    CanvasState back;
    back.items = cloneItems(items);
    if (host) {
        back.host = *host;
        // An entry without host state leaves the host's current state alone.
        if (entry.host.isValid()) *host = entry.host;
    }
    // The whole canvas is swapped here, since tiles cannot undo a change of size or format.
    if (!entry.background.isNull()) {
        back.background = canvas;
        canvas = entry.background;
    } else if (!entry.tiles.isEmpty()) {
        {
            // Let go of this view of the canvas before painting, or the painter copies it whole.
            const QImage current = canvas.toImage();
            back.tiles.reserve(entry.tiles.size());
            for (const PixelTile &t : entry.tiles)
                back.tiles.push_back({t.pos, current.copy(QRect(t.pos, t.pixels.size()))});
        }
        paintTiles(canvas, entry.tiles);
    }
    to.append(back);
    // Cloned again because pendingState may still hold the same item objects as the entry.
    items = cloneItems(entry.items);
    return true;
}

bool History::undo(QPixmap &canvas, ItemList &items, QVariant *host)
{
    return step(undoStack, redoStack, canvas, items, host);
}

bool History::redo(QPixmap &canvas, ItemList &items, QVariant *host)
{
    return step(redoStack, undoStack, canvas, items, host);
}

qint64 History::undoBytes() const
{
    qint64 total = 0;
    for (const CanvasState &state : undoStack)
        total += stateBytes(state);
    return total;
}

void History::clear()
{
    undoStack.clear();
    redoStack.clear();
}

void History::reset()
{
    clear();
    pendingState = CanvasState();
}
