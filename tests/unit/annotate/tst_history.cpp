/*
 * Drives the annotation history through drawing, deleting, mosaics, undo and redo, and checks that
 * pixels and items come back exactly. Canvas is a small editor for the single-purpose tests, while
 * sameAsWholeCanvas() runs the same operations on the real history and on WholeCanvasHistory, a
 * plain reference that stores full pictures, and compares the two after each operation. A recorded
 * step has a fixed order: takeSnapshot() with the old state, then the change, then recordHistory()
 * with the new canvas. Items are compared through dumpItem(), because the history hands back
 * clones whose pointers differ.
 */
#include "annotate/history.h"
#include "annotate/toolgeometry.h"
#include "itemdump.h"
#include "tests/support/patternpicture.h"

#include <QtTest>

static ItemPtr rectAt(int x, int y)
{
    auto r = make<RectItem>(Qt::red, 2);
    r->rect = QRect(x, y, 10, 10);
    return r;
}

static QColor pixelAt(const QPixmap &pm, int x, int y)
{
    return pm.toImage().pixelColor(x, y);
}

// Plays the role of the overlay: a canvas, its items and the history.
struct Canvas {
    QPixmap canvas;
    ItemList items;
    History history;

    Canvas()
    {
        canvas = QPixmap(100, 100);
        canvas.fill(Qt::white);
    }
    void draw(const ItemPtr &item)
    {
        // The snapshot has to come before the append: it is the state that undo returns to. Taken
        // later, it would already contain the new item.
        history.takeSnapshot(canvas, items);
        items.append(item);
        history.recordHistory(canvas);
    }
    QStringList dump() const
    {
        QStringList out;
        for (const ItemPtr &i : items)
            out << dumpItem(i);
        return out;
    }
};

class TestHistory : public QObject
{
    Q_OBJECT
private slots:
    void drawUndoRedo();
    void undoOnEmptyChangesNothing();
    void restoredItemsAreClones();
    void mosaicPixelsRestored();
    void snapshotSharesPixels();
    void deleteThenUndoBringsBoth();
    void clearItemsAndHistory();
    void dragWithoutRecordIsNoEntry();
    void sameAsWholeCanvas_data();
    void sameAsWholeCanvas();
    void pixelStepKeepsOnlyChangedTiles();
    void undoBoundedByMemory_data();
    void undoBoundedByMemory();
};

void TestHistory::drawUndoRedo()
{
    Canvas c;
    const ItemPtr a = rectAt(0, 0), b = rectAt(20, 20), itemC = rectAt(40, 40);
    c.draw(a);
    c.draw(b);
    QCOMPARE(c.history.undoStack.size(), 2);
    const QStringList both = c.dump();

    QVERIFY(c.history.undo(c.canvas, c.items));
    QCOMPARE(c.dump(), QStringList{dumpItem(a)});
    QVERIFY(c.history.canRedo());

    QVERIFY(c.history.redo(c.canvas, c.items));
    QCOMPARE(c.dump(), both);
    QVERIFY(!c.history.canRedo());

    QVERIFY(c.history.undo(c.canvas, c.items));
    // A new step after an undo starts a new branch: the undone b is dropped from the redo side, so
    // the canvas ends with a and itemC.
    c.draw(itemC);
    QVERIFY(!c.history.canRedo());
    QVERIFY(!c.history.redo(c.canvas, c.items));
    QCOMPARE(c.dump(), (QStringList{dumpItem(a), dumpItem(itemC)}));

    // n recorded operations undo in exactly n steps.
    QVERIFY(c.history.undo(c.canvas, c.items));
    QVERIFY(c.history.undo(c.canvas, c.items));
    QVERIFY(c.items.isEmpty());
    QVERIFY(!c.history.undo(c.canvas, c.items));
}

void TestHistory::undoOnEmptyChangesNothing()
{
    Canvas c;
    // Appended without a snapshot, so the history has no entry for it and both stacks stay empty.
    c.items.append(rectAt(1, 1));
    const ItemPtr held = c.items.first();
    // An unchanged key later shows that the canvas still has the same pixel data, without
    // comparing pixels.
    const qint64 key = c.canvas.cacheKey();
    QVERIFY(!c.history.canUndo());
    QVERIFY(!c.history.undo(c.canvas, c.items));
    QVERIFY(!c.history.redo(c.canvas, c.items));
    QCOMPARE(c.items.size(), 1);
    QCOMPARE(c.items.first().get(), held.get());
    QCOMPARE(c.canvas.cacheKey(), key);
    QVERIFY(c.history.redoStack.isEmpty());
}

