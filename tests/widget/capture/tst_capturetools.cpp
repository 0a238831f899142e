// The overlay's annotation tools driven like a user: mouse through the overlay window, keys
// into the focused widget; state checked through the controller's members.
#include "annotate/itemgeometry.h"
#include "annotate/items.h"
#include "annotate/toolgeometry.h"
#include "capture/capturewidget.h"
#include "tests/support/captureaccess.h"
#include "tests/support/patternpicture.h"

#include <QApplication>
#include <QPainter>
#include <QTextEdit>
#include <QWindow>
#include <QtTest>
#include <cmath>

namespace
{

// A red outline 4 wide. Its bounding box reaches 4 px beyond the rectangle on each side, so a
// rectangle 100 wide has bounds 108 wide; several tests count on these numbers.
ItemPtr rectItem(const QRect &r)
{
    auto item = std::make_shared<RectItem>();
    item->rect = r;
    item->color = Qt::red;
    item->width = 4;
    return item;
}

// Paints r black in a copy, so that comparing two such pictures looks only at the pixels outside
// r. The common format keeps a difference in pixel format from counting as a difference.
QImage outside(const QImage &image, const QRect &r)
{
    QImage copy = image.convertToFormat(QImage::Format_RGB32);
    QPainter p(&copy);
    p.fillRect(r, Qt::black);
    return copy;
}

} // namespace

// One overlay serves all the tests; init starts a new capture on it each time, so nothing drawn by
// one test may survive into the next. Mouse events go to the native window and are routed by Qt as
// for a real user, while keys go to a widget directly. Tools are mostly set through the accessor,
// without the toolbar, and results are read from the items, the selection and the undo stacks.
class TstCaptureTools : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void ctrlClickAddsToSelection();
    void rubberBandSelectsByBounds_data();
    void rubberBandSelectsByBounds();
    void deleteKeepsOrderOfTheRest();
    void rotateTurnsSeveralItemsAsOne();
    void polygonFinishOrAbandon_data();
    void polygonFinishOrAbandon();
    void textCommittedByClickingElsewhere_data();
    void textCommittedByClickingElsewhere();
    void undoRedoAcrossPenMosaicTextAndMove();
    void mosaicStaysInsideSelection();
    void eraserRemovesEveryItemUnderThePoint();
    void clearItemsAndHistoryKeepsOneStep();
    void clearCanvasUndoRestoresItemsAndMosaic();
    void stylusStrokeIsDrawnOnce();
    void resizeAndVertexDragAreOneStepEach();
    void historyActionDuringGesture_data();
    void historyActionDuringGesture();
    void undoWithPolygonPending();
    void undoRepaintsAnAbandonedPolygon();
    void textEditorAtEachClick();
    void captureStartEndsEveryGesture_data();
    void captureStartEndsEveryGesture();
    void rightPressDuringDrag_data();
    void rightPressDuringDrag();
    void arrowClickIsADot();
    void turnedPolygonVertexFollowsCursor();

private:
    // Sent to the window, not to the widget, so Qt itself finds the child under the point, such as
    // an open text editor.
    void press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(win(), Qt::LeftButton, mods, p);
    }
    void moveTo(QPoint p) { QTest::mouseMove(win(), p); }
    void release(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseRelease(win(), Qt::LeftButton, mods, p);
    }
    void click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(win(), Qt::LeftButton, mods, p);
    }
    // Walks from one point to the other in equal parts, rounded to pixels: from (300,300) to
    // (420,330) in 8 steps the first stop is (315,304) and the last is the end itself. With 0
    // steps it is a press and a release without a move.
    void drag(QPoint from, QPoint to, int steps = 8)
    {
        press(from);
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * i / steps);
        release(to);
    }
    QWindow *win() { return w->windowHandle(); }
    // The 100 ms between press and release leave time for the 50 ms timer of closeNextPopup, which
    // therefore has to be armed before this call.
    void rightPress(QPoint p)
    {
        QTest::mousePress(win(), Qt::RightButton, Qt::NoModifier, p);
        QTest::qWait(100); // a menu it opens runs its own loop meanwhile
        QTest::mouseRelease(win(), Qt::RightButton, Qt::NoModifier, p);
    }
    // Closes the next popup menu from the event loop and counts it.
    void closeNextPopup()
    {
        // Without an open popup the timer does nothing and the count stays as it was, so
        // popupsClosed also shows that no menu appeared.
        QTimer::singleShot(50, this, [this] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                ++popupsClosed;
                popup->close();
            }
        });
    }
    int popupsClosed = 0;

    CaptureWidget *w = nullptr;
    CaptureTestAccess *a = nullptr;
    // Reaches from (200,150) to (899,599), both included. The points used in the tests are chosen
    // against these edges; only the mosaic test crosses them on purpose.
    const QRect sel{200, 150, 700, 450};
};

