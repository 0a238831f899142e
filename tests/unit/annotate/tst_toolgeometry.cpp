/*
 * Checks the geometry behind the annotation tools: resizing, rotating, square and axis
 * constraints, brush stamps, mosaic and eraser, polygon vertices and item selection. Most table
 * tests compare returned values with numbers worked out by hand, while the mosaic and eraser tests
 * change a pixmap and read its pixels back. Item tests share rectItem(), and its pen width matters
 * because it widens the bounds that selection works on. Many expected values depend on QRect's
 * inclusive right and bottom, one less than left + width and top + height.
 */
#include "annotate/items.h"
#include "annotate/toolgeometry.h"
#include "tests/support/patternpicture.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QtTest>

static QColor pixelAt(const QPixmap &pm, int x, int y)
{
    return pm.toImage().pixelColor(x, y);
}

// The pen width of 2 adds 2 px to the bounds on every side: a rectangle from (100, 0) to (109, 9)
// has bounds from (98, -2) to (111, 11).
static ItemPtr rectItem(QRect r)
{
    auto i = std::make_shared<RectItem>();
    i->color = Qt::red;
    i->width = 2;
    i->rect = r;
    return i;
}

class TestToolGeometry : public QObject
{
    Q_OBJECT
private slots:
    void stampsAlongThePath_data();
    void stampsAlongThePath();
    void resize_data();
    void resize();
    void resizedItemSliver();
    void shiftSquare_data();
    void shiftSquare();
    void constrain_data();
    void constrain();
    void mosaicBlockGeometry_data();
    void mosaicBlockGeometry();
    void mosaicPaintsBlock();
    void eraserRestoresScreen();
    void eraserRemovesEveryItemUnderPoint();
    void rotation();
    void polygonVertices();
    void turnedVertexDrag_data();
    void turnedVertexDrag();
    void selectionHelpers();
};

void TestToolGeometry::resize_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    QTest::addColumn<QPointF>("origin");
    const QRect b(0, 0, 100, 50); // A = 100, C = 50
    // The factor is the new size over the old one: (100 - 10) / 100 and (50 - 5) / 50 both give
    // 0.9. The origin is the corner opposite the handle, taken at left + width = 100 and not at
    // right() = 99.
    QTest::newRow("2 top-left") << 2 << b << QPoint(10, 5) << 0.9 << 0.9 << QPointF(100, 50);
    // An edge handle ignores movement along itself: dx = 10 has no effect, while dy = -25 gives
    // (50 + 25) / 50 = 1.5.
    QTest::newRow("3 top") << 3 << b << QPoint(10, -25) << 1.0 << 1.5 << QPointF(0, 50);
    QTest::newRow("4 top-right") << 4 << b << QPoint(50, 5) << 1.5 << 0.9 << QPointF(0, 50);
    QTest::newRow("5 right") << 5 << b << QPoint(-20, 30) << 0.8 << 1.0 << QPointF(0, 0);
    QTest::newRow("6 bottom-right") << 6 << b << QPoint(100, 50) << 2.0 << 2.0 << QPointF(0, 0);
    QTest::newRow("7 bottom") << 7 << b << QPoint(40, -10) << 1.0 << 0.8 << QPointF(0, 0);
    QTest::newRow("8 bottom-left") << 8 << b << QPoint(-100, 25) << 2.0 << 1.5 << QPointF(100, 0);
    QTest::newRow("9 left") << 9 << b << QPoint(20, 0) << 0.8 << 1.0 << QPointF(100, 0);
    // (100 - 150) / 100 would be -0.5. Factors stop at 0.01, so an item never flips over or
    // shrinks to nothing.
    QTest::newRow("9 past the other edge") << 9 << b << QPoint(150, 0) << 0.01 << 1.0 << QPointF(100, 0);
    QTest::newRow("6 collapsed floor") << 6 << b << QPoint(-100, -60) << 0.01 << 0.01 << QPointF(0, 0);
    QTest::newRow("offset bounds") << 2 << QRect(10, 20, 40, 40) << QPoint(-40, 20) << 2.0 << 0.5
                                   << QPointF(50, 60);
    // These corners give a width of 10 to 9, which is 0. Such an axis keeps the factor 1.0, as
    // there is no size to divide by.
    QTest::newRow("zero width") << 5 << QRect(QPoint(10, 10), QPoint(9, 30)) << QPoint(7, 0) << 1.0 << 1.0
                                << QPointF(10, 10);
    // Only the empty axis is left alone: the height is 0, but the width of 20 still scales by (20
    // - 5) / 20 = 0.75.
    QTest::newRow("zero height") << 2 << QRect(QPoint(10, 10), QPoint(29, 9)) << QPoint(5, 7) << 0.75 << 1.0
                                 << QPointF(30, 10);
    QTest::newRow("move zone unscaled") << 1 << b << QPoint(5, 5) << 1.0 << 1.0 << QPointF(0, 0);
}