void TestHistory::restoredItemsAreClones()
{
    Canvas c;
    c.draw(rectAt(0, 0));
    c.draw(rectAt(30, 30));
    const QString oldPlace = dumpItem(c.items.at(0));
    QVERIFY(c.history.undo(c.canvas, c.items));
    // The undo has put the state with both items on the redo stack. Its items must be separate
    // objects, or moving a live one would change the stored state too.
    for (const CanvasState &s : c.history.redoStack)
        for (const ItemPtr &i : s.items)
            QVERIFY(i.get() != c.items.at(0).get());

    // Moves the live item behind the history's back; the redo below must still bring back the old
    // place from its own copy.
    c.items.at(0)->moveBy(50, 50);
    QVERIFY(c.history.redo(c.canvas, c.items));
    QCOMPARE(c.items.size(), 2);
    QCOMPARE(dumpItem(c.items.at(0)), oldPlace);
    // The undo entry pushed by redo holds the moved state, as its own copy.
    QVERIFY(dumpItem(c.history.undoStack.last().items.at(0)) != oldPlace);
    // ...and moving the live item does not reach into that entry.
    const QString entry = dumpItem(c.history.undoStack.last().items.at(0));
    c.items.at(0)->moveBy(1, 1);
    QCOMPARE(dumpItem(c.history.undoStack.last().items.at(0)), entry);

    // Changing an item after a snapshot leaves the pending state alone.
    c.history.takeSnapshot(c.canvas, c.items);
    // The pending state is compared as text before and after the move, which would differ if the
    // snapshot held the live item itself.
    const QString pending = dumpItem(c.history.pendingState.items.at(0));
    c.items.at(0)->moveBy(5, 5);
    QCOMPARE(dumpItem(c.history.pendingState.items.at(0)), pending);
}

void TestHistory::mosaicPixelsRestored()
{
    Canvas c;
    {
        QPainter p(&c.canvas);
        p.fillRect(QRect(50, 0, 50, 100), Qt::black);
    }
    c.history.takeSnapshot(c.canvas, c.items);
    applyMosaic(c.canvas, QPoint(50, 50), 4, QRect(0, 0, 100, 100));
    c.history.recordHistory(c.canvas);
    // The block around (50, 50) spans x 45 to 55 and takes the black of its centre, so the pixel
    // at x = 46, white until now, turns black. It is the one that tells the two states apart.
    const QColor mosaicked = pixelAt(c.canvas, 46, 50);
    QCOMPARE(mosaicked, QColor(Qt::black));

    QVERIFY(c.history.undo(c.canvas, c.items));
    QCOMPARE(pixelAt(c.canvas, 46, 50), QColor(Qt::white));
    QVERIFY(c.history.redo(c.canvas, c.items));
    QCOMPARE(pixelAt(c.canvas, 46, 50), QColor(Qt::black));
}

void TestHistory::snapshotSharesPixels()
{
    Canvas c;
    c.history.takeSnapshot(c.canvas, c.items);
    // Equal keys mean the snapshot shares the canvas's pixels instead of copying them, which keeps
    // taking one cheap.
    QCOMPARE(c.history.pendingState.background.cacheKey(), c.canvas.cacheKey());
    c.history.recordHistory(c.canvas);
    // An item step keeps no pixels at all, and the snapshot lets go of the canvas.
    QVERIFY(c.history.undoStack.last().background.isNull());
    QVERIFY(c.history.undoStack.last().tiles.isEmpty());
    QVERIFY(c.history.pendingState.background.isNull());
}

void TestHistory::deleteThenUndoBringsBoth()
{
    Canvas c;
    // Five rectangles at x = 0, 15, 30, 45 and 60; the different places make their dumps distinct.
    for (int i = 0; i < 5; ++i)
        c.draw(rectAt(i * 15, 0));
    const QStringList all = c.dump();
    c.history.takeSnapshot(c.canvas, c.items);
    // Both indices refer to the list before the removal, so items 0, 2 and 4 remain. It is one
    // recorded step, and one undo has to bring both items back in their old positions.
    removeIndices(c.items, {3, 1});
    c.history.recordHistory(c.canvas);
    QCOMPARE(c.dump(), (QStringList{all[0], all[2], all[4]}));
    QVERIFY(c.history.undo(c.canvas, c.items));
    QCOMPARE(c.dump(), all);
}

