/*
 * Checks how a screen lens steps its zoom, picks the area to enlarge and assembles its picture,
 * without grabbing a real screen. Fake screens return one flat colour each, so a pixel in the
 * composed picture tells which screen supplied it, and the recorded requests tell which part was
 * asked for. The fakes are wrapped as sources that point back into the test's own vector, so that
 * vector has to outlive them. The zoom, rectangle and backdrop tests work on plain values and need
 * no fakes.
 */
#include "magnifier/lenssource.h"

#include <QImage>
#include <QtTest>

namespace
{

// A screen whose every grab is one colour; remembers what it was asked for.
struct FakeScreen {
    QRect geometry;
    QColor colour;
    QVector<QRect> requests;
    // Last and defaulted, so an initialiser with three values gives a screen whose grabs work.
    bool fails = false;
};

// Takes the vector by non-const reference because the requests are recorded in the caller's own
// elements, where the test reads them after composing.
QVector<ScreenSource> sourcesFor(QVector<FakeScreen> &screens)
{
    QVector<ScreenSource> sources;
    for (FakeScreen &screen : screens) {
        // Points at an element of the caller's vector, so resizing that vector before a grab could
        // leave the pointer dangling.
        FakeScreen *s = &screen;
        sources.append({screen.geometry, [s](const QRect &r) {
                            // Recorded before the failure check, so a failed grab still counts as
                            // a request.
                            s->requests.append(r);
                            if (s->fails) return QPixmap();
                            QPixmap p(r.size());
                            p.fill(s->colour);
                            return p;
                        }});
    }
    return sources;
}

// Coordinates count from the picture's top-left corner, not from the desktop's.
QColor pixelAt(const QPixmap &pixmap, int x, int y)
{
    return pixmap.toImage().pixelColor(x, y);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for its
// namesake, which then runs once per row; each QFETCH must match a column's name and type.
class TestLensSource : public QObject
{
    Q_OBJECT
private slots:
    void zoomSteps_data();
    void zoomSteps();
    void sourceRect_data();
    void sourceRect();
    void windowRect();
    void composeAcrossScreens();
    void composeBeyondScreenEdge();
    void composeWithoutAnyScreen_data();
    void composeWithoutAnyScreen();
    void mergeBackdropKeepsWhatLayUnderTheLens();
};

void TestLensSource::zoomSteps_data()
{
    QTest::addColumn<int>("steps"); // positive: zoom in, negative: zoom out
    QTest::addColumn<double>("expected");
    // The rows fit a start of 2.0 and steps of 0.5: ten in gives 2.0 + 10 * 0.5 = 7.0. Sixteen in
    // lands exactly on 10.0, so the upper limit first acts on the seventeenth.
    QTest::newRow("ten in") << 10 << 7.0;
    QTest::newRow("sixteen in reaches the top") << 16 << 10.0;
    QTest::newRow("twenty in stays at the top") << 20 << 10.0;
    QTest::newRow("one out") << -1 << 1.5;
    QTest::newRow("two out") << -2 << 1.0;
    QTest::newRow("five out stays at the bottom") << -5 << 1.0;
}

void TestLensSource::zoomSteps()
{
    QFETCH(int, steps);
    QFETCH(double, expected);
    double z = kStartMagnification;
    // The sign picks the direction and the magnitude the number of steps; each result feeds the
    // next call.
    for (int i = 0; i < qAbs(steps); ++i)
        z = steps > 0 ? zoomIn(z) : zoomOut(z);
    QCOMPARE(z, expected);
}

void TestLensSource::sourceRect_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("magnification");
    QTest::addColumn<QRect>("expected");
    const QSize lens(300, 300);
    QTest::newRow("start") << QPoint(500, 400) << lens << 2.0 << QRect(425, 325, 150, 150);
    QTest::newRow("no enlargement") << QPoint(500, 400) << lens << 1.0 << QRect(350, 250, 300, 300);
    // 300 / 7.0 is 42.86, cut to 42. Half of that, 21, comes off the cursor position: 500 - 21 =
    // 479.
    QTest::newRow("7.0 truncates") << QPoint(500, 400) << lens << 7.0 << QRect(479, 379, 42, 42);
    // 300 / 3.5 is 85.7, cut to 85, and its half is cut to 42. The columns run from 458 to 542,
    // with the cursor's 500 in the exact middle.
    QTest::newRow("3.5 odd size") << QPoint(500, 400) << lens << 3.5 << QRect(458, 358, 85, 85);
    QTest::newRow("10.0") << QPoint(500, 400) << lens << 10.0 << QRect(485, 385, 30, 30);
    // The area may start at negative coordinates; it is not pushed back onto the screen.
    QTest::newRow("at the origin") << QPoint(0, 0) << lens << 2.0 << QRect(-75, -75, 150, 150);
    // 3 / 10.0 would truncate to 0, so the lower bound of 2 takes over.
    QTest::newRow("at least 2x2") << QPoint(10, 10) << QSize(3, 3) << 10.0 << QRect(9, 9, 2, 2);
}

void TestLensSource::sourceRect()
{
    QFETCH(QPoint, cursor);
    QFETCH(QSize, window);
    QFETCH(double, magnification);
    QFETCH(QRect, expected);
    QCOMPARE(lensSourceSize(window, magnification), expected.size());
    QCOMPARE(lensSourceRect(cursor, window, magnification), expected);
}

void TestLensSource::windowRect()
{
    QCOMPARE(lensWindowRect(QPoint(500, 400), QSize(300, 300)), QRect(350, 250, 300, 300));
    QCOMPARE(lensWindowRect(QPoint(0, 0), QSize(300, 300)), QRect(-150, -150, 300, 300));
}

void TestLensSource::composeAcrossScreens()
{
    QVector<FakeScreen> screens{{QRect(0, 0, 100, 100), Qt::red, {}},
                                {QRect(100, 0, 100, 100), Qt::blue, {}}};
    bool contributed = false;
    // The area covers x 50 to 149, so the border at x = 100 cuts it into two halves 50 px wide.
    const QPixmap picture = composeFromScreens(QRect(50, 40, 100, 20), sourcesFor(screens), &contributed);

    QVERIFY(contributed);
    QCOMPARE(picture.size(), QSize(100, 20));
    // Each screen is asked for its own part, in its own coordinates.
    QCOMPARE(screens[0].requests, QVector<QRect>{QRect(50, 40, 50, 20)});
    QCOMPARE(screens[1].requests, QVector<QRect>{QRect(0, 40, 50, 20)});
    QCOMPARE(pixelAt(picture, 0, 0), QColor(Qt::red));
    // Columns 49 and 50 lie on either side of the seam, so a shift of one pixel would show.
    QCOMPARE(pixelAt(picture, 49, 19), QColor(Qt::red));
    QCOMPARE(pixelAt(picture, 50, 0), QColor(Qt::blue));
    QCOMPARE(pixelAt(picture, 99, 19), QColor(Qt::blue));
}

void TestLensSource::composeBeyondScreenEdge()
{
    QVector<FakeScreen> screens{{QRect(0, 0, 100, 100), Qt::red, {}},
                                {QRect(100, 0, 100, 100), Qt::blue, {}}};
    bool contributed = false;
    // Only x 180 to 199 and y 0 to 9 lie on a screen. That 20x10 part starts at (80,0) on the
    // second screen and belongs at (0,10) in the picture.
    const QPixmap picture = composeFromScreens(QRect(180, -10, 40, 20), sourcesFor(screens), &contributed);

    QVERIFY(contributed);
    // A screen that does not meet the area must not be grabbed at all.
    QVERIFY(screens[0].requests.isEmpty());
    QCOMPARE(screens[1].requests, QVector<QRect>{QRect(80, 0, 20, 10)});
    QCOMPARE(pixelAt(picture, 0, 10), QColor(Qt::blue));
    QCOMPARE(pixelAt(picture, 19, 19), QColor(Qt::blue));
    QCOMPARE(pixelAt(picture, 20, 10), QColor(Qt::black)); // right of the last screen
    QCOMPARE(pixelAt(picture, 0, 9), QColor(Qt::black));   // above the screens
}

void TestLensSource::composeWithoutAnyScreen_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("grabFails");
    QTest::newRow("outside every screen") << QRect(300, 300, 30, 30) << false;
    QTest::newRow("grab fails") << QRect(10, 10, 30, 30) << true;
}