void TstCaptureTools::initTestCase()
{
    w = new CaptureWidget;
    a = new CaptureTestAccess(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TstCaptureTools::cleanupTestCase()
{
    // The accessor holds a pointer to the widget and so is deleted first.
    delete a;
    delete w;
}

void TstCaptureTools::init()
{
    w->startCapture();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    // Keys sent to the widget and focus in the text editor depend on the overlay being the active
    // window.
    QTRY_VERIFY(w->isActiveWindow());
    // A generated picture takes the place of the real screen, so the pixel comparisons do not
    // depend on the desktop that the tests run on.
    a->setPictures(patternPicture(w->desktopGeometry().size()));
    a->select(sel);
    // Tests start from the select tool and change it themselves where they need another.
    a->tool() = Tool::Select;
}

void TstCaptureTools::ctrlClickAddsToSelection()
{
    a->items() << rectItem(QRect(250, 200, 60, 40)) << rectItem(QRect(400, 200, 60, 40))
               << rectItem(QRect(550, 200, 60, 40));
    click(QPoint(270, 220));
    QCOMPARE(a->selectedItems(), QList<int>{0});
    click(QPoint(570, 220), Qt::ControlModifier);
    QCOMPARE(a->selectedItems(), (QList<int>{0, 2}));
    // The bounds of a selection are the united boxes of its members; the unselected rectangle
    // between them adds nothing of its own.
    QCOMPARE(a->selectionBounds(), a->items()[0]->boundingRect().united(a->items()[2]->boundingRect()));

    // Ctrl-click on a selected item keeps the selection and moves all of it.
    press(QPoint(275, 225), Qt::ControlModifier);
    QCOMPARE(a->selectedItems(), (QList<int>{0, 2}));
    QCOMPARE(a->dragZone(), Zone::Inside);
    moveTo(QPoint(295, 235));
    release(QPoint(295, 235));
    // The drag went from (275,225) to (295,235), so both selected items moved by (20,10) while
    // item 1 stayed put.
    QCOMPARE(static_cast<RectItem &>(*a->items()[0]).rect, QRect(270, 210, 60, 40));
    QCOMPARE(static_cast<RectItem &>(*a->items()[2]).rect, QRect(570, 210, 60, 40));
    QCOMPARE(static_cast<RectItem &>(*a->items()[1]).rect, QRect(400, 200, 60, 40));
    // The clicks that only selected left no undo step. The move of two items is one.
    QCOMPARE(a->history().undoStack.size(), 1);
}

void TstCaptureTools::rubberBandSelectsByBounds_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QList<int>>("expected");
    // Items: 0 at 300..359 x 300..339 (bounds grown by 4), 1 at 500.., 2 an arrow from (700,300) to
    // (800,400).
    QTest::newRow("covers first two") << QPoint(280, 280) << QPoint(600, 360) << QList<int>{0, 1};
    QTest::newRow("drawn backwards") << QPoint(600, 360) << QPoint(280, 280) << QList<int>{0, 1};
    // Item 0 begins at 300 but its bounds begin at 296, so a band that ends at 297 takes it. The
    // next row ends at 290 and takes nothing.
    QTest::newRow("touches bounds margin only") << QPoint(250, 250) << QPoint(297, 297) << QList<int>{0};
    QTest::newRow("misses everything") << QPoint(250, 250) << QPoint(290, 290) << QList<int>{};
    // Beside the diagonal arrow: no hit, yet its bounds take the 1 x 1 band.
    QTest::newRow("click beside an arrow") << QPoint(790, 310) << QPoint(790, 310) << QList<int>{2};
}

void TstCaptureTools::rubberBandSelectsByBounds()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QList<int>, expected);
    // The whole desktop is selected, so the band starts anywhere on empty canvas.
    a->select(QRect(QPoint(0, 0), w->desktopGeometry().size()));
    auto arrow = std::make_shared<ArrowItem>();
    arrow->start = QPoint(700, 300);
    arrow->end = QPoint(800, 400);
    arrow->width = 4;
    arrow->color = Qt::red;
    a->items() << rectItem(QRect(300, 300, 60, 40)) << rectItem(QRect(500, 300, 60, 40)) << arrow;
    // Makes sure that the last row tests what it claims: the point misses the arrow itself, so the
    // press starts a band and does not pick the item directly.
    QVERIFY(!arrow->contains(QPoint(790, 310)));

    // Equal points give no moves at all, which is a plain click.
    drag(from, to, from == to ? 0 : 6);
    QCOMPARE(a->selectedItems(), expected);
    // The expected bounds are built from the expected indexes; with nothing selected they must be
    // a null rectangle.
    QCOMPARE(
        a->selectionBounds(), expected.isEmpty() ? QRect() : [&] {
            QRect r;
            for (int i : expected)
                r = r.united(a->items()[i]->boundingRect());
            return r;
        }());
}

void TstCaptureTools::deleteKeepsOrderOfTheRest()
{
    for (int i = 0; i < 5; ++i)
        a->items() << rectItem(QRect(250 + 100 * i, 300, 50, 50));
    const ItemList before = a->items();
    // The squares start at x = 250, 350, 450, 550 and 650, so x = 375 hits item 1 and x = 575 hits
    // item 3.
    click(QPoint(375, 325));
    click(QPoint(575, 325), Qt::ControlModifier);
    QCOMPARE(a->selectedItems(), (QList<int>{1, 3}));
    QTest::keyClick(w, Qt::Key_Delete);
    // The lists hold shared pointers, so this compares identity: the remaining items are the very
    // same objects, in their old order.
    QCOMPARE(a->items(), (ItemList{before[0], before[2], before[4]}));
    QVERIFY(a->selectedItems().isEmpty());
    QVERIFY(a->selectionBounds().isNull());

    w->undo();
    QCOMPARE(a->items().size(), 5);
    QVERIFY(a->selectedItems().isEmpty());
    // Undo puts the removed items back at their old places in the list: index 3 is again the
    // square at x = 550. The selection does not come back with them.
    QCOMPARE(static_cast<RectItem &>(*a->items()[3]).rect, QRect(550, 300, 50, 50));
}

