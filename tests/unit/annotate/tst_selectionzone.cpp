// Where a point lies against a selection, what each zone's cursor is and which edges it drags.
#include "annotate/selectionzone.h"

#include <QtTest>

Q_DECLARE_METATYPE(Zone)

class TestSelectionZone : public QObject
{
    Q_OBJECT
private slots:
    void hitZoneTable_data();
    void hitZoneTable();
    void hoverWithoutRotationBox();
    void zoneCursors_data();
    void zoneCursors();
    void handleEdges_data();
    void handleEdges();
};

// Selection (100,100)-(300,200): cx = 200.
static const QRect sel(QPoint(100, 100), QPoint(300, 200));

// Both corner points belong to a QRect built from them, so sel ends at x = 300 and y = 200. The
// zones are plain numbers that hitZoneTable() casts to Zone, so renumbering the enum breaks these
// rows.
void TestSelectionZone::hitZoneTable_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("zone");
    // QRect() has left and top at 0, so (0, 0) would sit right on its top-left corner; hitZone()
    // has to rule out a null rectangle first.
    QTest::newRow("null rect") << QRect() << QPoint(0, 0) << 0;
    // The rows fix the box at x 192 to 207 and y 67 to 82, 16 px each way, about 25 px above the
    // top edge. One pixel further, at x = 208 or y = 66, nothing is hit.
    QTest::newRow("rotation box centre") << sel << QPoint(200, 75) << 11;
    QTest::newRow("rotation box left edge") << sel << QPoint(192, 67) << 11;
    QTest::newRow("rotation box right edge") << sel << QPoint(207, 82) << 11;
    QTest::newRow("right of rotation box") << sel << QPoint(208, 75) << 0;
    QTest::newRow("above rotation box") << sel << QPoint(200, 66) << 0;
    QTest::newRow("top-left exact") << sel << QPoint(100, 100) << 2;
    QTest::newRow("top-left 8 px out") << sel << QPoint(92, 92) << 2;
    QTest::newRow("top-left 9 px out") << sel << QPoint(91, 91) << 0;
    QTest::newRow("top-right") << sel << QPoint(305, 95) << 4;
    QTest::newRow("bottom-right") << sel << QPoint(308, 208) << 6;
    QTest::newRow("bottom-left") << sel << QPoint(95, 205) << 8;
    QTest::newRow("top edge") << sel << QPoint(150, 104) << 3;
    // An edge band ends with its side. y = 95 is within 8 px of the top, but x = 900 is far past
    // the corner and x = 309 is 9 px past 300.
    QTest::newRow("level with the top, far right") << sel << QPoint(900, 95) << 0;
    QTest::newRow("level with the top, just past the corner") << sel << QPoint(309, 100) << 0;
    QTest::newRow("bottom edge") << sel << QPoint(150, 196) << 7;
    QTest::newRow("level with the bottom, far left") << sel << QPoint(-500, 208) << 0;
    // The bands reach 8 px inwards as well: 100 + 8 = 108 on the left, 300 - 8 = 292 on the right.
    QTest::newRow("left edge") << sel << QPoint(108, 150) << 9;
    QTest::newRow("level with the left, far below") << sel << QPoint(95, 900) << 0;
    QTest::newRow("level with the right, far above") << sel << QPoint(300, -400) << 0;
    QTest::newRow("right edge") << sel << QPoint(292, 150) << 5;
    QTest::newRow("inside") << sel << QPoint(150, 150) << 1;
    QTest::newRow("outside") << sel << QPoint(400, 400) << 0;
    // Small rectangle: corner bands overlap, the corner found first wins.
    QTest::newRow("tiny rect corners first") << QRect(10, 10, 5, 5) << QPoint(12, 12) << 2;
    // x runs from 50 to 54 here, so (53, 88) is within 8 px of both bottom corners. Expecting 8
    // means bottom-left is matched before bottom-right, although the right corner is nearer.
    QTest::newRow("tiny rect bottom-right") << QRect(50, 50, 5, 40) << QPoint(53, 88) << 8;
}

void TestSelectionZone::hitZoneTable()
{
    QFETCH(QRect, rect);
    QFETCH(QPoint, point);
    QFETCH(int, zone);
    QCOMPARE(hitZone(point, rect), Zone(zone));
}

void TestSelectionZone::hoverWithoutRotationBox()
{
    QCOMPARE(hitZone(QPoint(200, 75), sel, true), Zone::RotationBox);
    // With the box switched off its area belongs to no zone, as y = 75 is 25 px above the edge;
    // the ordinary bands stay active.
    QCOMPARE(hitZone(QPoint(200, 75), sel, false), Zone::None);
    QCOMPARE(hitZone(QPoint(200, 95), sel, false), Zone::Top);
}

void TestSelectionZone::zoneCursors_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("shape");
    const int shapes[] = {Qt::ArrowCursor,     Qt::SizeAllCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                          Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                          Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::ArrowCursor,     Qt::CrossCursor,
                          Qt::CrossCursor};
    // The zone number is the index into shapes, so the 13 entries must stay in enum order and the
    // limit must grow with them.
    for (int z = 0; z <= 12; ++z)
        QTest::newRow(qPrintable(QString::number(z))) << z << shapes[z];
}

void TestSelectionZone::zoneCursors()
{
    QFETCH(int, zone);
    QFETCH(int, shape);
    QCOMPARE(int(zoneCursor(Zone(zone))), shape);
}

// -1 stands for the left or top edge, 1 for the right or bottom one, 0 for an edge that stays put.
// A zone is a handle exactly when it moves at least one edge.
void TestSelectionZone::handleEdges_data()
{
    QTest::addColumn<Zone>("zone");
    QTest::addColumn<bool>("handle");
    QTest::addColumn<int>("xEdge");
    QTest::addColumn<int>("yEdge");
    QTest::newRow("none") << Zone::None << false << 0 << 0;
    QTest::newRow("inside") << Zone::Inside << false << 0 << 0;
    QTest::newRow("top-left") << Zone::TopLeft << true << -1 << -1;
    QTest::newRow("top") << Zone::Top << true << 0 << -1;
    QTest::newRow("top-right") << Zone::TopRight << true << 1 << -1;
    QTest::newRow("right") << Zone::Right << true << 1 << 0;
    QTest::newRow("bottom-right") << Zone::BottomRight << true << 1 << 1;
    QTest::newRow("bottom") << Zone::Bottom << true << 0 << 1;
    QTest::newRow("bottom-left") << Zone::BottomLeft << true << -1 << 1;
    QTest::newRow("left") << Zone::Left << true << -1 << 0;
    QTest::newRow("outline point") << Zone::OutlinePoint << false << 0 << 0;
    QTest::newRow("rotation box") << Zone::RotationBox << false << 0 << 0;
    QTest::newRow("polygon vertex") << Zone::PolygonVertex << false << 0 << 0;
}

void TestSelectionZone::handleEdges()
{
    QFETCH(Zone, zone);
    QFETCH(bool, handle);
    QFETCH(int, xEdge);
    QFETCH(int, yEdge);
    QCOMPARE(isHandleZone(zone), handle);
    QCOMPARE(zoneXEdge(zone), xEdge);
    QCOMPARE(zoneYEdge(zone), yEdge);
}

// No GUI application is needed, because the tests handle only points, rectangles and enum values.
QTEST_GUILESS_MAIN(TestSelectionZone)
#include "tst_selectionzone.moc"
