#include "annotate/history.h"
#include "annotate/toolgeometry.h"
#include "itemdump.h"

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
        history.takeSnapshot(canvas, items);
        items.append(item);
        history.recordHistory();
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
    c.items.append(rectAt(1, 1));
    const ItemPtr held = c.items.first();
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
    for (const CanvasState &s : c.history.redoStack)
        for (const ItemPtr &i : s.items)
            QVERIFY(i.get() != c.items.at(0).get());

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
    c.history.recordHistory();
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
    QCOMPARE(c.history.pendingState.background.cacheKey(), c.canvas.cacheKey());
    c.history.recordHistory();
    QCOMPARE(c.history.undoStack.last().background.cacheKey(), c.canvas.cacheKey());
    {
        QPainter p(&c.canvas);
        p.fillRect(QRect(0, 0, 10, 10), Qt::green);
    }
    QCOMPARE(pixelAt(c.history.undoStack.last().background, 5, 5), QColor(Qt::white));
    QCOMPARE(pixelAt(c.canvas, 5, 5), QColor(Qt::green));
}

void TestHistory::deleteThenUndoBringsBoth()
{
    Canvas c;
    for (int i = 0; i < 5; ++i)
        c.draw(rectAt(i * 15, 0));
    const QStringList all = c.dump();
    c.history.takeSnapshot(c.canvas, c.items);
    removeIndices(c.items, {3, 1});
    c.history.recordHistory();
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
    c.history.clear();
    c.history.recordHistory();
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
    c.history.takeSnapshot(c.canvas, c.items);
    c.items[0] = c.items[0]->clone();
    c.items[0]->moveBy(30, 0);
    QCOMPARE(c.history.undoStack.size(), 1);
    QVERIFY(c.history.undo(c.canvas, c.items));
    QVERIFY(c.items.isEmpty());
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