void TestToolGeometry::resize()
{
    QFETCH(int, zone);
    QFETCH(QRect, bounds);
    QFETCH(QPoint, delta);
    QFETCH(double, sx);
    QFETCH(double, sy);
    QFETCH(QPointF, origin);
    const ResizeSpec r = resizeFactors(Zone(zone), bounds, delta.x(), delta.y());
    QCOMPARE(r.sx, sx);
    QCOMPARE(r.sy, sy);
    QCOMPARE(r.origin, origin);
}

void TestToolGeometry::resizedItemSliver()
{
    // Left edge of a 100 px wide rectangle dragged 150 px right: a sliver at its right edge.
    auto item = rectItem(QRect(0, 0, 100, 40));
    // Without a pen width the bounds equal the rectangle, so the factors are worked out on exactly
    // 100 px.
    item->width = 0;
    const ResizeSpec r = resizeFactors(Zone::Left, item->boundingRect(), 150, 0);
    ItemPtr copy = item->clone();
    // With sx = 0.01 about x = 100, the left edge 0 goes to 100 - 1 = 99, and the right edge 99
    // goes to 99.99, which rounds to 100. Scaling the clone must leave the original as it was,
    // which the last check confirms.
    copy->scale(r.sx, r.sy, r.origin);
    const QRect got = std::static_pointer_cast<RectItem>(copy)->rect;
    QCOMPARE(got, QRect(QPoint(99, 0), QPoint(100, 39)));
    QCOMPARE(item->boundingRect(), QRect(0, 0, 100, 40));
}

void TestToolGeometry::shiftSquare_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("current");
    QTest::addColumn<QRect>("square");
    // The side is the longer of the two distances and the direction of each axis is kept: 60 left
    // and 30 down become 60 and 60, so the corner lands on (40, 160).
    QTest::newRow("up-left wider") << QPoint(100, 100) << QPoint(40, 130)
                                   << QRect(QPoint(40, 100), QPoint(100, 160));
    QTest::newRow("down-right taller")
        << QPoint(100, 100) << QPoint(110, 130) << QRect(QPoint(100, 100), QPoint(130, 130));
    QTest::newRow("up-left") << QPoint(100, 100) << QPoint(90, 70) << QRect(QPoint(70, 70), QPoint(100, 100));
    QTest::newRow("click") << QPoint(100, 100) << QPoint(100, 100)
                           << QRect(QPoint(100, 100), QPoint(100, 100));
}

void TestToolGeometry::shiftSquare()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, current);
    QFETCH(QRect, square);
    const QPoint corner = shiftSquareCorner(press, current);
    // The corner may lie on any side of the press point, so the two are sorted before they make a
    // QRect.
    const QRect r(QPoint(qMin(press.x(), corner.x()), qMin(press.y(), corner.y())),
                  QPoint(qMax(press.x(), corner.x()), qMax(press.y(), corner.y())));
    QCOMPARE(r, square);
}

void TestToolGeometry::constrain_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("mostly right") << QPoint(80, 60) << QPoint(80, 50);
    QTest::newRow("mostly down") << QPoint(55, 90) << QPoint(50, 90);
    // A tie of 20 against 20 goes to the vertical, so horizontal needs strictly more movement
    // across than down.
    QTest::newRow("diagonal is vertical") << QPoint(70, 70) << QPoint(50, 70);
    QTest::newRow("left") << QPoint(0, 45) << QPoint(0, 50);
}

void TestToolGeometry::constrain()
{
    QFETCH(QPoint, pos);
    QFETCH(QPoint, expected);
    QCOMPARE(constrainAxis(QPoint(50, 50), pos), expected);
}

