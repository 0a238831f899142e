// The item editor without a window: presses, drags and rubber bands on a list of items.
#include "annotate/itemeditor.h"
#include "annotate/toolgeometry.h"
#include "itemdump.h"

#include <QtTest>

namespace
{
// QRect's right and bottom are inclusive: QRect(300, 100, 100, 50) ends at (399, 149). The
// expected dumps and the presses on edges below rely on this.
ItemPtr rect(const QRect &r)
{
    auto item = make<RectItem>(Qt::red, 0);
    item->rect = r;
    return item;
}

ItemPtr polygon(const QVector<QPoint> &points)
{
    auto item = make<PolygonItem>(Qt::red, 0);
    item->points = points;
    return item;
}

// A and C overlap (C on top), B stands apart; a polygon far to the right.
ItemList scene()
{
    // The tests refer to items by their index here: A is 0, B is 1, C is 2 and the polygon is 3.
    // Later items lie on top, so changing the order changes what a press hits.
    return ItemList{rect(QRect(100, 100, 100, 50)), rect(QRect(300, 100, 100, 50)),
                    rect(QRect(120, 120, 40, 40)),
                    polygon({QPoint(600, 300), QPoint(700, 300), QPoint(650, 380)})};
}

using Indices = QList<int>;
} // namespace

// The tests drive the editor as a canvas would, with select, press, move and then release or
// cancel, and check the Step each call returns. Its flags tell the caller what to do: snapshot
// asks to keep the state before an edit, record to enter a finished edit, repaint to draw again.
// An edit therefore has its snapshot at the press and its record at the end, and a drag that
// changes nothing gets no record.
class TestItemEditor : public QObject
{
    Q_OBJECT
private slots:
    void press_data();
    void press();
    void drag_data();
    void drag();
    void rubberBand_data();
    void rubberBand();
    void cutShortDragKeepsItsResult();
    void cursorZone_data();
    void cursorZone();
    void selectAtAndRemove();
};

void TestItemEditor::press_data()
{
    QTest::addColumn<Indices>("before");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<Indices>("after");

    QTest::newRow("empty space") << Indices{} << QPoint(500, 500) << 0 << false << Indices{};
    // (130, 130) lies in both A and C; C wins because it comes later in the list.
    QTest::newRow("topmost item") << Indices{} << QPoint(130, 130) << 0 << true << Indices{2};
    QTest::newRow("plain press replaces") << Indices{0} << QPoint(350, 125) << 0 << true << Indices{1};
    QTest::newRow("ctrl press adds") << Indices{0} << QPoint(350, 125) << int(Qt::ControlModifier) << true
                                     << Indices{0, 1};
    // The point is in the gap between A, which ends at x = 199, and B, which starts at 300, yet
    // within their united bounds. Such a press takes hold of the whole selection and keeps it, so
    // several items can be dragged by the space between them.
    QTest::newRow("inside the bounds, no item")
        << Indices{0, 1} << QPoint(250, 125) << 0 << true << Indices{0, 1};
    QTest::newRow("a handle") << Indices{1} << QPoint(399, 149) << 0 << true << Indices{1};
    // The box sits above the selection: x = 149 is the middle of A, and y = 75 is 25 pixels over
    // its top edge.
    QTest::newRow("rotation box") << Indices{0} << QPoint(149, 75) << 0 << true << Indices{0};
    QTest::newRow("polygon vertex") << Indices{3} << QPoint(650, 380) << 0 << true << Indices{3};
    // A press that is not taken leaves the selection alone; dropping it or starting a rubber band
    // is up to the caller.
    QTest::newRow("off the selection") << Indices{0} << QPoint(500, 500) << 0 << false << Indices{0};
}

void TestItemEditor::press()
{
    QFETCH(Indices, before);
    QFETCH(QPoint, pos);
    QFETCH(int, mods);
    QFETCH(bool, taken);
    QFETCH(Indices, after);

    ItemList items = scene();
    // Kept as text before the editor exists, so that later changes to the items cannot reach the
    // record.
    const QStringList dumped = [&] {
        QStringList out;
        for (const ItemPtr &i : items)
            out << dumpItem(i);
        return out;
    }();
    ItemEditor editor(items);
    editor.select(before);
    const ItemEditor::Step step = editor.press(pos, Qt::KeyboardModifiers(mods));

    QCOMPARE(step.taken, taken);
    // A press that takes begins an edit: the state before it is the snapshot.
    QCOMPARE(step.snapshot, taken);
    QCOMPARE(step.repaint, taken);
    // Nothing has changed yet at the press, so there is nothing to record until the drag ends.
    QVERIFY(!step.record);
    QCOMPARE(editor.dragging(), taken);
    QCOMPARE(editor.selection(), after);
    QCOMPARE(editor.bounds(), unitedBounds(items, after));
    // Pressing may change the selection but must leave every item as it was, including those
    // grabbed by a handle or vertex.
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(dumpItem(items.at(i)), dumped.at(i));
}

