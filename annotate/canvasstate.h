#pragma once

#include "annotate/drawitem.h"

#include <QImage>
#include <QPixmap>
#include <QVariant>
#include <QVector>

// The pixels of one square of the canvas, as they were.
struct PixelTile {
    QPoint pos;
    QImage pixels;
};

// One history entry: the state to go back to. The items are clones that belong to the entry
// alone. Its pixels are, in order of preference: nothing (the step changed no pixel), the tiles
// the step changed (tiles), or the whole canvas (background) when the step changed its size or
// format. background is an implicitly shared copy, so it costs no pixels while it is unchanged.
struct CanvasState {
    QPixmap background;
    QVector<PixelTile> tiles;
    ItemList items;
    QVariant host; // what the host keeps with every step (the overlay: its selection), or nothing
};

// Side of the square tiles a pixel step is stored in.
constexpr int kHistoryTileSide = 32;

// The tiles of before that differ from after, with before's pixels. Both images have the same
// size and format.
QVector<PixelTile> changedTiles(const QImage &before, const QImage &after, int side = kHistoryTileSide);
// Bytes of pixels an entry holds beyond what it shares with the canvas.
qint64 tileBytes(const QVector<PixelTile> &tiles);
// Bytes an entry holds, estimated: its tiles, its whole canvas if any, and a fixed cost an item.
qint64 stateBytes(const CanvasState &state);