void TstCaptureTools::rotateTurnsSeveralItemsAsOne()
{
    a->items() << rectItem(QRect(300, 350, 200, 20)) << rectItem(QRect(600, 300, 40, 100));
    click(QPoint(400, 360));
    click(QPoint(620, 390), Qt::ControlModifier);
    // The two boxes unite to 296..643 by 296..403, which puts the centre at (469,349).
    const QRect bounds = a->selectionBounds();
    const int cx = (bounds.left() + bounds.right()) / 2;
    const int cy = (bounds.top() + bounds.bottom()) / 2;
    // The rotation handle sits 25 px above the bounds, in the middle: here at (469,271).
    const QPoint handle(cx, bounds.top() - 25);
    const QPoint end(cx + 200, cy);
    drag(handle, end, 10);

    // The turn is the angle from the centre to the end point minus the angle to the handle: 0
    // minus -90 gives 90 degrees. As y grows downwards, a positive angle is clockwise.
    const double expected =
        (std::atan2(double(end.y() - cy), double(end.x() - cx)) - std::atan2(double(handle.y() - cy), 0.0)) *
        57.29577951308232;
    QVERIFY(std::abs(expected - 90.0) < 1e-9);
    QRect united;
    for (const ItemPtr &item : a->items()) {
        QCOMPARE(item->angle, expected);
        united = united.united(item->boundingRect());
    }
    // Each rectangle keeps its size and turns with the group: its centre goes round the
    // selection's centre, a quarter turn clockwise.
    const QPoint group(cx, cy);
    const QList<QRect> before{QRect(300, 350, 200, 20), QRect(600, 300, 40, 100)};
    for (int i = 0; i < 2; ++i) {
        // The stored rectangle is not turned itself: the angle is kept beside it, and only its
        // place changes.
        const QRect now = static_cast<RectItem &>(*a->items()[i]).rect;
        QCOMPARE(now.size(), before[i].size());
        // Each item's centre is taken from its box grown by 4 and turned round the group's centre.
        // Whole pixels are rounded on the way, so one pixel of difference is allowed in each
        // direction.
        const QPoint want = rotatePoint(integerCentre(grownBy(before[i], 4)), group, 90.0);
        const QPoint got = integerCentre(now);
        QVERIFY2(qAbs(got.x() - want.x()) <= 1 && qAbs(got.y() - want.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2 not %3,%4").arg(got.x()).arg(got.y()).arg(want.x()).arg(want.y())));
    }
    QCOMPARE(a->selectionBounds(), united);
    QCOMPARE(a->history().undoStack.size(), 1);
}

void TstCaptureTools::polygonFinishOrAbandon_data()
{
    QTest::addColumn<QString>("finish");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("vertices"); // 0: no polygon
    // The finishing press adds a vertex of its own: three clicks and a right press make four, two
    // clicks and a double click make three.
    QTest::newRow("right press") << "right" << 3 << 4;
    QTest::newRow("double click") << "double" << 2 << 3;
    // One click and a right press are still too few for a polygon, so nothing may be added.
    QTest::newRow("one vertex, right press") << "right" << 1 << 0;
    QTest::newRow("one vertex, double click") << "double" << 0 << 0;
}

void TstCaptureTools::polygonFinishOrAbandon()
{
    QFETCH(QString, finish);
    QFETCH(int, clicks);
    QFETCH(int, vertices);
    a->tool() = Tool::Polygon;
    const QPoint corners[] = {{300, 300}, {500, 280}, {560, 450}, {320, 480}};
    for (int i = 0; i < clicks; ++i)
        click(corners[i]);
    if (finish == "right") {
        moveTo(QPoint(250, 420));
        QTest::mousePress(win(), Qt::RightButton, Qt::NoModifier, QPoint(250, 420));
        QTest::mouseRelease(win(), Qt::RightButton, Qt::NoModifier, QPoint(250, 420));
    } else {
        QTest::mouseDClick(win(), Qt::LeftButton, Qt::NoModifier, corners[clicks]);
    }
    QVERIFY(!a->drawing());
    QCOMPARE(a->polygonVertices(), 0);
    // Finished or abandoned, the polygon tool hands over to the select tool; a test that wants
    // another polygon has to set the tool again.
    QCOMPARE(a->tool(), Tool::Select);
    QVERIFY(w->isVisible()); // finishing a polygon is not the overlay's double click
    // An abandoned polygon leaves no trace: neither an item nor an undo step that would seem to do
    // nothing.
    if (vertices == 0) {
        QVERIFY(a->items().isEmpty());
        QVERIFY(a->history().undoStack.isEmpty());
        return;
    }
    QCOMPARE(a->items().size(), 1);
    auto *polygon = dynamic_cast<PolygonItem *>(a->items()[0].get());
    QVERIFY(polygon);
    QCOMPARE(polygon->points.size(), vertices);
    QCOMPARE(polygon->points.first(), corners[0]);
    QCOMPARE(a->history().undoStack.size(), 1);
    // An undo step stores the state before the change, so the step for the first polygon holds an
    // empty item list.
    QVERIFY(a->history().undoStack.first().items.isEmpty());

    // The next polygon starts from scratch.
    a->tool() = Tool::Polygon;
    click(QPoint(600, 500));
    // Vertices left over from the finished polygon would make this count larger than 1.
    QCOMPARE(a->polygonVertices(), 1);
}

void TstCaptureTools::textCommittedByClickingElsewhere_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("word") << "Hello 1";
    QTest::newRow("two lines") << "ab\ncd";
    QTest::newRow("blanks only") << "   ";
}

void TstCaptureTools::textCommittedByClickingElsewhere()
{
    QFETCH(QString, typed);
    a->tool() = Tool::Text;
    click(QPoint(300, 300));
    QTextEdit *editor = a->editor();
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->pos(), QPoint(300, 300));
    QTRY_VERIFY(editor->hasFocus());
    // The text size follows the pen width: a width of 4 gives 18 points.
    QCOMPARE(editor->font().pointSize(), a->penWidth() + 14);
    // Copied while the editor is open, because its metrics are needed after the commit to work out
    // the text's position.
    const QFont font = editor->font();
    for (const QString &line : typed.split('\n')) {
        // Return must put a line break into the text and not end the editing; the second row types
        // one between its two lines.
        if (line != typed.split('\n').first()) QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, line);
    }
    QCOMPARE(editor->toPlainText(), typed);
    if (!typed.trimmed().isEmpty()) QVERIFY(editor->width() > 100 || editor->height() > 40);

    // Set directly, so that the click below is what commits the text, not the choice of a tool.
    a->tool() = Tool::Select;
    click(QPoint(700, 500));
    QVERIFY(editor->isHidden());
    QVERIFY(editor->toPlainText().isEmpty());
    // Text made of blanks alone is dropped: no item and no undo step.
    if (typed.trimmed().isEmpty()) {
        QVERIFY(a->items().isEmpty());
        QVERIFY(a->history().undoStack.isEmpty());
        return;
    }
    QCOMPARE(a->items().size(), 1);
    auto *text = dynamic_cast<TextItem *>(a->items()[0].get());
    QVERIFY(text);
    QCOMPARE(text->text, typed);
    QCOMPARE(text->color, w->color());
    // The position is the baseline, not the upper corner: the click plus 5 px each way, then down
    // by the font's ascent. With an ascent of 20 a click at (300,300) gives (305,325).
    QCOMPARE(text->position, QPoint(305, 300 + QFontMetrics(font).ascent() + 5));
    QCOMPARE(a->history().undoStack.size(), 1);
}