void TestItemEditor::drag_data()
{
    QTest::addColumn<Indices>("before");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("record");

    // The drag goes by (20, 10), so the corner (300, 100) becomes (320, 110) and (399, 149)
    // becomes (419, 159). Nothing is selected beforehand; the press itself picks B.
    QTest::newRow("move") << Indices{} << QPoint(350, 125) << QPoint(370, 135) << 1
                          << "#ffff0000 w0 a0 rect (320,110)-(419,159)" << true;
    QTest::newRow("click") << Indices{} << QPoint(350, 125) << QPoint(350, 125) << 1
                           << "#ffff0000 w0 a0 rect (300,100)-(399,149)" << false;
    // The right edge ends at 498 rather than 499, which agrees with scaling: the width doubles
    // from 100 to 200, the edge's offset of 99 becomes 198, and 300 + 198 = 498.
    QTest::newRow("right edge out by 100 px") << Indices{1} << QPoint(399, 125) << QPoint(499, 125) << 1
                                              << "#ffff0000 w0 a0 rect (300,100)-(498,149)" << true;
    // Half the size in both directions: the far corner's offsets 99 and 49 become 49.5 and 24.5,
    // and 350 + 49.5 and 125 + 24.5 round up to (400, 150).
    QTest::newRow("top-left corner in") << Indices{1} << QPoint(300, 100) << QPoint(350, 125) << 1
                                     << "#ffff0000 w0 a0 rect (350,125)-(400,150)" << true;
    // From straight above the centre of A to straight right of it is 90 degrees clockwise. The
    // turn goes into the item's angle, and its rectangle keeps its coordinates.
    QTest::newRow("quarter turn") << Indices{0} << QPoint(149, 75) << QPoint(250, 124) << 0
                                  << "#ffff0000 w0 a90 rect (100,100)-(199,149)" << true;
    QTest::newRow("vertex") << Indices{3} << QPoint(700, 300) << QPoint(720, 310) << 3
                            << "#ffff0000 w0 a0 polygon(600,300)(720,310)(650,380)" << true;
    // Ends two pixels right of and one below the start. Even so small a change is recorded, unlike
    // the click above, whose end equals its start.
    QTest::newRow("vertex back where it was") << Indices{3} << QPoint(700, 300) << QPoint(702, 301) << 3
                                              << "#ffff0000 w0 a0 polygon(600,300)(702,301)(650,380)" << true;
}

void TestItemEditor::drag()
{
    QFETCH(Indices, before);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, index);
    QFETCH(QString, item);
    QFETCH(bool, record);

    ItemList items = scene();
    ItemEditor editor(items);
    editor.select(before);
    QVERIFY(editor.press(from, Qt::NoModifier).taken);
    // Through a point far off: only where the drag ends counts.
    QVERIFY(editor.move(QPoint(900, 20)).repaint);
    // The result must follow from the state at the press, not add up from move to move. In the
    // "click" row this move returns to the start after the detour, and release then has nothing to
    // record.
    const ItemEditor::Step moved = editor.move(to);
    QVERIFY(moved.repaint);
    // The snapshot was already asked for at the press; asking again here would split one drag into
    // several edits.
    QVERIFY(!moved.snapshot && !moved.record);
    const ItemEditor::Step released = editor.release();

    QCOMPARE(dumpItem(items.at(index)), item);
    QCOMPARE(released.record, record);
    QVERIFY(!editor.dragging());
    QCOMPARE(editor.bounds(), unitedBounds(items, editor.selection()));
    // Nothing is held any more: a second release changes nothing and asks for nothing.
    const ItemEditor::Step again = editor.release();
    QVERIFY(!again.record && !again.repaint);
}

void TestItemEditor::rubberBand_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<Indices>("selected");

    // Touching is enough: the band reaches just the corner of A and the first columns of B. C
    // starts at y = 120, below the band's bottom at 110, and stays out.
    QTest::newRow("touches two") << QPoint(90, 90) << QPoint(310, 110) << Indices{0, 1};
    QTest::newRow("drawn backwards") << QPoint(310, 110) << QPoint(90, 90) << Indices{0, 1};
    // The band lies wholly within both A and C, and both are selected: unlike a press, a band also
    // takes what is covered by another item.
    QTest::newRow("inside one item") << QPoint(125, 125) << QPoint(130, 130) << Indices{0, 2};
    QTest::newRow("empty space") << QPoint(500, 500) << QPoint(550, 550) << Indices{};
}

