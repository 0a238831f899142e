/*
 * Checks the arithmetic that places and resizes a screen selection, its toolbar and the loupe
 * beside the cursor. The functions under test are called with plain values and compared with
 * numbers worked out by hand, mostly from tables, so no window is needed and the tests may run in
 * any order. A QRect built from two points includes both corners, so its right edge is left +
 * width - 1; many expected values hang on that. Where there are several screens, positions must
 * stay on one of them and not merely on the overlay.
 */
#include "capture/loupe.h"
#include "capture/selectiongeometry.h"

#include <QtTest>

class TestSelectionGeometry : public QObject
{
    Q_OBJECT
private slots:
    void handleSquares();
    void roundedPos_data();
    void roundedPos();
    void minimumSize_data();
    void minimumSize();
    void releasedClick_data();
    void releasedClick();
    void resize_data();
    void resize();
    void freePathBoundsRounding_data();
    void freePathBoundsRounding();
    void toolbarAfterSelection_data();
    void toolbarAfterSelection();
    void toolbarOnTheSelectionsOutput_data();
    void toolbarOnTheSelectionsOutput();
    void toolbarDuringDrag_data();
    void toolbarDuringDrag();
    void changeRegion();
    void thinTriangle();
    void loupePlacement_data();
    void loupePlacement();
    void loupeOnTheCursorsScreen_data();
    void loupeOnTheCursorsScreen();
    void loupeSource_data();
    void loupeSource();
    void colourCodes_data();
    void colourCodes();
    void panelText();
};

// Selection (100,100)-(300,200): cx = 200.
static const QRect sel(QPoint(100, 100), QPoint(300, 200));

// The order counts as well, since the arrays are compared entry by entry: the top row from left to
// right, then middle left and middle right, then the bottom row.
void TestSelectionGeometry::handleSquares()
{
    // sel has its centre at (200, 150); each square spans centre - 3 .. centre + 2.
    const std::array<QRect, 8> expected = {QRect(97, 97, 6, 6),   QRect(197, 97, 6, 6),  QRect(297, 97, 6, 6),
                                           QRect(97, 147, 6, 6),  QRect(297, 147, 6, 6), QRect(97, 197, 6, 6),
                                           QRect(197, 197, 6, 6), QRect(297, 197, 6, 6)};
    QCOMPARE(handleRects(sel), expected);
}

void TestSelectionGeometry::roundedPos_data()
{
    QTest::addColumn<QPointF>("in");
    QTest::addColumn<QPoint>("out");
    QTest::newRow("halves up") << QPointF(10.5, 20.5) << QPoint(11, 21);
    QTest::newRow("below half") << QPointF(10.49, 20.2) << QPoint(10, 20);
    // A half goes up even below zero: -10.5 becomes -10 and -0.5 becomes 0. Rounding away from
    // zero would give -11 and -1, and positions would jump unevenly around the origin.
    QTest::newRow("negative halves up") << QPointF(-10.5, -0.5) << QPoint(-10, 0);
    QTest::newRow("negative") << QPointF(-10.6, -1.2) << QPoint(-11, -1);
}

void TestSelectionGeometry::roundedPos()
{
    QFETCH(QPointF, in);
    QFETCH(QPoint, out);
    QCOMPARE(roundedMousePos(in), out);
}

void TestSelectionGeometry::minimumSize_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("tooSmall");
    // One pixel in both directions is enough; just a rectangle without width or height is too
    // small.
    QTest::newRow("one pixel") << QRect(100, 100, 1, 1) << false;
    QTest::newRow("one pixel wide") << QRect(100, 100, 1, 300) << false;
    QTest::newRow("ten by ten") << QRect(100, 100, 10, 10) << false;
    QTest::newRow("none") << QRect() << true;
    QTest::newRow("no width") << QRect(100, 100, 0, 50) << true;
}

void TestSelectionGeometry::minimumSize()
{
    QFETCH(QRect, rect);
    QFETCH(bool, tooSmall);
    QCOMPARE(selectionTooSmall(rect), tooSmall);
}