void TstCaptureTools::undoRedoAcrossPenMosaicTextAndMove()
{
    const QImage clean = a->canvas().toImage();
    a->tool() = Tool::Pen;
    drag(QPoint(300, 300), QPoint(420, 330));
    QCOMPARE(a->items().size(), 1);
    const QRect penBounds = a->items()[0]->boundingRect();

    a->tool() = Tool::Mosaic;
    drag(QPoint(500, 250), QPoint(650, 260));
    // A mosaic changes the canvas pixels instead of adding an item, so its undo and redo can only
    // be seen by comparing pictures.
    const QImage mosaicked = a->canvas().toImage();
    QVERIFY(mosaicked != clean);

    a->tool() = Tool::Text;
    click(QPoint(300, 450));
    QTRY_VERIFY(a->editor()->hasFocus());
    QTest::keyClicks(a->editor(), "abc");

    // Selecting the stroke commits the text; the click alone records nothing.
    a->tool() = Tool::Select;
    // Half way along the pen stroke from (300,300) to (420,330), so the click hits the line
    // itself.
    click(QPoint(360, 315));
    QCOMPARE(a->items().size(), 2);
    QCOMPARE(a->selectedItems(), QList<int>{0});
    // Stroke, mosaic and text make three steps. A step for the selecting click would show up here
    // as a fourth.
    QCOMPARE(a->history().undoStack.size(), 3);
    drag(QPoint(360, 315), QPoint(390, 335));
    QCOMPARE(a->items()[0]->boundingRect(), penBounds.translated(30, 20));
    QCOMPARE(a->history().undoStack.size(), 4);

    w->undo(); // the move
    QCOMPARE(a->items().size(), 2);
    QCOMPARE(a->items()[0]->boundingRect(), penBounds);
    QVERIFY(a->selectedItems().isEmpty());
    w->undo(); // the text
    QCOMPARE(a->items().size(), 1);
    // Undoing the text must not touch the mosaic that was painted before it.
    QCOMPARE(a->canvas().toImage(), mosaicked);
    w->undo(); // the mosaic
    QCOMPARE(a->canvas().toImage(), clean);
    QCOMPARE(a->items().size(), 1);
    w->undo(); // the stroke
    QVERIFY(a->items().isEmpty());
    w->undo(); // nothing left
    QVERIFY(a->items().isEmpty());
    // The undo with nothing left added nothing: exactly the four real steps can be redone.
    QCOMPARE(a->history().redoStack.size(), 4);

    for (int i = 0; i < 4; ++i)
        w->redo();
    QCOMPARE(a->items().size(), 2);
    QCOMPARE(a->items()[0]->boundingRect(), penBounds.translated(30, 20));
    QVERIFY(dynamic_cast<TextItem *>(a->items()[1].get()));
    QCOMPARE(a->canvas().toImage(), mosaicked);
    w->redo();
    // In the same way the fifth redo found nothing and left the undo stack at four.
    QCOMPARE(a->history().undoStack.size(), 4);
}

void TstCaptureTools::mosaicStaysInsideSelection()
{
    const QImage before = a->canvas().toImage();
    a->tool() = Tool::Mosaic;
    // Across the right edge and out over the top edge.
    drag(QPoint(850, 300), QPoint(960, 300), 12);
    drag(QPoint(400, 170), QPoint(420, 100), 12);
    const QImage after = a->canvas().toImage();
    // Blacking out the selection in both pictures leaves the surroundings, which must be the same
    // pixel for pixel.
    QCOMPARE(outside(after, sel), outside(before, sel));
    QVERIFY(after.copy(sel) != before.copy(sel));
    // The block at the last point inside is one flat colour of the block's own centre.
    QCOMPARE(after.pixel(sel.right(), 300), after.pixel(sel.right() - 5, 300 - 5));
}

void TstCaptureTools::eraserRemovesEveryItemUnderThePoint()
{
    a->items() << rectItem(QRect(300, 300, 100, 100)) << rectItem(QRect(350, 350, 100, 100))
               << rectItem(QRect(600, 300, 50, 50));
    const ItemPtr kept = a->items()[2];
    a->tool() = Tool::Eraser;
    // Both points lie inside the first two rectangles but well away from their outlines, so the
    // inside of an unfilled rectangle counts as a hit too.
    drag(QPoint(370, 370), QPoint(375, 375), 2);
    QCOMPARE(a->items(), ItemList{kept});
    // Two items removed in one stroke of the eraser are one step, and a single undo brings both
    // back.
    QCOMPARE(a->history().undoStack.size(), 1);
    w->undo();
    QCOMPARE(a->items().size(), 3);
}

void TstCaptureTools::clearItemsAndHistoryKeepsOneStep()
{
    a->tool() = Tool::Rect;
    drag(QPoint(300, 300), QPoint(400, 380));
    a->tool() = Tool::Ellipse;
    drag(QPoint(500, 300), QPoint(600, 380));
    QCOMPARE(a->history().undoStack.size(), 2);
    a->clearItemsAndHistory();
    QVERIFY(a->items().isEmpty());
    // The steps for the two shapes are dropped and one remains, which holds the state just before
    // the clear.
    QCOMPARE(a->history().undoStack.size(), 1);
    QVERIFY(a->history().redoStack.isEmpty());
    w->undo();
    QCOMPARE(a->items().size(), 2);
    QVERIFY(dynamic_cast<RectItem *>(a->items()[0].get()));
    QVERIFY(dynamic_cast<CircleItem *>(a->items()[1].get()));
    w->undo();
    // A second undo has nothing to go back to, so both shapes stay.
    QCOMPARE(a->items().size(), 2);
    QVERIFY(a->history().undoStack.isEmpty());
}