void TestToolGeometry::mosaicBlockGeometry_data()
{
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<QRect>("block");
    QTest::addColumn<QRect>("eraser");
    const QRect big(0, 0, 500, 500);
    // The mosaic block has a side of 2W + 3 and is centred on the point: 11 px, from 45 to 55. The
    // eraser's side is 4W + 10 = 26 px; being even, it reaches 13 px before the point but only 12
    // after it, from 37 to 62.
    QTest::newRow("W4") << QPoint(50, 50) << 4 << big << QRect(45, 45, 11, 11) << QRect(37, 37, 26, 26);
    QTest::newRow("W2") << QPoint(50, 50) << 2 << big << QRect(47, 47, 7, 7) << QRect(41, 41, 18, 18);
    QTest::newRow("clipped") << QPoint(48, 48) << 4 << QRect(0, 0, 50, 50)
                             << QRect(QPoint(43, 43), QPoint(49, 49))
                             << QRect(QPoint(35, 35), QPoint(49, 49));
    QTest::newRow("outside") << QPoint(100, 100) << 4 << QRect(0, 0, 50, 50) << QRect() << QRect();
}

void TestToolGeometry::mosaicBlockGeometry()
{
    QFETCH(QPoint, p);
    QFETCH(int, penWidth);
    QFETCH(QRect, clip);
    QFETCH(QRect, block);
    QFETCH(QRect, eraser);
    const QRect m = mosaicBlock(p, penWidth, clip);
    const QRect e = eraserSquare(p, penWidth, clip);
    // Empty rectangles can differ in their coordinates, so for a miss only the emptiness is
    // compared.
    QCOMPARE(m.isEmpty(), block.isEmpty());
    QCOMPARE(e.isEmpty(), eraser.isEmpty());
    if (!block.isEmpty()) QCOMPARE(m, block);
    if (!eraser.isEmpty()) QCOMPARE(e, eraser);
}

void TestToolGeometry::mosaicPaintsBlock()
{
    // Each pixel of the picture holds its own x and y as red and green, so a copied colour tells
    // where it was taken from.
    QPixmap canvas = patternPicture(QSize(100, 100));
    const QRect clip(0, 0, 60, 60);
    applyMosaic(canvas, QPoint(58, 30), 4, clip);
    // Block 53..63 clipped to 53..59; its centre (56, 30) gives the colour.
    const QImage img = canvas.toImage();
    const QRgb expected = qRgb(56, 30, 128);
    for (int y = 25; y <= 35; ++y)
        for (int x = 53; x <= 59; ++x)
            QCOMPARE(img.pixel(x, y), expected);
    // Neighbours just outside must be untouched: x = 60 is the first column past the clip, x = 52
    // lies left of the block and y = 24 above it.
    QCOMPARE(img.pixel(60, 30), qRgb(60, 30, 128));
    QCOMPARE(img.pixel(52, 30), qRgb(52, 30, 128));
    QCOMPARE(img.pixel(56, 24), qRgb(56, 24, 128));
    // Wholly outside the selection: nothing changes.
    const QImage before = canvas.toImage();
    applyMosaic(canvas, QPoint(90, 90), 4, clip);
    QCOMPARE(canvas.toImage(), before);
}

void TestToolGeometry::eraserRestoresScreen()
{
    const QPixmap screen = patternPicture(QSize(100, 100));
    QPixmap canvas(100, 100);
    canvas.fill(Qt::black);
    applyEraser(canvas, screen, QPoint(20, 20), 2, QRect(0, 0, 25, 100));
    // Square of 18 px from (11, 11), clipped after x = 24.
    const QImage img = canvas.toImage();
    QCOMPARE(img.pixel(11, 11), qRgb(11, 11, 128));
    QCOMPARE(img.pixel(24, 28), qRgb(24, 28, 128));
    QCOMPARE(img.pixel(10, 20), qRgb(0, 0, 0));
    QCOMPARE(img.pixel(25, 20), qRgb(0, 0, 0));
    QCOMPARE(img.pixel(20, 29), qRgb(0, 0, 0));
    // The square around (60, 60) starts at x = 51, beyond the clip's last column 29, so the canvas
    // stays black.
    applyEraser(canvas, screen, QPoint(60, 60), 2, QRect(0, 0, 30, 100));
    QCOMPARE(pixelAt(canvas, 60, 60), QColor(Qt::black));
}