void TestSelectionGeometry::releasedClick_data()
{
    QTest::addColumn<QRect>("dragged");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QRect>("released");
    QTest::newRow("click") << QRect(QPoint(50, 50), QPoint(50, 50)) << false << QRect();
    // The flag decides, not the size: this rectangle is 3 x 3, but without a real move it still
    // counts as a click and selects nothing.
    QTest::newRow("within a click's slop") << QRect(QPoint(50, 50), QPoint(52, 52)) << false << QRect();
    QTest::newRow("a thin drag is kept") << QRect(QPoint(50, 50), QPoint(53, 80)) << true
                                         << QRect(QPoint(50, 50), QPoint(53, 80));
    // Top and bottom are both 50, which is a height of one pixel and not zero.
    QTest::newRow("one row dragged") << QRect(QPoint(50, 50), QPoint(90, 50)) << true
                                     << QRect(QPoint(50, 50), QPoint(90, 50));
    // Dragged up and to the left, the first point lies beyond the second. The corners are swapped
    // and both stay included.
    QTest::newRow("reverse drag normalised")
        << QRect(QPoint(300, 200), QPoint(100, 100)) << true << QRect(QPoint(100, 100), QPoint(300, 200));
}

void TestSelectionGeometry::releasedClick()
{
    QFETCH(QRect, dragged);
    QFETCH(bool, moved);
    QFETCH(QRect, released);
    QCOMPARE(releasedSelection(dragged, moved), released);
}

void TestSelectionGeometry::resize_data()
{
    // The zones run clockwise from 2 at the top-left corner to 9 at the left edge. They are passed
    // as int and cast to Zone in resize().
    QTest::addColumn<int>("zone");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QRect>("result");
    // An edge follows one coordinate; the 999 must have no effect.
    QTest::newRow("left edge in") << 9 << QPoint(150, 999) << QRect(QPoint(150, 100), QPoint(300, 200));
    // Pulled past the right edge at 300, the left edge becomes the new right one: the result spans
    // 300..400, so the rectangle never turns inside out.
    QTest::newRow("left edge past right flips")
        << 9 << QPoint(400, 0) << QRect(QPoint(300, 100), QPoint(400, 200));
    QTest::newRow("top-left") << 2 << QPoint(90, 80) << QRect(QPoint(90, 80), QPoint(300, 200));
    QTest::newRow("top edge past bottom") << 3 << QPoint(0, 250) << QRect(QPoint(100, 200), QPoint(300, 250));
    QTest::newRow("top-right") << 4 << QPoint(350, 90) << QRect(QPoint(100, 90), QPoint(350, 200));
    QTest::newRow("right") << 5 << QPoint(250, 0) << QRect(QPoint(100, 100), QPoint(250, 200));
    QTest::newRow("bottom-right") << 6 << QPoint(310, 220) << QRect(QPoint(100, 100), QPoint(310, 220));
    QTest::newRow("bottom") << 7 << QPoint(0, 120) << QRect(QPoint(100, 100), QPoint(300, 120));
    // Both directions flip at once: x 320 lies past the right edge 300 and y 50 above the top 100,
    // which gives 300..320 by 50..100.
    QTest::newRow("bottom-left past both")
        << 8 << QPoint(320, 50) << QRect(QPoint(300, 50), QPoint(320, 100));
}

void TestSelectionGeometry::resize()
{
    QFETCH(int, zone);
    QFETCH(QPoint, pos);
    QFETCH(QRect, result);
    QCOMPARE(resizedSelection(sel, Zone(zone), pos), result);
}