void TstCaptureTools::clearCanvasUndoRestoresItemsAndMosaic()
{
    a->tool() = Tool::Arrow;
    drag(QPoint(300, 300), QPoint(450, 400));
    a->tool() = Tool::Mosaic;
    drag(QPoint(500, 300), QPoint(600, 320));
    const QImage mosaicked = a->canvas().toImage();
    // Makes sure that the mosaic did change the canvas; otherwise the comparisons after the clear
    // would prove nothing.
    QVERIFY(mosaicked != a->screen().toImage());

    a->clearCanvas();
    QVERIFY(a->items().isEmpty());
    // Besides removing the items, the clear resets the canvas to the untouched screen picture. One
    // undo has to bring back both the arrow and the mosaic.
    QCOMPARE(a->canvas().toImage(), a->screen().toImage());
    w->undo();
    QCOMPARE(a->items().size(), 1);
    auto *arrow = dynamic_cast<ArrowItem *>(a->items()[0].get());
    QVERIFY(arrow);
    QCOMPARE(arrow->start, QPoint(300, 300));
    QCOMPARE(arrow->end, QPoint(450, 400));
    QCOMPARE(a->canvas().toImage(), mosaicked);
}

void TstCaptureTools::stylusStrokeIsDrawnOnce()
{
    a->tool() = Tool::Pen;
    // Builds a pen event and hands it to the overlay directly. It has to be accepted, as Qt may
    // otherwise make up mouse events for the same stroke.
    const auto tablet = [this](QEvent::Type type, QPointF pos, double pressure, Qt::KeyboardModifiers mods) {
        QTabletEvent event(type, pos, w->mapToGlobal(pos.toPoint()), QTabletEvent::Stylus, QTabletEvent::Pen,
                           pressure, 0, 0, 0, 0, 0, mods, 1, Qt::LeftButton,
                           type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(w, &event);
        QVERIFY(event.isAccepted());
    };
    tablet(QEvent::TabletPress, QPointF(300, 300), 0.1, Qt::NoModifier);
    tablet(QEvent::TabletMove, QPointF(320, 305), 1.0, Qt::NoModifier);
    tablet(QEvent::TabletRelease, QPointF(320, 305), 0.0, Qt::AltModifier);
    // The mouse events the system may add for the same stroke draw nothing.
    press(QPoint(320, 305));
    moveTo(QPoint(340, 320));
    release(QPoint(340, 320), Qt::AltModifier);
    QCOMPARE(a->items().size(), 1);
    auto *pen = dynamic_cast<PenItem *>(a->items()[0].get());
    QVERIFY(pen);
    // Both releases carry Alt, which asks for a dashed line, yet the stroke stays solid.
    QVERIFY(!pen->dashed);
    // One point from the press and one from the move; the release at the same place adds none.
    QCOMPARE(pen->points.size(), 2);
    QCOMPARE(pen->points[0].width, 1.0); // max(W x 0.1, 1)
    // Half the width for the current pressure and half the width of the point before. With a pen
    // width of 4 and full pressure that is 0.5 x 4 + 0.5 x 1 = 2.5, so the line swells gradually.
    QCOMPARE(pen->points[1].width, 0.5 * a->penWidth() + 0.5 * 1.0);
    QCOMPARE(a->history().undoStack.size(), 1);

    // The mouse release cleared the guard: the next mouse stroke draws again.
    drag(QPoint(400, 400), QPoint(450, 420));
    QCOMPARE(a->items().size(), 2);
}

void TstCaptureTools::resizeAndVertexDragAreOneStepEach()
{
    auto polygon = std::make_shared<PolygonItem>();
    polygon->points = {QPoint(600, 300), QPoint(700, 320), QPoint(650, 400)};
    polygon->width = 4;
    polygon->color = Qt::red;
    a->items() << rectItem(QRect(300, 300, 100, 60)) << polygon;

    // The left edge dragged 150 px right of a 108 px wide selection stops at a sliver.
    click(QPoint(350, 330));
    const QRect bounds = a->selectionBounds();
    // The bounds run from 296 to 403, so the edge is pulled to 446, past the opposite side. The
    // rectangle must shrink to a few pixels at the right and not turn inside out.
    drag(QPoint(bounds.left(), 330), QPoint(bounds.left() + 150, 330));
    const QRect sliver = static_cast<RectItem &>(*a->items()[0]).rect;
    QVERIFY2(sliver.left() >= bounds.right() - 2 && sliver.width() <= 3,
             qPrintable(QString::number(sliver.left())));
    QCOMPARE(sliver.top(), 300);
    QCOMPARE(a->history().undoStack.size(), 1);

    click(QPoint(650, 340));
    QCOMPARE(a->selectedItems(), QList<int>{1});
    // Grabbed 2 px away from the vertex at (700,320). The vertex still lands exactly on the
    // release point, without keeping that distance.
    drag(QPoint(702, 318), QPoint(760, 300));
    QCOMPARE(static_cast<PolygonItem &>(*a->items()[1]).points,
             (QVector<QPoint>{QPoint(600, 300), QPoint(760, 300), QPoint(650, 400)}));
    QCOMPARE(polygon->points[1], QPoint(700, 320)); // the drag worked on a copy
    QCOMPARE(a->history().undoStack.size(), 2);
    w->undo();
    QCOMPARE(static_cast<PolygonItem &>(*a->items()[1]).points[1], QPoint(700, 320));
    // The undo took back the vertex drag alone; the resize before it is a step of its own and
    // remains.
    QCOMPARE(static_cast<RectItem &>(*a->items()[0]).rect, sliver);
}

void TstCaptureTools::historyActionDuringGesture_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("after");     // items when the gesture's button is finally released
    QTest::addColumn<int>("afterUndo"); // items after one more undo
    // A (300,300)-(400,360) and B (500,300)-(600,360) are drawn first, as two steps.
    QTest::newRow("move A, undo") << "move"
                                  << "undo" << 2 << 1;
    QTest::newRow("move A, redo") << "move"
                                  << "redo" << 2 << 2;
    QTest::newRow("move A, Delete") << "move"
                                    << "delete" << 1 << 2;
    QTest::newRow("move A, Alt+D") << "move"
                                   << "clear" << 0 << 2;
    QTest::newRow("draw C, undo") << "draw"
                                  << "undo" << 2 << 1;
    // C is finished as a third item, and that new step leaves nothing to redo; one more undo takes
    // C away again.
    QTest::newRow("draw C, redo") << "draw"
                                  << "redo" << 3 << 2;
    // Nothing is selected while drawing, so Delete removes nothing and the finished C stays.
    QTest::newRow("draw C, Delete") << "draw"
                                    << "delete" << 3 << 2;
    QTest::newRow("draw C, Alt+D") << "draw"
                                   << "clear" << 0 << 3;
    // The polygon is a third item with a step of its own. The undo takes back the vertex drag
    // only, and the next one the polygon.
    QTest::newRow("drag a vertex, undo") << "vertex"
                                         << "undo" << 3 << 2;
    QTest::newRow("drag a vertex, redo") << "vertex"
                                         << "redo" << 3 << 3;
    QTest::newRow("drag a vertex, Delete") << "vertex"
                                           << "delete" << 2 << 3;
    QTest::newRow("drag a vertex, Alt+D") << "vertex"
                                          << "clear" << 0 << 3;
    QTest::newRow("mosaic, undo") << "mosaic"
                                  << "undo" << 2 << 1;
}

