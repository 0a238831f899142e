/*
 * Checks how the grabs of several screens become one picture of the whole desktop.
 * unitedDesktopRect gives the rectangle around the screens in desktop coordinates, which may start
 * below zero, and composeDesktop places each grab relative to that rectangle's corner. The tests
 * read single pixels near the edges, where an offset wrong by one would show.
 */
#include "capture/desktopgrab.h"

#include <QPainter>
#include <QtTest>

static QPixmap solid(QSize size, QColor c)
{
    QPixmap pm(size);
    pm.fill(c);
    return pm;
}

class TestDesktopGrab : public QObject
{
    Q_OBJECT
private slots:
    void desktopRectIsTheUnion_data()
    {
        QTest::addColumn<QVector<QRect>>("screens");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("one") << QVector<QRect>{{0, 0, 1920, 1080}} << QRect(0, 0, 1920, 1080);
        QTest::newRow("second on the right")
            << QVector<QRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}} << QRect(0, 0, 3200, 1080);
        // x runs from -1280 to 1920, which is 3200 wide; y runs from 0 to 100 + 1024 = 1124, as
        // the left screen reaches lower than the primary.
        QTest::newRow("second on the left (negative x)")
            << QVector<QRect>{{0, 0, 1920, 1080}, {-1280, 100, 1280, 1024}} << QRect(-1280, 0, 3200, 1124);
        QTest::newRow("none") << QVector<QRect>{} << QRect();
    }
    void desktopRectIsTheUnion()
    {
        QFETCH(QVector<QRect>, screens);
        QFETCH(QRect, expected);
        QCOMPARE(unitedDesktopRect(screens), expected);
    }

    void twoMonitorsLeftOfPrimary()
    {
        // The union is (-120, 0, 320, 100), so everything moves right by 120: the left screen
        // covers x 0 to 119 and y 20 to 79, the primary starts at x 120.
        const QRect primary(0, 0, 200, 100), left(-120, 20, 120, 60);
        const QRect desk = unitedDesktopRect({primary, left});
        const QImage img =
            composeDesktop(desk, {{primary, solid({200, 100}, Qt::red)}, {left, solid({120, 60}, Qt::blue)}})
                .toImage();
        QCOMPARE(img.size(), QSize(320, 100));
        QCOMPARE(QColor(img.pixel(0, 20)), QColor(Qt::blue)); // the left screen starts at overlay x 0
        QCOMPARE(QColor(img.pixel(119, 79)), QColor(Qt::blue));
        QCOMPARE(QColor(img.pixel(0, 19)), QColor(Qt::black)); // gap above the smaller screen
        QCOMPARE(QColor(img.pixel(0, 80)), QColor(Qt::black)); // and below it
        QCOMPARE(QColor(img.pixel(120, 0)), QColor(Qt::red));
        QCOMPARE(QColor(img.pixel(319, 99)), QColor(Qt::red));
    }

    void doubleScaleScreenIsReducedToItsLogicalSize()
    {
        // A 200 % screen grabs twice its logical size in each direction.
        QPixmap big(400, 200);
        big.fill(Qt::white);
        {
            // The painter's scope ends before the pixmap is handed on, so the painting is finished
            // by then.
            QPainter p(&big);
            p.fillRect(0, 0, 200, 200, Qt::green); // left half green
        }
        const QRect geometry(0, 0, 200, 100);
        const QPixmap pm = composeDesktop(geometry, {{geometry, big}});
        QCOMPARE(pm.size(), QSize(200, 100));
        QCOMPARE(pm.devicePixelRatio(), 1.0);
        const QImage img = pm.toImage();
        // Pixel (50, 50) comes from around (100, 100) in the grab and (150, 50) from around (300,
        // 100), both far from the colour edge, so smoothing cannot change them.
        QCOMPARE(QColor(img.pixel(50, 50)), QColor(Qt::green));
        QCOMPARE(QColor(img.pixel(150, 50)), QColor(Qt::white));
    }

    void emptyGrabLeavesItsAreaBlack()
    {
        const QRect a(0, 0, 50, 50), b(50, 0, 50, 50);
        const QImage img =
            composeDesktop(unitedDesktopRect({a, b}), {{a, solid({50, 50}, Qt::red)}, {b, QPixmap()}})
                .toImage();
        // A null pixmap stands for a screen that could not be grabbed; the other screen must still
        // be drawn.
        QCOMPARE(QColor(img.pixel(75, 25)), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(25, 25)), QColor(Qt::red));
    }

    void singleScreenIsUsedWithoutACopy()
    {
        const QRect g(0, 0, 64, 48);
        const QPixmap grab = solid({64, 48}, Qt::cyan);
        // Equal cache keys mean that both pixmaps share the same data, so nothing was painted or
        // scaled.
        QCOMPARE(composeDesktop(g, {{g, grab}}).cacheKey(), grab.cacheKey());
    }
};

QTEST_MAIN(TestDesktopGrab)
#include "test_desktopgrab.moc"