void TestToolGeometry::eraserRemovesEveryItemUnderPoint()
{
    ItemList items{rectItem(QRect(0, 0, 50, 50)), rectItem(QRect(100, 100, 10, 10)),
                   rectItem(QRect(20, 20, 50, 50))};
    // Taken before the removal, so that the pointer check can prove the survivor is the same
    // object and not merely an equal one.
    const ItemPtr kept = items.at(1);
    QVERIFY(!removeItemsAt(items, QPoint(300, 300)));
    QCOMPARE(items.size(), 3);
    QVERIFY(removeItemsAt(items, QPoint(30, 30)));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().get(), kept.get());
}

void TestToolGeometry::rotation()
{
    // y grows downwards, so a positive angle turns clockwise on screen: a point to the right of
    // the centre moves below it.
    QCOMPARE(rotatePoint(QPoint(10, 0), QPoint(0, 0), 90), QPoint(0, 10));
    QCOMPARE(rotatePoint(QPoint(60, 50), QPoint(50, 50), -90), QPoint(50, 40));
    // 10 * cos 45 is 7.07, rounded to 7.
    QCOMPARE(rotatePoint(QPoint(10, 0), QPoint(0, 0), 45), QPoint(7, 7));
    const QRect bounds(QPoint(0, 0), QPoint(100, 100)); // centre (50, 50)
    const double start = dragAngle(QPoint(100, 50), bounds);
    QCOMPARE(start, 0.0);
    // The result is the turn since the start of the drag. From the right of the centre to below it
    // is 90, to above it -90.
    QVERIFY(qFuzzyCompare(rotationDegrees(start, QPoint(50, 100), bounds), 90.0));
    QVERIFY(qFuzzyCompare(rotationDegrees(start, QPoint(50, 0), bounds), -90.0));
}

void TestToolGeometry::polygonVertices()
{
    PolygonItem poly;
    poly.points = {{0, 0}, {100, 0}, {100, 20}};
    // (96, 6) is 4 and 6 px away from the vertex (100, 0) and grabs it; at 7 and 6 px the result
    // is -1.
    QCOMPARE(polygonVertexAt(poly, QPoint(96, 6)), 1);
    QCOMPARE(polygonVertexAt(poly, QPoint(93, 6)), -1);
    // Centre (50, 10); turned 90 degrees the vertex (100, 0) shows at (60, 60).
    poly.angle = 90;
    QCOMPARE(shownVertices(poly).at(1), QPoint(60, 60));
    QCOMPARE(polygonVertexAt(poly, QPoint(64, 55)), 1);
    QCOMPARE(polygonVertexAt(poly, QPoint(96, 6)), -1);
    // The mouse works on the turned shape but the points are stored unturned, so a drag position
    // is turned back first: (60, 60) becomes (100, 0).
    QCOMPARE(vertexDragPoint(poly, QPoint(60, 60)), QPoint(100, 0));
    poly.angle = 0;
    QCOMPARE(vertexDragPoint(poly, QPoint(3, 4)), QPoint(3, 4));
}

void TestToolGeometry::turnedVertexDrag_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("vertex");
    QTest::addColumn<QPoint>("by"); // how far the shown vertex is dragged
    QTest::newRow("unturned") << 0.0 << 1 << QPoint(40, 25);
    QTest::newRow("90, outwards") << 90.0 << 1 << QPoint(50, 30);
    QTest::newRow("30, inwards") << 30.0 << 0 << QPoint(-20, 15);
    QTest::newRow("200, far") << 200.0 << 2 << QPoint(-120, 90);
    QTest::newRow("45, twice") << 45.0 << -1 << QPoint(70, -40);
}