void TstCaptureTools::historyActionDuringGesture()
{
    QFETCH(QString, gesture);
    QFETCH(QString, action);
    QFETCH(int, after);
    QFETCH(int, afterUndo);
    const QImage clean = a->canvas().toImage();
    a->tool() = Tool::Rect;
    drag(QPoint(300, 300), QPoint(400, 360));
    drag(QPoint(500, 300), QPoint(600, 360));
    QPoint from(350, 330), mid(380, 350), to(420, 380);
    if (gesture == "move") {
        a->tool() = Tool::Select;
        click(from);
        QCOMPARE(a->selectedItems(), QList<int>{0});
    } else if (gesture == "draw") {
        // The rectangle tool is still active, so this drag draws a third rectangle, C.
        from = QPoint(300, 420), mid = QPoint(400, 480), to = QPoint(450, 500);
    } else if (gesture == "vertex") {
        a->tool() = Tool::Polygon;
        click(QPoint(300, 420));
        click(QPoint(400, 420));
        // The right press adds (350,500) as the third vertex and closes the shape. The select tool
        // is active after that, so the click below selects the polygon.
        rightPress(QPoint(350, 500));
        QCOMPARE(a->items().size(), 3);
        click(QPoint(350, 440));
        QCOMPARE(a->selectedItems(), QList<int>{2});
        // The drag starts exactly on the second vertex.
        from = QPoint(400, 420), mid = QPoint(430, 430), to = QPoint(460, 440);
    } else if (gesture == "mosaic") {
        a->tool() = Tool::Mosaic;
        from = QPoint(650, 420), mid = QPoint(700, 430), to = QPoint(750, 440);
    }
    // Cloned, so that a change made to the items by the gesture cannot alter what is compared at
    // the end.
    const ItemList before = cloneItems(a->items());

    press(from);
    // Two moves, so that the gesture is really under way when the key arrives.
    moveTo((from + mid) / 2);
    moveTo(mid);
    if (action == "undo")
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    else if (action == "redo")
        QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
    else if (action == "delete")
        QTest::keyClick(w, Qt::Key_Delete);
    else
        a->clearItemsAndHistory();
    // The button is still down after the action. This move and the release belong to a gesture
    // that has ended and must change nothing.
    moveTo(to);
    release(to);

    QCOMPARE(a->items().size(), after);
    // Nothing from the drag touched the capture's selection.
    QCOMPARE(a->selection(), sel);
    QCOMPARE(w->renderSelection().size(), sel.size());
    QVERIFY(!a->drawing());
    QCOMPARE(a->dragZone(), Zone::None);

    // The whole history plays back and forth without losing or bringing back a step.
    const int undoSteps = a->history().undoStack.size();
    const int redoSteps = a->history().redoStack.size();
    w->undo();
    QCOMPARE(a->items().size(), afterUndo);
    w->redo();
    QCOMPARE(a->items().size(), after);
    while (a->history().canUndo())
        w->undo();
    // Alt+D keeps one step: back to what was there before the clear.
    if (action != "clear") {
        QVERIFY(a->items().isEmpty());
        // Back at the very start the canvas must be clean as well, which catches a mosaic left
        // behind by the interrupted stroke.
        QCOMPARE(a->canvas().toImage(), clean);
    }
    while (a->history().canRedo())
        w->redo();
    // With everything redone, all steps lie on the undo stack. Fewer would mean a lost step, more
    // a doubled one.
    QCOMPARE(a->history().undoStack.size(), undoSteps + redoSteps);
    if (gesture == "move" && action == "redo") {
        // The item moved by mid - from, (30,20), and not by the full way to the release point.
        QCOMPARE(static_cast<RectItem &>(*a->items()[0]).rect,
                 static_cast<RectItem &>(*before[0]).rect.translated(mid - from));
    }
}