void TestHistory::clearItemsAndHistory()
{
    Canvas c;
    c.draw(rectAt(0, 0));
    c.draw(rectAt(20, 0));
    const QStringList before = c.dump();
    c.history.takeSnapshot(c.canvas, c.items);
    c.items.clear();
    // clear() empties the stacks but has to leave the pending snapshot alone: recordHistory() then
    // turns it into the only entry, and one undo brings both rectangles back. The two earlier
    // draws can no longer be undone.
    c.history.clear();
    c.history.recordHistory(c.canvas);
    QCOMPARE(c.history.undoStack.size(), 1);
    QVERIFY(c.history.undo(c.canvas, c.items));
    QCOMPARE(c.dump(), before);
    QVERIFY(!c.history.undo(c.canvas, c.items));
    QCOMPARE(c.dump(), before);
}

void TestHistory::dragWithoutRecordIsNoEntry()
{
    Canvas c;
    c.draw(rectAt(0, 0));
    // There is no recordHistory() after this snapshot, as when a drag is given up. The stack keeps
    // its one entry, and the undo below takes back the draw, not the move.
    c.history.takeSnapshot(c.canvas, c.items);
    c.items[0] = c.items[0]->clone();
    c.items[0]->moveBy(30, 0);
    QCOMPARE(c.history.undoStack.size(), 1);
    QVERIFY(c.history.undo(c.canvas, c.items));
    QVERIFY(c.items.isEmpty());
}

// The history as it was when every entry kept the whole canvas: the reference that the tiled
// history must match pixel for pixel.
struct WholeCanvasHistory {
    struct Entry {
        QPixmap background;
        ItemList items;
    };
    Entry pending;
    QList<Entry> undoStack, redoStack;

    // Items are cloned so that later moves do not reach into the entry; the pixmap is shared until
    // one side is painted on.
    void takeSnapshot(const QPixmap &canvas, const ItemList &items) { pending = {canvas, cloneItems(items)}; }
    void recordHistory()
    {
        undoStack.append(pending);
        redoStack.clear();
    }
    // Serves undo and redo alike, depending on which stack is passed as `from`. The current state
    // goes to the other stack before it is overwritten, so that the step can be reversed.
    static bool step(QList<Entry> &from, QList<Entry> &to, QPixmap &canvas, ItemList &items)
    {
        if (from.isEmpty()) return false;
        to.append({canvas, cloneItems(items)});
        const Entry e = from.takeLast();
        canvas = e.background;
        items = cloneItems(e.items);
        return true;
    }
};

// One operation of a sequence, as the overlay or a pinned window performs it on its canvas.
static void perform(const QString &op, const QPixmap &screen, QPixmap &canvas, ItemList &items)
{
    const QStringList f = op.split(QLatin1Char(' '));
    // A missing field reads as an empty string and so as 0, which lets operations without numbers
    // share the same parsing.
    const auto n = [&f](int i) { return f.value(i).toInt(); };
    if (f[0] == QLatin1String("mosaic")) { // a stroke from (1,2) to (3,4)
        // Eleven stamps spread evenly with integer division: from x = 0 to 199 they fall at 0, 19,
        // 39 and so on up to 199. Equal ends put all of them on one point.
        for (int i = 0; i <= 10; ++i)
            applyMosaic(canvas, QPoint(n(1) + (n(3) - n(1)) * i / 10, n(2) + (n(4) - n(2)) * i / 10), 3,
                        canvas.rect());
    } else if (f[0] == QLatin1String("erase")) {
        applyEraser(canvas, screen, QPoint(n(1), n(2)), 2, canvas.rect());
    } else if (f[0] == QLatin1String("fill")) { // a rectangle of black
        QPainter p(&canvas);
        p.fillRect(QRect(n(1), n(2), n(3), n(4)), Qt::black);
    } else if (f[0] == QLatin1String("rect")) {
        items.append(rectAt(n(1), n(2)));
    } else if (f[0] == QLatin1String("delete")) {
        // With no items this changes nothing, yet the caller still records it as a step.
        if (!items.isEmpty()) items.removeFirst();
    } else if (f[0] == QLatin1String("restore")) { // back to the frozen picture
        canvas = screen;
    } else if (f[0] == QLatin1String("grow")) { // a new size
        // The 200 x 150 test picture becomes 216 x 158, with the old pixels at the top left and
        // blue in the new strip.
        QPixmap bigger(canvas.width() + 16, canvas.height() + 8);
        bigger.fill(Qt::blue);
        QPainter p(&bigger);
        p.drawPixmap(0, 0, canvas);
        p.end();
        canvas = bigger;
    } else if (f[0] == QLatin1String("transparent")) { // a format change
        QImage image = canvas.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // One fully transparent pixel gives the picture real alpha content, so that the format
        // differs in more than name.
        image.setPixel(0, 0, 0);
        canvas = QPixmap::fromImage(image);
    }
}