void TestToolGeometry::turnedVertexDrag()
{
    QFETCH(double, angle);
    QFETCH(int, vertex);
    QFETCH(QPoint, by);
    PolygonItem original;
    original.points = {{300, 300}, {420, 320}, {360, 410}};
    original.angle = angle;
    // -1: two drags in a row, the second starting from the result of the first.
    const bool twice = vertex < 0;
    if (twice) {
        PolygonItem first;
        // The first argument receives the result and the second is the polygon as it was before
        // the drag. Running a second drag on that result checks that a centre pinned by the first
        // one is carried on.
        dragPolygonVertex(first, original, 0, shownVertices(original).at(0) + QPoint(-30, 10));
        original = first;
        vertex = 1;
    }
    // Read after the optional first drag, since the second one has to start from what is shown by
    // then.
    const QVector<QPoint> before = shownVertices(original);
    const QPoint target = before.at(vertex) + by;
    PolygonItem dragged;
    dragPolygonVertex(dragged, original, vertex, target);
    const QVector<QPoint> after = shownVertices(dragged);
    for (int i = 0; i < before.size(); ++i) {
        if (i == vertex) {
            // Rounding through the unturned geometry may cost one pixel.
            QVERIFY2(std::abs(after.at(i).x() - target.x()) <= 1 &&
                         std::abs(after.at(i).y() - target.y()) <= 1,
                     qPrintable(QStringLiteral("%1,%2").arg(after.at(i).x()).arg(after.at(i).y())));
        } else {
            // Moving one vertex changes the bounds and with them their centre. If the polygon then
            // turned about the new centre, the other vertices would jump, so they must match
            // exactly.
            QCOMPARE(after.at(i), before.at(i));
        }
    }
    // The item moves as a whole with its pinned centre.
    PolygonItem moved = dragged;
    // moveBy() has to shift the pinned centre along with the points; otherwise a turned polygon
    // would swing about the old centre instead of sliding by (15, -7).
    moved.moveBy(15, -7);
    const QVector<QPoint> shifted = shownVertices(moved);
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(shifted.at(i), after.at(i) + QPoint(15, -7));
}

void TestToolGeometry::selectionHelpers()
{
    ItemList items;
    for (int i = 0; i < 5; ++i)
        items.append(rectItem(QRect(i * 100, 0, 10, 10)));
    QCOMPARE(unitedBounds(items, {}), QRect());
    // Indices 9 and -1 match no item and are passed over, so only item 1 counts.
    QCOMPARE(unitedBounds(items, {1, 9, -1}), QRect(QPoint(98, -2), QPoint(111, 11)));
    QCOMPARE(unitedBounds(items, {3, 0}), QRect(QPoint(-2, -2), QPoint(311, 11)));
    // A 1 x 1 rubber band inside an item's bounds selects it.
    QCOMPARE(itemsIntersecting(items, QRect(205, 5, 1, 1)), QList<int>{2});
    // Item 2 starts at x = 198 with its pen margin, so a band ending at x = 249 reaches it but not
    // item 3.
    QCOMPARE(itemsIntersecting(items, QRect(0, 0, 250, 5)), (QList<int>{0, 1, 2}));
    const ItemPtr i0 = items[0], i2 = items[2], i4 = items[4];
    // Indices refer to the list as it was before the call. If removing 1 shifted the rest, 3 would
    // hit the former item 4. The repeated 3 counts once and 17 is ignored.
    removeIndices(items, {1, 3, 3, 17});
    QCOMPARE(items.size(), 3);
    QVERIFY(items[0] == i0 && items[1] == i2 && items[2] == i4);
}

void TestToolGeometry::stampsAlongThePath_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QVector<QPoint>>("stamps");
    // The starting point is never part of the result, so a mouse that has not moved adds no stamp.
    QTest::newRow("same point") << QPoint(5, 5) << QPoint(5, 5) << 5 << QVector<QPoint>{};
    QTest::newRow("within one spacing") << QPoint(0, 0) << QPoint(3, 1) << 5 << QVector<QPoint>{{3, 1}};
    QTest::newRow("30 px at 5") << QPoint(300, 200) << QPoint(330, 200) << 5
                                << QVector<QPoint>{{305, 200}, {310, 200}, {315, 200}, {320, 200}, {325, 200}, {330, 200}};
    // The path of (-12, -9) is cut into three equal steps of (-4, -3), 4 px each on the longer
    // axis, and ends exactly on the target.
    QTest::newRow("diagonal backwards") << QPoint(20, 20) << QPoint(8, 11) << 4
                                        << QVector<QPoint>{{16, 17}, {12, 14}, {8, 11}};
    // Treating 0 as 1 keeps the step count finite.
    QTest::newRow("spacing 0 counts as 1") << QPoint(0, 0) << QPoint(0, 2) << 0 << QVector<QPoint>{{0, 1}, {0, 2}};
}

void TestToolGeometry::stampsAlongThePath()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, spacing);
    QFETCH(QVector<QPoint>, stamps);
    QCOMPARE(stampsAlong(from, to, spacing), stamps);
}

// QPixmap needs a running GUI application, so the guiless main would not do here.
QTEST_MAIN(TestToolGeometry)
#include "tst_toolgeometry.moc"