void TestSelectionGeometry::freePathBoundsRounding_data()
{
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<QRect>("rect");
    // Right is 10 + 30 - 1 = 39 and bottom 20 + 40 - 1 = 59.
    QTest::newRow("integers") << QRectF(10, 20, 30, 40) << QRect(QPoint(10, 20), QPoint(39, 59));
    // The far edge is rounded as a sum: 10.5 + 30 = 40.5 goes to 41, less 1 is 40.
    QTest::newRow("halves up") << QRectF(10.5, 20.5, 30, 40) << QRect(QPoint(11, 21), QPoint(40, 60));
    // 10.4 + 30.2 = 40.6 rounds to 41 before the 1 is taken off.
    QTest::newRow("round before minus one")
        << QRectF(10.4, 20.4, 30.2, 40.2) << QRect(QPoint(10, 20), QPoint(40, 60));
    // A path of a single point gives right = left - 1, an empty rectangle, which
    // selectionTooSmall() can then reject.
    QTest::newRow("one point") << QRectF(5, 5, 0, 0) << QRect(QPoint(5, 5), QPoint(4, 4));
}

void TestSelectionGeometry::freePathBoundsRounding()
{
    QFETCH(QRectF, bounds);
    QFETCH(QRect, rect);
    QCOMPARE(freePathBounds(bounds), rect);
}

// The toolbar lines up with the right edge of the selection and keeps a gap of 10. For the first
// row that is x 600 - 400 = 200 and y 400 + 10 = 410.
void TestSelectionGeometry::toolbarAfterSelection_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<QPoint>("pos");
    const QSize overlay(1000, 800);
    Q_UNUSED(overlay);
    // Toolbar 400 x 40 on a 1000 x 800 overlay.
    QTest::newRow("below") << QRect(QPoint(100, 100), QPoint(600, 400)) << QPoint(200, 410);
    // Below would end at 760 + 10 + 40 = 810, past 800, so it goes above: 300 - 10 - 40 = 250.
    QTest::newRow("above") << QRect(QPoint(100, 300), QPoint(600, 760)) << QPoint(200, 250);
    // Neither side has room: below passes 800 and above would be 20 - 50 = -30. It then sits
    // inside the selection at 780 - 50 = 730.
    QTest::newRow("inside at the bottom") << QRect(QPoint(100, 20), QPoint(600, 780)) << QPoint(200, 730);
    QTest::newRow("x at least 0") << QRect(QPoint(0, 100), QPoint(200, 300)) << QPoint(0, 310);
    // 1300 - 400 = 900 would push the toolbar off the right side; the limit is 1000 - 400 = 600.
    QTest::newRow("x kept on the overlay") << QRect(QPoint(900, 100), QPoint(1300, 300)) << QPoint(600, 310);
}

void TestSelectionGeometry::toolbarAfterSelection()
{
    QFETCH(QRect, selection);
    QFETCH(QPoint, pos);
    QCOMPARE(toolbarPosAfterSelection(selection, QSize(400, 40), QRect(0, 0, 1000, 800)), pos);
}

void TestSelectionGeometry::toolbarOnTheSelectionsOutput_data()
{
    QTest::addColumn<QRect>("selection");
    // Filled in by toolbarArea() below, so the rows test the choice of the output together with
    // the placement on it.
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("pos");
    // Outputs: 1000 x 800 at 0,0 and a shorter 800 x 600 to its right; toolbar 400 x 40.
    const QVector<QRect> outputs{QRect(0, 0, 1000, 800), QRect(1000, 0, 800, 600)};
    const QRect overlay(0, 0, 1800, 800);
    // Below would end at 580 + 50 = 630, which fits the 800 high overlay but not this 600 high
    // output, so it goes above: 500 - 50 = 450.
    const QRect low(QPoint(1100, 500), QPoint(1500, 580));
    QTest::newRow("low on the shorter output: above, not below it")
        << low << toolbarArea(low, outputs, overlay) << QPoint(1100, 450);
    // Above would be 10 - 50 = -40, so it stays inside at 590 - 50 = 540.
    const QRect tall(QPoint(1100, 10), QPoint(1500, 590));
    QTest::newRow("the shorter output's full height: inside its bottom")
        << tall << toolbarArea(tall, outputs, overlay) << QPoint(1100, 540);
    // 100 columns lie on the first output and 701 on the second, so the larger part decides.
    const QRect across(QPoint(900, 100), QPoint(1700, 300));
    QTest::newRow("mostly on the right one") << across << toolbarArea(across, outputs, overlay) << QPoint(1300, 310);
    const QRect left(QPoint(100, 100), QPoint(600, 700));
    QTest::newRow("on the first one") << left << toolbarArea(left, outputs, overlay) << QPoint(200, 710);
}