void TestLensSource::composeWithoutAnyScreen()
{
    QFETCH(QRect, area);
    QFETCH(bool, grabFails);
    QVector<FakeScreen> screens{{QRect(0, 0, 100, 100), Qt::red, {}, grabFails}};
    // Starts as true, so the check below passes only if the function itself writes false.
    bool contributed = true;
    const QPixmap picture = composeFromScreens(area, sourcesFor(screens), &contributed);
    QVERIFY(!contributed);
    QCOMPARE(pixelAt(picture, 15, 15), QColor(Qt::black));
}

void TestLensSource::mergeBackdropKeepsWhatLayUnderTheLens()
{
    // The lens stood at (100,100)-(199,199) and moved 50 px right and down.
    const QRect previousArea(100, 100, 100, 100);
    QPixmap previous(previousArea.size());
    previous.fill(Qt::green);
    const QRect area(150, 150, 100, 100);
    const QRect freshArea(150, 150, 100, 100);
    QPixmap fresh(freshArea.size());
    fresh.fill(Qt::magenta); // what a grab shows where the lens covered the screen

    // Old and new area share x and y 150 to 199, which is (0,0)-(49,49) in the merged picture.
    // There the remembered pixels must win over the fresh ones.
    const QPixmap merged = mergeBackdrop(area, fresh, freshArea, previous, previousArea);
    QCOMPARE(merged.size(), area.size());
    QCOMPARE(pixelAt(merged, 0, 0), QColor(Qt::green)); // under the old lens: remembered
    QCOMPARE(pixelAt(merged, 49, 49), QColor(Qt::green));
    QCOMPARE(pixelAt(merged, 50, 0), QColor(Qt::magenta)); // newly uncovered part: fresh
    QCOMPARE(pixelAt(merged, 99, 99), QColor(Qt::magenta));

    // Without a fresh grab (the lens did not move) the picture is the remembered one.
    const QPixmap still = mergeBackdrop(previousArea, QPixmap(), QRect(), previous, previousArea);
    QCOMPARE(pixelAt(still, 0, 0), QColor(Qt::green));
    QCOMPARE(pixelAt(still, 99, 99), QColor(Qt::green));
}

// The tests use QPixmap, which needs the application object this macro creates. The class is
// declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestLensSource)
#include "tst_lenssource.moc"
