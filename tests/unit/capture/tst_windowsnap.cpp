/*
 * Checks how a stack of window rectangles becomes the targets a click can select. Some cases build
 * a WindowSnap straight from targets and ask which index lies under a point; others send native
 * windows and screens through WindowSnap::fromNative and compare the converted list. The list runs
 * front to back, so the first target whose frame holds the point wins, and a converted list with
 * windows in it ends with the whole desktop. The two data functions fill tables that the tests of
 * the same name read row by row.
 */
#include "capture/windowsnap.h"

#include <QtTest>

class TestWindowSnap : public QObject
{
    Q_OBJECT
private slots:
    void hitTest_data();
    void hitTest();
    void fromNative_data();
    void fromNative();
    void noWindowsNoTargets();
    void sizeText();
};

Q_DECLARE_METATYPE(QVector<SnapTarget>)
Q_DECLARE_METATYPE(QVector<ScreenScale>)

namespace
{
// Derives the frame from the client area, so one rectangle is enough to work out a case: client
// (100, 100, 300, 200) gives frame (96, 80, 308, 224), covering x 96 to 403 and y 80 to 303.
SnapTarget framed(QRect client, int border = 4, int title = 20)
{
    return {client.adjusted(-border, -title, border, border), client};
}
} // namespace

void TestWindowSnap::hitTest_data()
{
    QTest::addColumn<QVector<SnapTarget>>("targets");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("index");

    const SnapTarget desktop{QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 800)};
    const SnapTarget top = framed(QRect(100, 100, 300, 200));
    const SnapTarget below = framed(QRect(300, 200, 400, 300));
    const SnapTarget dialog = framed(QRect(150, 150, 50, 40)); // nested inside top
    // The index column counts in this order: dialog 0, top 1, below 2, desktop 3. The dialog must
    // precede top, whose frame encloses it, and the desktop must be last because it contains every
    // other frame.
    const QVector<SnapTarget> stack{dialog, top, below, desktop};

    QTest::newRow("topmost of two overlapping") << stack << QPoint(350, 250) << 1;
    QTest::newRow("only the lower one") << stack << QPoint(600, 450) << 2;
    QTest::newRow("nested window first") << stack << QPoint(160, 160) << 0;
    // The dialog's frame starts at y = 130 and its client at 150, so y = 131 hits only if the
    // frame is tested rather than the client area.
    QTest::newRow("nested window's title bar") << stack << QPoint(160, 131) << 0;
    QTest::newRow("frame edge counts") << stack << QPoint(96, 80) << 1;
    QTest::newRow("just outside the frame") << stack << QPoint(95, 80) << 3;
    QTest::newRow("bare desktop") << stack << QPoint(900, 50) << 3;
    // A rectangle 1000 wide from x = 0 ends at 999, so x = 1000 already misses the desktop.
    QTest::newRow("off the desktop") << stack << QPoint(1000, 50) << -1;
    QTest::newRow("negative point") << stack << QPoint(-1, -1) << -1;
    QTest::newRow("no targets") << QVector<SnapTarget>() << QPoint(10, 10) << -1;
}

void TestWindowSnap::hitTest()
{
    QFETCH(QVector<SnapTarget>, targets);
    QFETCH(QPoint, point);
    QFETCH(int, index);
    QCOMPARE(WindowSnap(targets).indexAt(point), index);
}