void TestSelectionGeometry::toolbarOnTheSelectionsOutput()
{
    QFETCH(QRect, selection);
    QFETCH(QRect, area);
    QFETCH(QPoint, pos);
    const QPoint at = toolbarPosAfterSelection(selection, QSize(400, 40), area);
    QCOMPARE(at, pos);
    // Checked for every row, whatever position the table names: the whole toolbar must lie on the
    // chosen output.
    QVERIFY(area.contains(QRect(at, QSize(400, 40))));
}

// Uses a gap of 5 instead of 10: below is 400 + 5 = 405, above is 300 - 5 - 40 = 255, and in the
// last row 20 - 45 = -25 is left as it is.
void TestSelectionGeometry::toolbarDuringDrag_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<QPoint>("pos");
    QTest::newRow("below") << QRect(QPoint(100, 100), QPoint(600, 400)) << QPoint(200, 405);
    QTest::newRow("above") << QRect(QPoint(100, 300), QPoint(600, 760)) << QPoint(200, 255);
    // No third fallback while dragging: above may be off the top.
    QTest::newRow("above even when negative") << QRect(QPoint(100, 20), QPoint(600, 780)) << QPoint(200, -25);
}

void TestSelectionGeometry::toolbarDuringDrag()
{
    QFETCH(QRect, selection);
    QFETCH(QPoint, pos);
    QCOMPARE(toolbarPosDuringDrag(selection, QSize(400, 40), QRect(0, 0, 1000, 800)), pos);
}

void TestSelectionGeometry::changeRegion()
{
    const QRect a(QPoint(100, 100), QPoint(300, 200));
    const QRect b(QPoint(100, 100), QPoint(320, 200));
    // Only the right edge moves, from 300 to 320, but the middle handles move too as the centre
    // goes from 200 to 210. The region must therefore include the top and bottom bands and not
    // just the strip on the right.
    const QRegion r = rectSelectionChange(a, b, 6);
    QVERIFY(r.contains(QPoint(310, 150)));  // newly inside
    QVERIFY(r.contains(QPoint(300, 150)));  // old right edge
    QVERIFY(r.contains(QPoint(200, 97)));   // top edge band, handles move with cx
    QVERIFY(!r.contains(QPoint(200, 150))); // deep inside both: unchanged
    QVERIFY(!r.contains(QPoint(500, 500)));
    // With no rectangle before, the whole new one has to be repainted, widened by the margin.
    QCOMPARE(rectSelectionChange(QRect(), a, 2).boundingRect(), a.adjusted(-2, -2, 2, 2));
}

void TestSelectionGeometry::thinTriangle()
{
    const QPoint a(0, 0), b(1000, 600), c(1010, 590);
    const QRegion r = triangleRegion(a, b, c, 3);
    // Steps along the long edge in 101 points and looks 3 pixels to the right and 3 above, as the
    // region must cover the triangle plus its margin without holes.
    for (int i = 0; i <= 100; ++i) {
        const QPointF onEdge = QPointF(a) + (QPointF(b) - QPointF(a)) * (i / 100.0);
        const QPoint p = onEdge.toPoint();
        QVERIFY2(r.contains(p) && r.contains(p + QPoint(3, 0)) && r.contains(p - QPoint(0, 3)),
                 qPrintable(QString::number(i)));
    }
    QVERIFY(r.contains(c + QPoint(3, -3)));
    // Inside the bounding box but far from the triangle, whose edge passes x 900 at y 540.
    QVERIFY(!r.contains(QPoint(900, 100)));
    // The rectangles of a QRegion do not overlap, so their sizes add up to its area. The limit is
    // 1013 * 606 / 5 = 122775, which a region that simply took the bounding box would exceed.
    qint64 area = 0;
    for (const QRect &rect : r)
        area += qint64(rect.width()) * rect.height();
    QVERIFY(area < 1013 * 606 / 5);
    // A segment: two corners alike.
    QVERIFY(triangleRegion(QPoint(10, 10), QPoint(10, 200), QPoint(10, 200), 2).contains(QPoint(12, 100)));
}