void TstCaptureTools::undoWithPolygonPending()
{
    a->tool() = Tool::Rect;
    drag(QPoint(300, 300), QPoint(400, 360));
    a->tool() = Tool::Polygon;
    click(QPoint(500, 300));
    click(QPoint(600, 300));
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    // One key press does both: it undoes the rectangle and gives up the two polygon vertices.
    QVERIFY(a->items().isEmpty());
    // The polygon was given up with the undo: this right press is an ordinary one.
    closeNextPopup();
    popupsClosed = 0;
    // With the polygon still pending this press would close it at a third vertex and add an item.
    rightPress(QPoint(550, 400));
    QVERIFY(a->items().isEmpty());
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(a->items().isEmpty(), "the undone rectangle came back");
    QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
    // Redo brings back the rectangle alone, and nothing remains to be redone after it.
    QCOMPARE(a->items().size(), 1);
    QVERIFY(dynamic_cast<RectItem *>(a->items()[0].get()));
    QVERIFY(!a->history().canRedo());
}

// With nothing to undo, the undo still gives the unfinished polygon up: its lines must go from
// the screen too, not stay until something else repaints there.
void TstCaptureTools::undoRepaintsAnAbandonedPolygon()
{
    // Gathers every area the overlay is asked to paint. The filter returns false, so the painting
    // itself still takes place.
    struct Painted : QObject {
        QRegion region;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } painted;
    a->tool() = Tool::Polygon;
    const QList<QPoint> corners{{300, 250}, {600, 260}, {620, 480}};
    for (const QPoint &c : corners)
        click(c);
    // The case depends on this: an undo that changed items might repaint the overlay anyway.
    QVERIFY(!a->history().canUndo());
    // Lets the repaints caused by drawing the polygon run before the filter is installed, so that
    // only those after the undo are counted.
    QCoreApplication::processEvents();
    w->installEventFilter(&painted);
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(a->polygonPoints().isEmpty());
    // The repaint is posted: under load it may take more than one pass of the event loop.
    const auto allRepainted = [&] {
        for (const QPoint &c : corners)
            if (!painted.region.contains(c)) return false;
        return true;
    };
    QTRY_VERIFY2(allRepainted(), "a corner of the given-up polygon was left on the screen");
    w->removeEventFilter(&painted);
}

void TstCaptureTools::textEditorAtEachClick()
{
    a->tool() = Tool::Text;
    click(QPoint(300, 300));
    QTRY_VERIFY(a->editor()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "first");
    // This one click has two effects: it commits "first" at the old place and opens the editor,
    // now empty, at the new one.
    click(QPoint(500, 400));
    // Whatever the first editor's focus loss queued has run by now.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(a->items().size(), 1);
    QVERIFY(a->editor()->isVisible());
    QCOMPARE(a->editor()->pos(), QPoint(500, 400));
    QVERIFY(a->editor()->toPlainText().isEmpty());
    // If a delayed reaction to the first editor's focus loss closed or left the second one, the
    // keys below would miss it.
    QTRY_VERIFY(a->editor()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "second");
    QVERIFY(w->isVisible());
    QCOMPARE(a->editor()->toPlainText(), QStringLiteral("second"));
    a->tool() = Tool::Select;
    click(QPoint(800, 550));
    QCOMPARE(a->items().size(), 2);
    QCOMPARE(static_cast<TextItem &>(*a->items()[0]).text, QStringLiteral("first"));
    QCOMPARE(static_cast<TextItem &>(*a->items()[1]).text, QStringLiteral("second"));
    // Each text is a step of its own.
    QCOMPARE(a->history().undoStack.size(), 2);
}

void TstCaptureTools::captureStartEndsEveryGesture_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("start");
    // Six gestures and three ways to start make 18 rows. "move selection" needs no preparation:
    // the press then falls on empty canvas inside the selection while the select tool is active.
    for (const char *g : {"pen", "rect", "move selection", "move item", "polygon", "text"})
        for (const char *s : {"full screen", "Esc, full screen", "region"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(g, s))) << QString(g) << QString(s);
}

void TstCaptureTools::captureStartEndsEveryGesture()
{
    QFETCH(QString, gesture);
    QFETCH(QString, start);
    const QPoint from(400, 300), mid(450, 330), to(480, 360);
    if (gesture == "pen") a->tool() = Tool::Pen;
    if (gesture == "rect") a->tool() = Tool::Rect;
    if (gesture == "move item") a->items() << rectItem(QRect(380, 280, 60, 60));
    if (gesture == "polygon") {
        a->tool() = Tool::Polygon;
        click(QPoint(300, 200));
        a->tool() = Tool::Polygon;
    }
    if (gesture == "text") {
        a->tool() = Tool::Text;
        click(QPoint(300, 200));
        QTest::keyClicks(a->editor(), "old");
        // The editor is left open with its text while another tool is chosen, so the new start has
        // to deal with uncommitted text as well as with the press.
        a->tool() = Tool::Pen;
    }
    press(from);
    moveTo(mid);
    // Esc hides the overlay while the button is still down, so the release never comes before the
    // next capture.
    if (start.startsWith("Esc")) {
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    }
    if (start.endsWith("region"))
        w->startCapture();
    else
        w->startFullScreenCapture();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The old press goes on and ends in the new capture.
    moveTo(to);
    // This release belongs to a press from the capture before. It must not draw, move or select
    // anything in the new one.
    release(to);
    QVERIFY(!a->drawing());
    QCOMPARE(a->polygonVertices(), 0);
    QVERIFY(a->items().isEmpty());
    QVERIFY(a->editor()->isHidden());
    const QRect whole(QPoint(0, 0), w->desktopGeometry().size());
    if (start.endsWith("region")) {
        QCOMPARE(w->currentPhase(), CaptureWidget::Selecting);
        QVERIFY(a->selection().isNull());
        drag(QPoint(100, 100), QPoint(300, 250));
        // Built from two corners that are both included, so the selection is 201 x 151.
        QCOMPARE(a->selection(), QRect(QPoint(100, 100), QPoint(300, 250)));
        return;
    }
    QCOMPARE(a->selection(), whole);
    // A new stroke is drawn, alone, where it was drawn.
    drag(QPoint(600, 500), QPoint(700, 520));
    QCOMPARE(a->selection(), whole);
    QCOMPARE(a->items().size(), 1);
    // No tool is chosen after the start, yet the stroke is a pen stroke: a full screen capture
    // begins with the pen, whatever tool was active before.
    QVERIFY(dynamic_cast<PenItem *>(a->items()[0].get()));
    // Allows 10 px round the new stroke. A stroke still joined to the old press near (400,300)
    // would reach far outside.
    QVERIFY(QRect(QPoint(590, 490), QPoint(710, 530)).contains(a->items()[0]->boundingRect()));
    QCOMPARE(w->renderSelection().size(), whole.size());
}