void TestWindowSnap::fromNative_data()
{
    QTest::addColumn<QVector<SnapTarget>>("windows");
    QTest::addColumn<QVector<ScreenScale>>("screens");
    QTest::addColumn<QVector<SnapTarget>>("expected"); // without the desktop, which comes last

    const QVector<ScreenScale> one{{QRect(0, 0, 640, 480), 1.0}};
    QTest::newRow("plain") << QVector<SnapTarget>{framed(QRect(10, 30, 100, 50))} << one
                           << QVector<SnapTarget>{framed(QRect(10, 30, 100, 50))};
    // Frame and client are clipped separately. The frame spans x -50 to 149 and y 400 to 599,
    // leaving 150 × 80 on the screen; the client spans x -46 to 145 from y = 420, leaving 146 ×
    // 60.
    QTest::newRow("partly off-screen is clipped")
        << QVector<SnapTarget>{{QRect(-50, 400, 200, 200), QRect(-46, 420, 192, 176)}} << one
        << QVector<SnapTarget>{{QRect(0, 400, 150, 80), QRect(0, 420, 146, 60)}};
    QTest::newRow("wholly off-screen is dropped")
        << QVector<SnapTarget>{{QRect(700, 10, 50, 50), QRect(700, 10, 50, 50)},
                               framed(QRect(10, 30, 100, 50))}
        << one << QVector<SnapTarget>{framed(QRect(10, 30, 100, 50))};

    // Two screens, the second to the left at negative x: overlay coordinates start there.
    const QVector<ScreenScale> two{{QRect(0, 0, 640, 480), 1.0}, {QRect(-800, 0, 800, 600), 1.0}};
    // The union starts at x = -800, so -700 becomes 100 and -100 becomes 700. The second window
    // crosses the border between the screens and must stay one target.
    QTest::newRow("second screen on the left")
        << QVector<SnapTarget>{{QRect(-700, 100, 200, 100), QRect(-696, 120, 192, 76)},
                               {QRect(-100, 50, 300, 100), QRect(-100, 50, 300, 100)}}
        << two
        << QVector<SnapTarget>{{QRect(100, 100, 200, 100), QRect(104, 120, 192, 76)},
                               {QRect(700, 50, 300, 100), QRect(700, 50, 300, 100)}};

    // A 200 % screen: native pixels halve from its top-left.
    const QVector<ScreenScale> scaled{{QRect(0, 0, 640, 480), 2.0}};
    QTest::newRow("200 %") << QVector<SnapTarget>{{QRect(200, 100, 400, 300), QRect(208, 140, 384, 252)}}
                           << scaled
                           << QVector<SnapTarget>{{QRect(100, 50, 200, 150), QRect(104, 70, 192, 126)}};
    // Edges are halved, not sizes: left 201 gives 100.5 and rounds down to 100, right 201 + 399 =
    // 600 gives 300, hence width 200. Halving the width alone would give 199.5.
    QTest::newRow("200 % odd edges round outward")
        << QVector<SnapTarget>{{QRect(201, 101, 399, 299), QRect(201, 101, 399, 299)}} << scaled
        << QVector<SnapTarget>{{QRect(100, 50, 200, 150), QRect(100, 50, 200, 150)}};
    // A 100 % screen left of a 200 % one (native 1280 wide from x = 640).
    const QVector<ScreenScale> mixed{{QRect(0, 0, 640, 480), 1.0}, {QRect(640, 0, 640, 400), 2.0}};
    // Only the distance from the screen's own corner is scaled: 840 - 640 = 200 native pixels
    // become 100, added to 640 gives 740.
    QTest::newRow("on the scaled second screen")
        << QVector<SnapTarget>{{QRect(840, 100, 400, 200), QRect(840, 100, 400, 200)}} << mixed
        << QVector<SnapTarget>{{QRect(740, 50, 200, 100), QRect(740, 50, 200, 100)}};
}

void TestWindowSnap::fromNative()
{
    QFETCH(QVector<SnapTarget>, windows);
    QFETCH(QVector<ScreenScale>, screens);
    QFETCH(QVector<SnapTarget>, expected);
    // Starts null, and uniting a null rectangle with another yields the other, so the first screen
    // does not drag in the origin.
    QRect desktop;
    for (const ScreenScale &s : screens)
        desktop = desktop.united(s.geometry);
    const WindowSnap snap = WindowSnap::fromNative(windows, screens, desktop);
    // The extra one is the desktop target. Comparing sizes first also keeps the indexing below in
    // range, since a failed QCOMPARE leaves the function.
    QCOMPARE(snap.size(), expected.size() + 1);
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(snap.at(i).frame, expected.at(i).frame);
        QCOMPARE(snap.at(i).client, expected.at(i).client);
    }
    const QRect overlay(QPoint(0, 0), desktop.size());
    QCOMPARE(snap.at(snap.size() - 1).frame, overlay);
    QCOMPARE(snap.at(snap.size() - 1).client, overlay);
}

void TestWindowSnap::noWindowsNoTargets()
{
    // Where windows cannot be listed a click keeps selecting nothing, not the whole desktop.
    const WindowSnap snap = WindowSnap::fromNative({}, {{QRect(0, 0, 640, 480), 1.0}}, QRect(0, 0, 640, 480));
    QVERIFY(snap.isEmpty());
    QCOMPARE(snap.indexAt(QPoint(10, 10)), -1);
}

void TestWindowSnap::sizeText()
{
    QCOMPARE(snapSizeText(QRect(10, 10, 300, 200)), QStringLiteral("300 × 200"));
}

// The cases need no application object, as they work on plain rectangles and text. The moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestWindowSnap)
#include "tst_windowsnap.moc"