void TestHistory::sameAsWholeCanvas_data()
{
    QTest::addColumn<QStringList>("ops");
    // u = undo, r = redo; any other op is one recorded step.
    QTest::newRow("mosaic undo redo") << QStringList{"mosaic 10 10 150 90", "u", "r", "u"};
    // Six steps, then three back, two forward, five back to the very start and four forward, so
    // that item and pixel entries are crossed in both directions.
    QTest::newRow("items and pixels mixed") << QStringList{"rect 5 5",   "mosaic 0 0 199 149",
                                                           "rect 40 40", "erase 20 20",
                                                           "delete",     "mosaic 60 120 190 10",
                                                           "u",          "u",
                                                           "u",          "r",
                                                           "r",          "u",
                                                           "u",          "u",
                                                           "u",          "u",
                                                           "r",          "r",
                                                           "r",          "r"};
    // The strokes cross around (100, 50), so several steps change the same pixels, and each entry
    // has to bring back what was there just before its own step.
    QTest::newRow("overlapping strokes") << QStringList{"mosaic 0 50 199 50",
                                                        "mosaic 100 0 100 149",
                                                        "erase 100 50",
                                                        "mosaic 0 50 199 50",
                                                        "u",
                                                        "u",
                                                        "u",
                                                        "r",
                                                        "r",
                                                        "r",
                                                        "u",
                                                        "u",
                                                        "u",
                                                        "u"};
    // The canvas is no multiple of the 32-pixel tile: the tile at (192, 128) has only 8 x 22
    // pixels on a canvas of 200 x 150, and the first fill lies in it. The second changes a single
    // pixel of the first tile.
    QTest::newRow("edge tiles") << QStringList{"fill 190 140 10 10", "fill 0 0 1 1", "u", "u", "r", "r"};
    // The "r" right after the second fill has nothing to redo, and both histories have to say so;
    // the two undos and redos that follow then cover the first stroke and the fill.
    QTest::newRow("new step drops redo") << QStringList{
        "mosaic 10 10 50 50", "mosaic 100 100 150 120", "u", "fill 0 0 40 40", "r", "u", "u", "r", "r"};
    QTest::newRow("back to the frozen picture")
        << QStringList{"mosaic 10 10 190 140", "rect 3 3", "restore", "u", "u", "r", "r", "u", "u", "u"};
    // Undo and redo have to cross a step that changes the canvas size and one that changes its
    // format. The second mosaic runs to x = 210, which exists only on the grown canvas.
    QTest::newRow("size and format changes") << QStringList{"mosaic 10 10 50 50",
                                                            "grow",
                                                            "mosaic 150 100 210 150",
                                                            "transparent",
                                                            "fill 0 0 64 64",
                                                            "u",
                                                            "u",
                                                            "u",
                                                            "u",
                                                            "r",
                                                            "r",
                                                            "r",
                                                            "r",
                                                            "u",
                                                            "u",
                                                            "u",
                                                            "u",
                                                            "u"};
    // The eraser's point lies far below the 150 rows of the canvas. The step still counts as one,
    // so both stacks have to grow together.
    QTest::newRow("step changing nothing")
        << QStringList{"erase 200 300", "mosaic 10 10 10 10", "u", "u", "r"};
}

void TestHistory::sameAsWholeCanvas()
{
    QFETCH(QStringList, ops);
    const QPixmap screen = patternPicture(QSize(200, 150));
    // Both canvases start out sharing the pixels of screen and part from it at their first change;
    // screen itself stays as it was for the erase and restore operations.
    QPixmap canvas = screen, refCanvas = screen;
    ItemList items, refItems;
    History history;
    WholeCanvasHistory reference;
    const auto dump = [](const ItemList &list) {
        QStringList out;
        for (const ItemPtr &i : list)
            out << dumpItem(i);
        return out;
    };
    int index = 0;
    for (const QString &op : ops) {
        ++index;
        if (op == QLatin1String("u") || op == QLatin1String("r")) {
            const bool undo = op == QLatin1String("u");
            const bool done = undo ? history.undo(canvas, items) : history.redo(canvas, items);
            const bool refDone =
                undo ? reference.step(reference.undoStack, reference.redoStack, refCanvas, refItems)
                     : reference.step(reference.redoStack, reference.undoStack, refCanvas, refItems);
            // The answers must also agree when there is nothing left to undo or redo.
            QCOMPARE(done, refDone);
        } else {
            history.takeSnapshot(canvas, items);
            reference.takeSnapshot(refCanvas, refItems);
            // The operation runs separately on each side, so a wrong pixel restored by the tiled
            // history stays visible instead of being copied into the reference.
            perform(op, screen, canvas, items);
            perform(op, screen, refCanvas, refItems);
            history.recordHistory(canvas);
            reference.recordHistory();
        }
        const QByteArray where = QStringLiteral("after op %1 (%2)").arg(index).arg(op).toUtf8();
        QVERIFY2(canvas.toImage() == refCanvas.toImage(), where.constData());
        QVERIFY2(dump(items) == dump(refItems), where.constData());
        // One entry per step on both sides. The reference has no memory limit, so this holds only
        // while a sequence stays within the history's default budget.
        QCOMPARE(history.undoStack.size(), reference.undoStack.size());
        QCOMPARE(history.redoStack.size(), reference.redoStack.size());
    }
}

