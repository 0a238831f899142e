/*
 * Checks the conversion between logical and device pixels, and that colour picking, eraser and
 * mosaic work at device resolution. The first tests feed tables of rectangles and sizes with
 * scales from 1.0 to 2.0 through the conversion functions. The later ones build pictures with a
 * device pixel ratio of 2 and pass logical coordinates to the tools, then read raw device pixels
 * back. There a logical pixel n covers device pixels 2n and 2n + 1, which is where the edge
 * arithmetic in the checks comes from.
 */
#include "annotate/pixelscale.h"
#include "annotate/toolgeometry.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QtTest>

class TestPixelScale : public QObject
{
    Q_OBJECT
private slots:
    void physicalRects_data()
    {
        QTest::addColumn<QRect>("logical");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("unscaled") << QRect(10, 20, 100, 50) << 1.0 << QRect(10, 20, 100, 50);
        QTest::newRow("200 %") << QRect(10, 20, 100, 50) << 2.0 << QRect(20, 40, 200, 100);
        QTest::newRow("200 %, one pixel") << QRect(3, 4, 1, 1) << 2.0 << QRect(6, 8, 2, 2);
        QTest::newRow("150 %, even start") << QRect(2, 2, 2, 2) << 1.5 << QRect(3, 3, 3, 3);
        // Every device pixel the logical rectangle touches, so nothing is cut at an odd start.
        QTest::newRow("150 %, odd start") << QRect(1, 1, 1, 1) << 1.5 << QRect(1, 1, 2, 2);
        QTest::newRow("125 %") << QRect(0, 0, 4, 4) << 1.25 << QRect(0, 0, 5, 5);
        QTest::newRow("negative") << QRect(-10, -4, 5, 2) << 2.0 << QRect(-20, -8, 10, 4);
        QTest::newRow("empty") << QRect() << 2.0 << QRect();
    }
    void physicalRects()
    {
        QFETCH(QRect, logical);
        QFETCH(qreal, scale);
        QFETCH(QRect, expected);
        QCOMPARE(physicalRect(logical, scale), expected);
    }

    void sizesAndPoints_data()
    {
        QTest::addColumn<QSize>("logical");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSize>("physical");
        QTest::newRow("200 %") << QSize(640, 400) << 2.0 << QSize(1280, 800);
        // Here 853 * 1.5 = 1279.5 rounds up to 1280, and 1280 / 1.5 = 853.3 rounds back to 853, so
        // the size survives the trip in both directions.
        QTest::newRow("150 % rounds") << QSize(853, 533) << 1.5 << QSize(1280, 800);
        QTest::newRow("100 %") << QSize(7, 9) << 1.0 << QSize(7, 9);
    }
    void sizesAndPoints()
    {
        QFETCH(QSize, logical);
        QFETCH(qreal, scale);
        QFETCH(QSize, physical);
        QCOMPARE(physicalSize(logical, scale), physical);
        QCOMPARE(logicalSize(physical, scale), logical);
        // Points are cut to the device pixel at or before them: at 1.5, (3, 5) becomes (4, 7), not
        // (5, 8).
        QCOMPARE(physicalPoint(QPoint(3, 5), scale), QPoint(int(3 * scale), int(5 * scale)));
    }

    void colourReadsTheDevicePixelUnderALogicalPoint()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        // setPixelColor() addresses raw device pixels whatever the pixel ratio, unlike the
        // functions under test, which take logical points.
        image.setPixelColor(2, 2, Qt::red); // top-left device pixel of logical (1, 1)
        image.setDevicePixelRatio(2.0);
        QCOMPARE(logicalRect(image), QRect(0, 0, 2, 2));
        QCOMPARE(pixelColorAt(image, QPoint(1, 1)), QColor(Qt::red));
        QCOMPARE(pixelColorAt(image, QPoint(0, 1)), QColor(Qt::white));
        // The picture is just 2 logical pixels wide, so x = 2 is outside although device column 2
        // exists; the answer is an invalid colour.
        QVERIFY(!pixelColorAt(image, QPoint(2, 0)).isValid());
    }

    // The eraser brings back the frozen pixels of the whole square at the picture's density.
    void eraserRestoresDevicePixels()
    {
        QPixmap screen(200, 200);
        screen.fill(Qt::blue);
        screen.setDevicePixelRatio(2.0);
        QPixmap canvas(200, 200);
        canvas.fill(Qt::yellow);
        canvas.setDevicePixelRatio(2.0);
        applyEraser(canvas, screen, QPoint(50, 50), 4, QRect(0, 0, 100, 100));
        const QImage img = canvas.toImage();
        // The tool must draw into the existing canvas at full density and not leave one reduced to
        // its logical size.
        QCOMPARE(img.size(), QSize(200, 200));
        QCOMPARE(QColor(img.pixel(100, 100)), QColor(Qt::blue));
        // The square's extent doubles in device pixels: its edge is as far from the centre as in
        // logical pixels times two.
        const QRect square = eraserSquare(QPoint(50, 50), 4, QRect(0, 0, 100, 100));
        QCOMPARE(QColor(img.pixel(square.left() * 2, square.top() * 2)), QColor(Qt::blue));
        // The square is in logical pixels and right() is its last one, so its second device pixel,
        // right() * 2 + 1, is still erased and right() * 2 + 2 is the first one outside.
        QCOMPARE(QColor(img.pixel(square.right() * 2 + 1, square.bottom() * 2 + 1)), QColor(Qt::blue));
        QCOMPARE(QColor(img.pixel(square.left() * 2 - 1, 100)), QColor(Qt::yellow));
        QCOMPARE(QColor(img.pixel(square.right() * 2 + 2, 100)), QColor(Qt::yellow));
    }

    void mosaicFillsItsBlockInDevicePixels()
    {
        QImage base(200, 200, QImage::Format_RGB32);
        base.fill(Qt::white);
        const QRect block = mosaicBlock(QPoint(50, 50), 4, QRect(0, 0, 100, 100));
        const QPoint c = block.center();
        // With one green pixel on white, a fully green block shows that the colour is taken from
        // the centre; an average over the block would come out almost white.
        base.setPixelColor(c.x() * 2, c.y() * 2, Qt::green); // the centre's device pixel
        QPixmap canvas = QPixmap::fromImage(base);
        canvas.setDevicePixelRatio(2.0);
        applyMosaic(canvas, QPoint(50, 50), 4, QRect(0, 0, 100, 100));
        const QImage img = canvas.toImage();
        QCOMPARE(QColor(img.pixel(block.left() * 2, block.top() * 2)), QColor(Qt::green));
        QCOMPARE(QColor(img.pixel(block.right() * 2 + 1, block.bottom() * 2 + 1)), QColor(Qt::green));
        QCOMPARE(QColor(img.pixel(block.right() * 2 + 2, block.top() * 2)), QColor(Qt::white));
    }
};

QTEST_MAIN(TestPixelScale)
#include "tst_pixelscale.moc"
