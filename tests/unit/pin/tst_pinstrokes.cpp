// The pinned window's pen dabs and widths, mosaic and eraser squares.
#include "annotate/toolgeometry.h"
#include "pin/pinstrokes.h"

#include <QPainter>
#include <QPixmap>
#include <QtTest>

class TstPinStrokes : public QObject
{
    Q_OBJECT
private slots:
    void penWidths_data()
    {
        QTest::addColumn<int>("penWidth");
        QTest::addColumn<double>("lastWidth");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("width");
        // The factor falls in a straight line from 1 at rest to 0.3 at 30 px: 1 - 0.7 * 3/30 =
        // 0.93. The new width takes 30 % from the pen width times that factor and 70 % from the
        // last width: 1.116 + 2.8 = 3.916.
        QTest::newRow("slow") << 4 << 4.0 << 3.0 << 0.93 << 0.3 * 4 * 0.93 + 0.7 * 4;
        // 0.30000000000000004 is what 1 - 0.7 gives in double arithmetic.
        QTest::newRow("30 px") << 4 << 4.0 << 30.0 << 0.30000000000000004
                               << 0.3 * 4 * 0.30000000000000004 + 2.8;
        // Beyond 30 px the factor stays at its floor, so 90 px gives the same 0.3.
        QTest::newRow("fast") << 8 << 6.0 << 90.0 << 0.30000000000000004
                              << 0.3 * 8 * 0.30000000000000004 + 4.2;
        // The last width holds the stroke back: from 2 it only grows to 1.95 + 1.4 = 3.35,
        // although 10 * 0.65 would be 6.5.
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
        // Column 40 is halfway between the ends, so dabs set too far apart would show there as
        // fewer inked rows than the diameter.
        paintPenDabs(canvas, QPointF(20, 20), QPointF(60, 20), diameter, Qt::black);
        const QImage image = canvas.toImage();
        int rows = 0;
        // Counting only pixels darker than mid-grey leaves out the faint fringe of a smoothed
        // edge.
        for (int y = 0; y < 40; ++y)
            rows += qGray(image.pixel(40, y)) < 128;
        QCOMPARE(rows, inkRows);
        // both ends are dabbed, nothing beyond them
        QVERIFY(qGray(image.pixel(20, 20)) < 128);
        QVERIFY(qGray(image.pixel(59, 20)) < 128);
        // A dab at the end reaches only its radius past x = 60. For 10 px that is 65, so the pixel
        // at 70 must still be pure white.
        QCOMPARE(qGray(image.pixel(int(60 + diameter), 20)), 255);
    }

    void squares_data()
    {
        QTest::addColumn<QPoint>("p");
        QTest::addColumn<QRect>("mosaic");
        QTest::addColumn<QRect>("eraser");
        // At width 4 the mosaic square reaches 9 px to each side of the point (50-9 = 41, side 18)
        // and the eraser 13 px (50-13 = 37, side 26).
        QTest::newRow("inside") << QPoint(50, 40) << QRect(41, 31, 18, 18) << QRect(37, 27, 26, 26);
        // Clipping cuts the square and does not shift it: the mosaic would span x from -6 to 12,
        // so 12 columns remain; the eraser spans -10 to 16 and keeps 16.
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
        // Emptiness is compared on its own because an empty intersection need not equal QRect() in
        // its coordinates.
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
            QPainter p(&source);
            p.fillRect(QRect(0, 0, 30, 60), Qt::blue);
        }
        QPixmap target(60, 60);
        // Green occurs nowhere in the source, so a blue pixel must have come from the source, and
        // a green one was left alone.
        target.fill(Qt::green);
        // clipped square (0,0)-(13,13): centre (6,6) is blue in the source
        applyPinMosaic(target, source, QPoint(5, 5), 4);
        const QImage image = target.toImage();
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::blue));
        // The unclipped square would run from -4 to 13 on both axes, so (13, 13) is its last
        // pixel, and the next column and row must stay green.
        QCOMPARE(image.pixelColor(13, 13), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(14, 13), QColor(Qt::green));
        QCOMPARE(image.pixelColor(13, 14), QColor(Qt::green));
    }
};

QTEST_MAIN(TstPinStrokes)
#include "tst_pinstrokes.moc"