void TstCaptureTools::rightPressDuringDrag_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("items"); // after the drag's release; -1: the first selection
    QTest::newRow("rect") << "rect" << 1;
    QTest::newRow("arrow") << "arrow" << 1;
    QTest::newRow("pen") << "pen" << 1;
    QTest::newRow("move item") << "move item" << 1;
    QTest::newRow("first selection") << "selection" << -1;
}

void TstCaptureTools::rightPressDuringDrag()
{
    QFETCH(QString, gesture);
    QFETCH(int, items);
    const QPoint from(400, 300), mid(500, 380), to(520, 400);
    if (gesture == "rect") a->tool() = Tool::Rect;
    if (gesture == "arrow") a->tool() = Tool::Arrow;
    if (gesture == "pen") a->tool() = Tool::Pen;
    if (gesture == "move item") a->items() << rectItem(QRect(380, 280, 60, 60));
    // Starts over without a selection, so the drag below draws the first one instead of working
    // inside an existing one.
    if (gesture == "selection") {
        w->startCapture();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    popupsClosed = 0;
    press(from);
    moveTo(mid);
    // Armed before the press, because a menu opened by it would hold the event loop until
    // something closes it.
    closeNextPopup();
    rightPress(mid);
    moveTo(to);
    release(to);
    if (items < 0) {
        // Cut short: no menu, no selection left behind, the loupe goes on.
        QCOMPARE(popupsClosed, 0);
        QCOMPARE(w->currentPhase(), CaptureWidget::Selecting);
        QVERIFY(a->selection().isNull());
        QVERIFY(!w->toolbarWidget()->isVisible());
        drag(QPoint(100, 100), QPoint(300, 250));
        QCOMPARE(a->selection(), QRect(QPoint(100, 100), QPoint(300, 250)));
        return;
    }
    QVERIFY(!a->drawing());
    // What was shown at the right press is a real item, one undo step, and nothing moved after.
    QCOMPARE(a->items().size(), items);
    if (gesture == "move item") {
        // The item moved by (100,80), the way to the right press. Had the drag gone on to its
        // release it would stand at (500,380).
        QCOMPARE(static_cast<RectItem &>(*a->items()[0]).rect, QRect(480, 360, 60, 60));
        return;
    }
    const QRect shown = a->items()[0]->boundingRect();
    // (523,403) lies just past the release point, within the margin of a shape drawn that far,
    // while (498,378) beside the right press must be covered.
    QVERIFY2(!shown.contains(to + QPoint(3, 3)), "the drag went on after the right press");
    QVERIFY(shown.contains(mid - QPoint(2, 2)));
    QCOMPARE(a->history().undoStack.size(), 1);
    const QImage copy = w->renderSelection().toImage();
    w->undo();
    QVERIFY(a->items().isEmpty());
    // A change in the picture after the undo proves that the item had really been drawn into the
    // rendered selection.
    QVERIFY(copy != w->renderSelection().toImage());
}

void TstCaptureTools::arrowClickIsADot()
{
    a->tool() = Tool::Arrow;
    // Without a move the arrow starts and ends at the same point. It still becomes an item and has
    // to be visible, otherwise the user would have an undo step for nothing.
    click(QPoint(400, 350));
    QCOMPARE(a->items().size(), 1);
    const QImage copy = w->renderSelection().toImage();
    // The rendered picture starts at the selection's corner (200,150), so the clicked point is
    // found at (200,200). The limits leave room for smoothed edges.
    const QColor dot = copy.pixelColor(QPoint(400, 350) - sel.topLeft());
    QVERIFY2(dot.red() > 200 && dot.green() < 60 && dot.blue() < 60, qPrintable(dot.name()));
    w->undo();
    QVERIFY(a->items().isEmpty());
}

void TstCaptureTools::turnedPolygonVertexFollowsCursor()
{
    auto polygon = std::make_shared<PolygonItem>();
    polygon->points = {QPoint(500, 300), QPoint(650, 330), QPoint(560, 420)};
    polygon->width = 4;
    polygon->color = Qt::red;
    polygon->angle = 60;
    a->items() << polygon;
    // The stored points are not turned; shownVertices gives the places where the user sees the
    // corners after the turn by 60 degrees, and the mouse works with those.
    const QVector<QPoint> before = shownVertices(*polygon);
    click(polygon->rotationCentre());
    QCOMPARE(a->selectedItems(), QList<int>{0});
    const QPoint target = before.at(1) + QPoint(60, 45);
    // Moving one vertex of a turned polygon also shifts the centre it turns about. Without an
    // adjustment of the stored points the other corners would drift on the screen.
    drag(before.at(1), target, 10);
    const QVector<QPoint> after = shownVertices(static_cast<PolygonItem &>(*a->items()[0]));
    // Turning and rounding may cost the dragged corner one pixel; the two others are compared
    // exactly and may not move at all.
    QVERIFY(std::abs(after.at(1).x() - target.x()) <= 1 && std::abs(after.at(1).y() - target.y()) <= 1);
    QCOMPARE(after.at(0), before.at(0));
    QCOMPARE(after.at(2), before.at(2));
    QCOMPARE(a->history().undoStack.size(), 1);
}

QTEST_MAIN(TstCaptureTools)
#include "tst_capturetools.moc"