void TestItemEditor::rubberBand()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(Indices, selected);

    // Both endings start from a fresh scene and editor, so the selection made by release cannot
    // leak into the cancelled round.
    for (const bool cut : {false, true}) {
        ItemList items = scene();
        ItemEditor editor(items);
        editor.beginRubberBand(from);
        QVERIFY(editor.isRubberBanding());
        QVERIFY(editor.move(to).repaint);
        // The band is handed out as drawn, not normalised: drawn backwards, its right edge of 90
        // is left of its left edge of 310 and its width is negative. The selection has to cope
        // with that, as the second row shows.
        QCOMPARE(editor.band(), QRect(from, to));
        const ItemEditor::Step step = cut ? editor.cancel() : editor.release();
        QVERIFY(step.repaint);
        // Selecting is not an edit, so a band asks for neither a snapshot nor a record.
        QVERIFY(!step.snapshot && !step.record);
        QVERIFY(!editor.isRubberBanding());
        QCOMPARE(editor.band(), QRect());
        // A band cut short (a key, a menu) selects nothing.
        QCOMPARE(editor.selection(), cut ? Indices{} : selected);
        QCOMPARE(editor.bounds(), unitedBounds(items, editor.selection()));
    }
}

void TestItemEditor::cutShortDragKeepsItsResult()
{
    ItemList items = scene();
    ItemEditor editor(items);
    QVERIFY(editor.press(QPoint(350, 125), Qt::NoModifier).taken);
    editor.move(QPoint(360, 125));
    // Unlike a rubber band, a cancelled drag counts as finished: B stays 10 pixels to the right
    // and the edit is recorded, which pairs with the snapshot taken at the press.
    const ItemEditor::Step step = editor.cancel();
    QVERIFY(step.record);
    QCOMPARE(dumpItem(items.at(1)), QStringLiteral("#ffff0000 w0 a0 rect (310,100)-(409,149)"));
    QCOMPARE(editor.selection(), Indices{1});

    // A capture that starts anew forgets the held drag without a step.
    QVERIFY(editor.press(QPoint(350, 125), Qt::NoModifier).taken);
    editor.move(QPoint(380, 125));
    editor.reset();
    QVERIFY(!editor.dragging());
    QVERIFY(!editor.release().record);
}

void TestItemEditor::cursorZone_data()
{
    QTest::addColumn<Indices>("selected");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("zone");

    QTest::newRow("nothing") << Indices{} << QPoint(500, 500) << int(Zone::None);
    QTest::newRow("an item") << Indices{} << QPoint(350, 125) << int(Zone::Inside);
    // (100, 100) is the corner of A. Unselected items have no handles, so the pointer is merely
    // inside; with A selected, the next row gets TopLeft at the same point.
    QTest::newRow("handle only when selected") << Indices{} << QPoint(100, 100) << int(Zone::Inside);
    QTest::newRow("top-left handle") << Indices{0} << QPoint(100, 100) << int(Zone::TopLeft);
    QTest::newRow("right edge") << Indices{0} << QPoint(199, 125) << int(Zone::Right);
    QTest::newRow("rotation box") << Indices{0} << QPoint(149, 75) << int(Zone::RotationBox);
    // Three pixels off the vertex at (600, 300) in both directions and outside the polygon, so the
    // vertex has to catch the pointer with some tolerance.
    QTest::newRow("polygon vertex") << Indices{3} << QPoint(603, 297) << int(Zone::PolygonVertex);
    QTest::newRow("inside the bounds") << Indices{0, 1} << QPoint(250, 125) << int(Zone::Inside);
}

void TestItemEditor::cursorZone()
{
    QFETCH(Indices, selected);
    QFETCH(QPoint, pos);
    QFETCH(int, zone);

    ItemList items = scene();
    ItemEditor editor(items);
    editor.select(selected);
    QCOMPARE(editor.cursorZone(pos), Zone(zone));
}

void TestItemEditor::selectAtAndRemove()
{
    ItemList items = scene();
    ItemEditor editor(items);
    editor.select({0, 1});
    // A miss returns false and keeps the selection. A hit replaces it, but unlike press it starts
    // no drag.
    QVERIFY(!editor.selectAt(QPoint(500, 500)));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(editor.selection(), (Indices{0, 1}));
    QVERIFY(editor.selectAt(QPoint(130, 130)));
    QCOMPARE(editor.selection(), Indices{2});
    QVERIFY(!editor.dragging());

    // Two indices that are not adjacent: once item 0 is gone, C moves from 2 to 1, so a removal
    // that ignored the shift would take the wrong item. B and the polygon must be what is left.
    editor.select({0, 2});
    QVERIFY(editor.removeSelected());
    QCOMPARE(items.size(), 2);
    QCOMPARE(dumpItem(items.at(0)), QStringLiteral("#ffff0000 w0 a0 rect (300,100)-(399,149)"));
    // The selection has to be emptied along with the items, since its indices would now point at
    // others or past the end.
    QVERIFY(editor.selection().isEmpty());
    QVERIFY(editor.bounds().isNull());
    QVERIFY(!editor.removeSelected());
    QCOMPARE(items.size(), 2);
}

QTEST_MAIN(TestItemEditor)
#include "tst_itemeditor.moc"
