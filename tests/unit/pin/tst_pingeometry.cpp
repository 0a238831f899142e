// The pinned window's arithmetic: zoom steps, toolbar placement, coordinate mapping, pen dabs,
// mosaic and eraser squares, paste placement.
#include "annotate/toolgeometry.h"
#include "pin/pingeometry.h"

#include <QPainter>
#include <QPixmap>
#include <QtTest>

// The tests pass plain values or small pixmaps to free functions, so no pinned window is created.
// Expected results are written out as numbers, so changing a constant such as the zoom step, a gap
// or a limit means working out the affected rows again.
class TstPinGeometry : public QObject
{
    Q_OBJECT
private slots:
    void zoomSequence_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<double>("startFactor");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QList<QSize>>("sizes"); // an empty size marks a refused step

        // Each step up multiplies the factor by 1.1: 200x100 becomes 220x110, then 242x121.
        QTest::newRow("up from 200x100")
            << QSize(200, 100) << 1.0 << 120 << QList<QSize>{{220, 110}, {242, 121}};
        // Each step down divides by 1.1 and the size is rounded: 100 / 1.1 = 90.9 gives 91. After
        // 68x20 the next height would be 18.6, under the minimum of 20, so the step is refused;
        // the second refusal shows that the state stays put.
        QTest::newRow("down to 20 then refused")
            << QSize(100, 30) << 1.0 << -120
            << QList<QSize>{{91, 27}, {83, 25}, {75, 23}, {68, 20}, QSize(), QSize()};
        // 29.0 * 1.1 = 31.9 is cut to 30, giving 6000x3000. A further step at the limit is still
        // accepted and yields the same size.
        QTest::newRow("clamped at 30")
            << QSize(200, 100) << 29.0 << 120 << QList<QSize>{{6000, 3000}, {6000, 3000}};
        // 0.105 / 1.1 = 0.095 is raised to 0.1, giving 100x50.
        QTest::newRow("clamped at 0.1")
            << QSize(1000, 500) << 0.105 << -120 << QList<QSize>{{100, 50}, {100, 50}};
        // 16.0 * 1.1 = 17.6 would make the window 35200 px wide, which is refused although the
        // factor itself is below 30.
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
            // The returned factor is carried over even after a refusal, so the next step starts
            // from what the function reports.
            factor = step.zoomFactor;
            // QSize() is (-1,-1) and therefore invalid. A refused step must be written that way,
            // since QSize(0,0) counts as valid.
            QCOMPARE(step.accepted, expected.isValid());
            if (expected.isValid()) {
                QCOMPARE(step.size, expected);
            } else {
                // A tolerance is needed because multiplying and then dividing by 1.1 need not give
                // back the identical double.
                QVERIFY(qAbs(factor - before) < 1e-9);
            }
        }
    }

    void zoomKeepsDividedBackFactorAfterClamp()
    {
        // 0.1 clamps the step, so undoing it by the step factor does not give 0.105 back.
        const PinZoomStep step = pinZoomStep(0.105, -120, QSize(100, 100));
        // 0.105 / 1.1 is raised to 0.1, which makes the 100x100 image 10x10 and too small. Undoing
        // the step gives 0.1 * 1.1 = 0.11.
        QVERIFY(!step.accepted);
        QVERIFY(qAbs(step.zoomFactor - 0.11) < 1e-12);
    }

    void toolbarPlacement_data()
    {
        QTest::addColumn<QRect>("pin");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QPoint>("expected");
        // screen 800 high, toolbar 30 high
        QTest::newRow("upper half: below") << QRect(50, 100, 200, 100) << true << QPoint(50, 210);
        // A 10 px gap separates pin and toolbar. Above, the toolbar's top is 500 - 10 - 30 = 460;
        // below, as in the first row, it is 100 + 100 + 10 = 210.
        QTest::newRow("lower half: above") << QRect(50, 500, 200, 100) << true << QPoint(50, 460);
        // The centre is 350 + 50 = 400, exactly half of 800, and still counts as the upper half.
        // One pixel lower, in the next row, the toolbar changes sides.
        QTest::newRow("centre exactly at half: below") << QRect(0, 350, 200, 100) << true << QPoint(0, 460);
        QTest::newRow("centre just below half: above") << QRect(0, 351, 200, 100) << true << QPoint(0, 311);
        QTest::newRow("10x10: none") << QRect(0, 0, 10, 10) << false << QPoint();
        // One side of 10 px is enough to go without a toolbar; both have to be larger, as in the
        // 11x11 row.
        QTest::newRow("200x10: none") << QRect(0, 600, 200, 10) << false << QPoint();
        QTest::newRow("11x11: placed") << QRect(5, 5, 11, 11) << true << QPoint(5, 26);
    }
    void toolbarPlacement()
    {
        QFETCH(QRect, pin);
        QFETCH(bool, placed);
        QFETCH(QPoint, expected);
        const auto place = pinToolbarPlacement(pin, 30, 800);
        // QCOMPARE leaves the function on a mismatch, so the optional is dereferenced below only
        // when it holds a value.
        QCOMPARE(place.has_value(), placed);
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
        // The rows fit mapping the middle of the window pixel and cutting the result: (10 + 0.5) *
        // 200 / 100 = 21, where the pixel's corner would give 20.
        QTest::newRow("half") << QSize(100, 50) << QPoint(10, 20) << QPoint(21, 41);
        // 17.5 * 200 / 35 = 100 and 17.5 * 100 / 35 = 50, so the middle of the window hits the
        // middle of the image.
        QTest::newRow("shrunk 35x35") << QSize(35, 35) << QPoint(17, 17) << QPoint(100, 50);
    }
    void imagePoint()
    {
        QFETCH(QSize, window);
        QFETCH(QPoint, windowPos);
        QFETCH(QPoint, imagePos);
        QCOMPARE(pinImagePoint(windowPos, window, QSize(200, 100)), imagePos);
    }

    void penWidths_data()
    {
        QTest::addColumn<int>("penWidth");
        QTest::addColumn<double>("lastWidth");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("width");
        // The factor falls linearly from 1 to 0.3 over 30 px: 1 - 0.7 * 3 / 30 = 0.93. The new
        // width is 30 % pen width times factor plus 70 % last width, here 1.116 + 2.8 = 3.916.
        QTest::newRow("slow") << 4 << 4.0 << 3.0 << 0.93 << 0.3 * 4 * 0.93 + 0.7 * 4;
        // 1 - 0.7 in doubles is 0.30000000000000004. Longer distances keep this factor, as the 90
        // px row shows.
        QTest::newRow("30 px") << 4 << 4.0 << 30.0 << 0.30000000000000004
                               << 0.3 * 4 * 0.30000000000000004 + 2.8;
        QTest::newRow("fast") << 8 << 6.0 << 90.0 << 0.30000000000000004
                              << 0.3 * 8 * 0.30000000000000004 + 4.2;
        QTest::newRow("15 px, smoothed") << 10 << 2.0 << 15.0 << 0.65 << 0.3 * 10 * 0.65 + 1.4;
    }
    void penWidths()
    {
        QFETCH(int, penWidth);
        QFETCH(double, lastWidth);
        QFETCH(double, distance);
        QFETCH(double, factor);
        QFETCH(double, width);
        QVERIFY(qAbs(pinSpeedFactor(distance) - factor) < 1e-12);
        QVERIFY(qAbs(pinPointWidth(penWidth, lastWidth, distance) - width) < 1e-12);
    }

    void penDabsCoverTheSegment_data()
    {
        QTest::addColumn<double>("diameter");
        QTest::addColumn<int>("inkRows"); // rows with ink in column 40
        QTest::newRow("4 px") << 4.0 << 4;
        QTest::newRow("10 px") << 10.0 << 10;
    }
    void penDabsCoverTheSegment()
    {
        QFETCH(double, diameter);
        QFETCH(int, inkRows);
        QPixmap canvas(100, 40);
        canvas.fill(Qt::white);
        // Column 40 is 20 px from both ends, out of reach of the end dabs, so its ink can only
        // come from dabs placed along the way.
        paintPenDabs(canvas, QPointF(20, 20), QPointF(60, 20), diameter, Qt::black);
        const QImage image = canvas.toImage();
        int rows = 0;
        for (int y = 0; y < 40; ++y)
            rows += qGray(image.pixel(40, y)) < 128;
        QCOMPARE(rows, inkRows);
        // both ends are dabbed, nothing beyond them
        QVERIFY(qGray(image.pixel(20, 20)) < 128);
        QVERIFY(qGray(image.pixel(59, 20)) < 128);
        // A dab reaches half its diameter past the end point, so a full diameter away the canvas
        // must still be pure white.
        QCOMPARE(qGray(image.pixel(int(60 + diameter), 20)), 255);
    }

    void squares_data()
    {
        QTest::addColumn<QPoint>("p");
        QTest::addColumn<QRect>("mosaic");
        QTest::addColumn<QRect>("eraser");
        // With pen width 4 the mosaic square is 18 px wide and starts 9 px before the point; the
        // eraser's is 26 px and starts 13 px before it.
        QTest::newRow("inside") << QPoint(50, 40) << QRect(41, 31, 18, 18) << QRect(37, 27, 26, 26);
        // Clipping shortens the square instead of moving it: the mosaic would span x -6 to 11, and
        // the 12 columns from 0 remain.
        QTest::newRow("top-left edge") << QPoint(3, 5) << QRect(0, 0, 12, 14) << QRect(0, 0, 16, 18);
        QTest::newRow("bottom-right edge")
            << QPoint(98, 79) << QRect(89, 70, 11, 10) << QRect(85, 66, 15, 14);
        QTest::newRow("outside") << QPoint(-30, 40) << QRect() << QRect();
    }
    void squares()
    {
        QFETCH(QPoint, p);
        QFETCH(QRect, mosaic);
        QFETCH(QRect, eraser);
        const QRect clip(0, 0, 100, 80);
        const QRect m = pinMosaicSquare(p, 4, clip);
        const QRect e = eraserSquare(p, 4, clip);
        // Emptiness is compared first and coordinates only for non-empty squares, because an empty
        // rectangle's position carries no meaning.
        QCOMPARE(m.isEmpty(), mosaic.isEmpty());
        QCOMPARE(e.isEmpty(), eraser.isEmpty());
        if (!mosaic.isEmpty()) QCOMPARE(m, mosaic);
        if (!eraser.isEmpty()) QCOMPARE(e, eraser);
    }

    void mosaicTakesTheSourceCentreColour()
    {
        QPixmap source(60, 60);
        source.fill(Qt::white);
        {
            // The inner scope ends the painter before the pixmap is read as a source.
            QPainter p(&source);
            p.fillRect(QRect(0, 0, 30, 60), Qt::blue);
        }
        QPixmap target(60, 60);
        target.fill(Qt::green);
        // clipped square (0,0)-(13,13): centre (6,6) is blue in the source
        applyPinMosaic(target, source, QPoint(5, 5), 4);
        const QImage image = target.toImage();
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::blue));
        // 13 is the last painted row and column; the two checks after it make sure that 14 keeps
        // the target's green.
        QCOMPARE(image.pixelColor(13, 13), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(14, 13), QColor(Qt::green));
        QCOMPARE(image.pixelColor(13, 14), QColor(Qt::green));
    }

    void pastePath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        // No row creates a file, so the result has to follow from the text alone.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no image suffix") << "/tmp/a.txt" << QString();
        QTest::newRow("upper-case suffix is no image") << "/tmp/A.PNG" << QString();
        QTest::newRow("plain path") << "/tmp/a.png"
                                    << "/tmp/a.png";
        QTest::newRow("file url") << "file:///tmp/my%20pic.jpeg"
                                  << "/tmp/my pic.jpeg";
        QTest::newRow("file url with line break") << "file:///tmp/a.bmp\r\n"
                                                  << "/tmp/a.bmp";
        // The slash before the drive letter belongs to the URL and must not stay in the path.
        QTest::newRow("windows url") << "file:///C:/Users/a.jpg"
                                     << "C:/Users/a.jpg";
    }
    void pastePath()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QCOMPARE(pinPastePath(text), path);
    }

    void pasteRect_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("pin");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("2000x1000 on 800x600")
            << QSize(2000, 1000) << QSize(800, 600) << QRect(80, 140, 640, 320);
        // An image within 80 % of the pin keeps its size and is centred: (800 - 100) / 2 = 350.
        QTest::newRow("small stays") << QSize(100, 50) << QSize(800, 600) << QRect(350, 275, 100, 50);
        // The limit is 640x480 and the height decides: 480 / 1000 = 0.48 makes the width 48, and
        // (800 - 48) / 2 = 376.
        QTest::newRow("tall") << QSize(100, 1000) << QSize(800, 600) << QRect(376, 60, 48, 480);
        // Scaling by 640 / 641 makes the height 9.98, cut to 9; the top is (600 - 9) / 2 = 295.5,
        // cut to 295.
        QTest::newRow("just over 80 %") << QSize(641, 10) << QSize(800, 600) << QRect(80, 295, 640, 9);
    }
    void pasteRect()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, pin);
        QFETCH(QRect, rect);
        QCOMPARE(pinPasteRect(image, pin), rect);
    }
};

QTEST_MAIN(TstPinGeometry)
#include "tst_pingeometry.moc"