// The box is 140 x 80 and sits 15 pixels from the cursor, with a 75 pixel high text panel below
// it. Together they need 155 pixels both ways.
void TestSelectionGeometry::loupePlacement_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QRect>("box");
    const QSize overlay(1000, 800);
    Q_UNUSED(overlay);
    QTest::newRow("right and below") << QPoint(100, 100) << QRect(115, 115, 140, 80);
    // 845 + 15 + 140 = 1000 ends exactly at the edge; one pixel further, in the next row, the box
    // flips to 846 - 155 = 691.
    QTest::newRow("x + 155 == w stays right") << QPoint(845, 100) << QRect(860, 115, 140, 80);
    QTest::newRow("near the right edge jumps left") << QPoint(846, 100) << QRect(691, 115, 140, 80);
    // The flip begins when y + 130 passes 800, and here it is equal. Below, the box would start at
    // 685 and the panel end past the screen, so the box moves up to 800 - 155 = 645.
    QTest::newRow("y + 130 == h: the panel would leave the screen, moved up")
        << QPoint(100, 670) << QRect(115, 645, 140, 80);
    QTest::newRow("panel just fits below") << QPoint(100, 630) << QRect(115, 645, 140, 80);
    // 671 + 130 = 801 passes the limit, so the box goes to 671 - 130 = 541.
    QTest::newRow("near the bottom jumps above") << QPoint(100, 671) << QRect(115, 541, 140, 80);
    // Flipped above, the panel would still reach below the bottom edge: moved up onto the screen.
    QTest::newRow("bottom-right corner") << QPoint(990, 790) << QRect(835, 645, 140, 80);
    QTest::newRow("last pixel") << QPoint(999, 799) << QRect(844, 645, 140, 80);
    // Flipped, it starts at 775 - 130 = 645, the lowest place where the panel still fits.
    QTest::newRow("y + 24 == h - 1 just fits") << QPoint(100, 775) << QRect(115, 645, 140, 80);
    QTest::newRow("top-left corner") << QPoint(0, 0) << QRect(15, 15, 140, 80);
}

void TestSelectionGeometry::loupePlacement()
{
    QFETCH(QPoint, cursor);
    QFETCH(QRect, box);
    const QRect screen(0, 0, 1000, 800);
    const QRect got = loupeBox(cursor, screen);
    QCOMPARE(got, box);
    // The panel follows the box directly and has the same width: rows 80..154 counted from the top
    // of the box.
    QCOMPARE(loupePanel(got),
             QRect(QPoint(box.left(), box.top() + 80), QPoint(box.left() + 139, box.top() + 154)));
    QVERIFY(screen.contains(got | loupePanel(got)));
    // Above the cursor the panel overlaps the cursor's row.
    if (cursor.y() + 130 > 800)
        QVERIFY(loupePanel(got).top() <= cursor.y() && loupePanel(got).bottom() >= cursor.y());
}