void TestHistory::pixelStepKeepsOnlyChangedTiles()
{
    // A mosaic block inside one tile of a large canvas costs that tile, not the canvas.
    Canvas c;
    c.canvas = QPixmap(1920, 1080);
    c.canvas.fill(Qt::white);
    {
        QPainter p(&c.canvas);
        // The lower edge of the black half, y = 540, runs through the mosaic block below, so only
        // part of the block changes colour.
        p.fillRect(QRect(0, 0, 1920, 540), Qt::black);
    }
    c.history.takeSnapshot(c.canvas, c.items);
    applyMosaic(c.canvas, QPoint(40, 539), 4, c.canvas.rect());
    c.history.recordHistory(c.canvas);
    // A copy, because the undo further down takes the entry off the stack before its size is
    // compared.
    const CanvasState entry = c.history.undoStack.last();
    QVERIFY(entry.background.isNull());
    // The block is x 35..45, y 534..544, black at its centre: rows 540..544 change, in the tiles
    // at (32, 512) and (32, 544).
    QCOMPARE(entry.tiles.size(), 2);
    QCOMPARE(entry.tiles.at(0).pos, QPoint(32, 512));
    QCOMPARE(entry.tiles.at(1).pos, QPoint(32, 544));
    // Four bytes a pixel: 2 * 32 * 32 * 4 = 8192 bytes, against 1920 * 1080 * 4 = 8294400 for the
    // whole canvas.
    QCOMPARE(tileBytes(entry.tiles), qint64(2 * kHistoryTileSide * kHistoryTileSide * 4));
    // The redo entry made by the undo is as small.
    QVERIFY(c.history.undo(c.canvas, c.items));
    QCOMPARE(tileBytes(c.history.redoStack.last().tiles), tileBytes(entry.tiles));
}

void TestHistory::undoBoundedByMemory_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<int>("kept");
    // The step adding item n (from 0) holds the n items before it, at 256 bytes an item: the last
    // three of ten hold 7 + 8 + 9 items.
    QTest::newRow("all within the budget") << 10 << kHistoryBudgetBytes << 10;
    // 7 + 8 + 9 = 24 items at 256 bytes make 6144 bytes, exactly the budget, so a total equal to
    // the limit is still kept.
    QTest::newRow("oldest dropped") << 10 << qint64(256 * 24) << 3;
    // With 6143 bytes the entry of 7 items has to go as well, which leaves 8 + 9 = 17 items, or
    // 4352 bytes.
    QTest::newRow("one byte short of three") << 10 << qint64(256 * 24 - 1) << 2;
    // The newest entry alone takes 9 * 256 = 2304 bytes, far over the budget, but the last step
    // can still be undone.
    QTest::newRow("the newest always stays") << 10 << qint64(1) << 1;
}

void TestHistory::undoBoundedByMemory()
{
    QFETCH(int, steps);
    QFETCH(qint64, budget);
    QFETCH(int, kept);
    Canvas c;
    // Set before the first step, so that the limit applies to all of them.
    c.history.budgetBytes = budget;
    for (int i = 0; i < steps; ++i)
        c.draw(rectAt(i, i));
    QCOMPARE(c.history.undoStack.size(), kept);
    // A single remaining entry may exceed the budget, so the sum is checked only when more than
    // one is kept.
    QVERIFY(kept == 1 || c.history.undoBytes() <= budget);
    // What is kept undoes the newest steps, in order.
    for (int i = 0; i < kept; ++i)
        QVERIFY(c.history.undo(c.canvas, c.items));
    // Each undo takes away one item: with 3 of 10 steps kept, 7 items remain, and the dropped
    // steps can no longer be undone.
    QCOMPARE(c.items.size(), steps - kept);
    QVERIFY(!c.history.undo(c.canvas, c.items));
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
