// How a pinned window shows its picture: zoom steps, toolbar placement, coordinate mapping.
#include "pin/pinview.h"

#include <QPainter>
#include <QPixmap>
#include <QtTest>

class TstPinView : public QObject
{
    Q_OBJECT
private slots:
    void zoomSequence_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<double>("startFactor");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QList<QSize>>("sizes"); // an empty size marks a refused step

        // One wheel step up multiplies the factor by 1.1: 1.1 gives 220x110, then 1.21 gives
        // 242x121.
        QTest::newRow("up from 200x100")
            << QSize(200, 100) << 1.0 << 120 << QList<QSize>{{220, 110}, {242, 121}};
        // A step down divides by 1.1, and sizes are rounded: 30/1.1 = 27.3 gives 27, and the
        // fourth step 30/1.4641 = 20.5 gives 20. The fifth would be 19 high and is refused. The
        // refusal leaves the factor as it was, so the sixth is refused as well.
        QTest::newRow("down to 20 then refused")
            << QSize(100, 30) << 1.0 << -120
            << QList<QSize>{{91, 27}, {83, 25}, {75, 23}, {68, 20}, QSize(), QSize()};
        // 29 * 1.1 = 31.9 is held at 30, hence 6000x3000. A further step at the ceiling changes
        // nothing but still counts as accepted.
        QTest::newRow("clamped at 30")
            << QSize(200, 100) << 29.0 << 120 << QList<QSize>{{6000, 3000}, {6000, 3000}};
        // 0.105/1.1 = 0.095 is raised to 0.1, hence 100x50.
        QTest::newRow("clamped at 0.1")
            << QSize(1000, 500) << 0.105 << -120 << QList<QSize>{{100, 50}, {100, 50}};
        // 16 * 1.1 = 17.6 is below the ceiling of 30, but the window would be 35200 px wide, so
        // the step is refused.
        QTest::newRow("window system limit") << QSize(2000, 100) << 16.0 << 120 << QList<QSize>{QSize()};
    }
    void zoomSequence()
    {
        QFETCH(QSize, image);
        QFETCH(double, startFactor);
        QFETCH(int, delta);
        QFETCH(QList<QSize>, sizes);
        double factor = startFactor;
        for (const QSize &expected : sizes) {
            const double before = factor;
            const PinZoomStep step = pinZoomStep(factor, delta, image);
            factor = step.zoomFactor;
            // QSize() is -1x-1 and therefore invalid, which is how the table marks a refusal.
            QCOMPARE(step.accepted, expected.isValid());
            if (expected.isValid()) {
                QCOMPARE(step.size, expected);
            } else {
                // A refused step is undone by arithmetic, not by restoring the old value, so tiny
                // rounding errors have to be allowed for.
                QVERIFY(qAbs(factor - before) < 1e-9);
            }
        }
    }

    void zoomKeepsDividedBackFactorAfterClamp()
    {
        // 0.1 clamps the step, so undoing it by the step factor does not give 0.105 back.
        const PinZoomStep step = pinZoomStep(0.105, -120, QSize(100, 100));
        // The clamped factor 0.1 would make the picture 10x10, which is too small. Undoing the
        // step then gives 0.1 * 1.1 = 0.11.
        QVERIFY(!step.accepted);
        QVERIFY(qAbs(step.zoomFactor - 0.11) < 1e-12);
    }

    void fitZoom_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("window");
        QTest::newRow("smaller than the screen keeps its size")
            << QSize(300, 200) << QSize(640, 480) << QSize(300, 200);
        // The tighter side decides: min(640/3000, 480/1500) = 0.2133, and 1500 * 0.2133 = 320.
        QTest::newRow("wide picture fits the width")
            << QSize(3000, 1500) << QSize(640, 480) << QSize(640, 320);
        QTest::newRow("tall picture fits the height")
            << QSize(1000, 4000) << QSize(640, 480) << QSize(120, 480);
        QTest::newRow("16000 squared") << QSize(16000, 16000) << QSize(1280, 800) << QSize(800, 800);
        QTest::newRow("exactly the screen") << QSize(640, 480) << QSize(640, 480) << QSize(640, 480);
    }
    void fitZoom()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, available);
        QFETCH(QSize, window);
        const double zoom = pinFitZoom(image, available);
        // int() cuts off the fraction, so a factor a hair too small would show 639 px where 640 is
        // expected. qMax keeps a very thin picture at least 1 px thick.
        const QSize shown(qMax(1, int(image.width() * zoom)), qMax(1, int(image.height() * zoom)));
        QCOMPARE(shown, window);
        QVERIFY(shown.width() <= available.width() && shown.height() <= available.height());
    }

    void toolbarPlacement_data()
    {
        QTest::addColumn<QRect>("pin");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QPoint>("expected");
        // screen 800 high, toolbar 30 high
        QTest::newRow("upper half: below") << QRect(50, 100, 200, 100) << true << QPoint(50, 210);
        // The gap is 10 px on either side. Above means 500 - 30 - 10 = 460; below, as in the row
        // before, means 100 + 100 + 10 = 210.
        QTest::newRow("lower half: above") << QRect(50, 500, 200, 100) << true << QPoint(50, 460);
        // The centre is 350 + 50 = 400, exactly half of 800, and still counts as the upper half.
        // One pixel lower, the toolbar moves above the pin.
        QTest::newRow("centre exactly at half: below") << QRect(0, 350, 200, 100) << true << QPoint(0, 460);
        QTest::newRow("centre just below half: above") << QRect(0, 351, 200, 100) << true << QPoint(0, 311);
        // A pin whose width or height is 10 px or less gets no toolbar; 11x11 is the smallest that
        // does.
        QTest::newRow("10x10: none") << QRect(0, 0, 10, 10) << false << QPoint();
        QTest::newRow("200x10: none") << QRect(0, 600, 200, 10) << false << QPoint();
        QTest::newRow("11x11: placed") << QRect(5, 5, 11, 11) << true << QPoint(5, 26);
    }
    void toolbarPlacement()
    {
        QFETCH(QRect, pin);
        QFETCH(bool, placed);
        QFETCH(QPoint, expected);
        const auto place = pinToolbarPlacement(pin, 30, 800);
        QCOMPARE(place.has_value(), placed);
        // The optional may be read only when a place was given.
        if (placed) QCOMPARE(*place, expected);
    }

    void imagePoint_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("windowPos");
        QTest::addColumn<QPoint>("imagePos");
        QTest::newRow("unzoomed") << QSize(200, 100) << QPoint(37, 81) << QPoint(37, 81);
        QTest::newRow("2x") << QSize(400, 200) << QPoint(100, 60) << QPoint(50, 30);
        QTest::newRow("2x odd pixel") << QSize(400, 200) << QPoint(101, 61) << QPoint(50, 30);
        // The centre of the window pixel is mapped, not its corner: (10 + 0.5) * 200/100 = 21 and
        // (20 + 0.5) * 2 = 41. Mapping the corner would give 20 and 40.
        QTest::newRow("half") << QSize(100, 50) << QPoint(10, 20) << QPoint(21, 41);
        // Each axis has its own scale, as 35x35 does not keep the 2:1 shape: 17.5 * 200/35 = 100
        // and 17.5 * 100/35 = 50.
        QTest::newRow("shrunk 35x35") << QSize(35, 35) << QPoint(17, 17) << QPoint(100, 50);
    }
    void imagePoint()
    {
        QFETCH(QSize, window);
        QFETCH(QPoint, windowPos);
        QFETCH(QPoint, imagePos);
        QCOMPARE(pinImagePoint(windowPos, window, QSize(200, 100)), imagePos);
    }

    void cascade_data()
    {
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QList<QPoint>>("taken");
        QTest::addColumn<QPoint>("place");
        QTest::newRow("free") << QPoint(100, 100) << QList<QPoint>{{50, 50}} << QPoint(100, 100);
        // Each taken place moves the pin on by 24 px on both axes, until a free one is found.
        QTest::newRow("taken once") << QPoint(100, 100) << QList<QPoint>{{100, 100}} << QPoint(124, 124);
        QTest::newRow("taken three times")
            << QPoint(100, 100) << QList<QPoint>{{100, 100}, {124, 124}, {148, 148}} << QPoint(172, 172);
        // The next step, (784, 584), would leave only 16 px of the area to the right and below.
        // The search goes on at (24, 24), one step in from the corner.
        QTest::newRow("past the bottom right starts again at the top left")
            << QPoint(760, 560) << QList<QPoint>{{760, 560}} << QPoint(24, 24);
    }
    void cascade()
    {
        QFETCH(QPoint, wanted);
        QFETCH(QList<QPoint>, taken);
        QFETCH(QPoint, place);
        QCOMPARE(cascadedPinPlace(wanted, taken, QRect(0, 0, 800, 600)), place);
    }

    void tenPinsTenPlaces()
    {
        QList<QPoint> taken;
        // From (300, 200) the diagonal leaves the 600 px high area after 16 steps, so 40 rounds
        // force a restart at the top left, where places must still be unique and inside the area.
        for (int i = 0; i < 40; ++i) {
            const QPoint p = cascadedPinPlace(QPoint(300, 200), taken, QRect(0, 0, 800, 600));
            QVERIFY2(!taken.contains(p), qPrintable(QString::number(i)));
            QVERIFY(QRect(0, 0, 800, 600).contains(p));
            taken << p;
        }
    }

    void openingZoom_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("zoom");
        QTest::newRow("ordinary") << QSize(200, 100) << 1.0;
        QTest::newRow("20 px high") << QSize(300, 20) << 1.0;
        // A side under 20 px is enlarged by a whole factor until it reaches 20: 20/1 = 20 here and
        // 20/5 = 4 for the next row.
        QTest::newRow("1x1") << QSize(1, 1) << 20.0;
        QTest::newRow("100x5") << QSize(100, 5) << 4.0;
        // 20/3 = 6.67 is rounded up to 7, which gives 21 px; 6 would leave only 18.
        QTest::newRow("3 px high") << QSize(90, 3) << 7.0;
        // Reaching 20 px would need factor 10 and a window 200000 px wide, so the picture opens
        // unzoomed.
        QTest::newRow("a long thin one stays a window") << QSize(20000, 2) << 1.0;
    }
    void openingZoom()
    {
        QFETCH(QSize, picture);
        QFETCH(double, zoom);
        QCOMPARE(pinOpeningZoom(picture), zoom);
    }
};

QTEST_MAIN(TstPinView)
#include "tst_pinview.moc"