void TestSelectionGeometry::loupeOnTheCursorsScreen_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QRect>("box");
    // Two screens side by side on the overlay: 1000 x 800 at 0,0 and 800 x 600 at 1000,0.
    const QRect left(0, 0, 1000, 800), right(1000, 0, 800, 600);
    // 900 + 155 passes the screen's edge at 1000, so the box flips to 745 although the overlay
    // goes on to the right.
    QTest::newRow("left screen near the shared edge stays on it")
        << left << QPoint(900, 100) << QRect(745, 115, 140, 80);
    QTest::newRow("right screen near the shared edge")
        << right << QPoint(1005, 100) << QRect(1020, 115, 140, 80);
    // x 1799 - 155 = 1644. y 599 - 130 = 469 would push the panel past 600, so it is held at 600 -
    // 155 = 445.
    QTest::newRow("right screen's bottom-right corner")
        << right << QPoint(1799, 599) << QRect(1644, 445, 140, 80);
    QTest::newRow("right screen's bottom, below which the left one goes on")
        << right << QPoint(1300, 590) << QRect(1315, 445, 140, 80);
}

void TestSelectionGeometry::loupeOnTheCursorsScreen()
{
    QFETCH(QRect, screen);
    QFETCH(QPoint, cursor);
    QFETCH(QRect, box);
    const QRect got = loupeBox(cursor, screen);
    QCOMPARE(got, box);
    QVERIFY(screen.contains(got | loupePanel(got)));
    // The loupe's area may reach at most 3 pixels beyond the screen on any side.
    QVERIFY(screen.contains(loupeArea(cursor, screen).adjusted(3, 3, -3, -3)));
}

void TestSelectionGeometry::loupeSource_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QRect>("source");
    // The source runs from 23 left to 22 right and from 13 above to 12 below the cursor, which
    // makes 46 x 26 pixels.
    QTest::newRow("centred") << QPoint(100, 100) << QRect(QPoint(77, 87), QPoint(122, 112));
    // Near an edge the source is cut off and not shifted: 5 - 23 = -18 becomes 0 while the right
    // side stays at 27. A shift would take the cursor's pixel away from where the loupe shows it.
    QTest::newRow("5 px from the left") << QPoint(5, 100) << QRect(QPoint(0, 87), QPoint(27, 112));
    QTest::newRow("top-left corner") << QPoint(0, 0) << QRect(QPoint(0, 0), QPoint(22, 12));
    QTest::newRow("bottom-right corner") << QPoint(999, 799) << QRect(QPoint(976, 786), QPoint(999, 799));
}

void TestSelectionGeometry::loupeSource()
{
    QFETCH(QPoint, cursor);
    QFETCH(QRect, source);
    const QRect got = loupeSourceRect(cursor, QSize(1000, 800));
    QCOMPARE(got, source);
    if (cursor == QPoint(5, 100)) QCOMPARE(got.size(), QSize(28, 26));
}

void TestSelectionGeometry::colourCodes_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("rgb");
    QTest::newRow("red") << QColor(255, 0, 0) << "#FF0000"
                         << "255,0,0";
    // 10 and 5 need a leading zero in the hex form, 0A and 05; the decimal form is not padded.
    QTest::newRow("mixed") << QColor(10, 171, 5) << "#0AAB05"
                           << "10,171,5";
    QTest::newRow("black") << QColor(0, 0, 0) << "#000000"
                           << "0,0,0";
}

void TestSelectionGeometry::colourCodes()
{
    QFETCH(QColor, color);
    QFETCH(QString, hex);
    QFETCH(QString, rgb);
    QCOMPARE(colorCode(color, false), hex);
    QCOMPARE(colorCode(color, true), rgb);
}

void TestSelectionGeometry::panelText()
{
    // The flag changes the first line alone, and the two lines of key hints stay the same. The
    // text is compared exactly, including the full-width colons and the blank before the C.
    QCOMPARE(loupeText(Qt::red, false),
             QStringLiteral("HEX：#FF0000\nShift：切换颜色格式\n C 或右键复制颜色代码"));
    QCOMPARE(loupeText(Qt::red, true),
             QStringLiteral("RGB：255,0,0\nShift：切换颜色格式\n C 或右键复制颜色代码"));
}

// Runs with a QCoreApplication and so without a display. The tested functions must keep to value
// types such as QRect, QRegion and QColor; a QPixmap or a widget would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestSelectionGeometry)
#include "tst_selectiongeometry.moc"
