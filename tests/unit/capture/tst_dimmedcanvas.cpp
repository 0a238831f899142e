/*
 * Compares two ways of painting a dimmed canvas with a bright selection, pixel by pixel and with
 * no tolerance. literal() builds the expected picture through drawReferenceDimming(), quick() runs
 * DimmedCanvas::paint() on a given start image, and differingPixels() counts mismatches.
 * DimmedCanvas can keep a copy made from the canvas: prepare() makes it, isCurrent() asks for it
 * and invalidate() drops it, and painting has to come out the same with or without it. The noise
 * canvas made in initTestCase() is shared by the tests, so a test that paints on it must work on
 * its own copy.
 */
#include "capture/dimmedcanvas.h"
#include "capture/selectiongeometry.h"
#include "tests/support/dimmingreference.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

// The overlay's backdrop painted the quick way must give exactly the pixels of the plain
// composition: the canvas, then an overlay-sized (0,0,0,120) layer with the selection
// cleared out of it by an antialiased fill in the clear composition mode.
Q_DECLARE_METATYPE(QPainterPath)

class TestDimmedCanvas : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot by its name, once, before the first test function; it is not a test
    // itself.
    void initTestCase();
    void sameAsLayer_data();
    void sameAsLayer();
    void partialRepaint_data();
    void partialRepaint();
    void followsCanvasChanges();

private:
    QPixmap canvas;
};

// 20 pixels wider than the canvas, so columns 400..419 show the background colour under the
// dimming.
static const QSize overlaySize(420, 300);

static QPainterPath lasso(const QVector<QPoint> &points)
{
    QPainterPath path;
    // addPolygon() leaves the outline open; closeSubpath() adds the edge from the last point back
    // to the first.
    path.addPolygon(QPolygonF(QPolygon(points)));
    path.closeSubpath();
    return path;
}

static QImage literal(const QPixmap &canvas, QImage::Format format, const QRect &clearRect,
                      const QPainterPath &path)
{
    QImage out(overlaySize, format);
    // Has to be the same colour as the start images of the tests, because it shows through where
    // the canvas does not reach; another value would make columns 400..419 differ.
    out.fill(QColor(40, 90, 200));
    QPainter p(&out);
    p.drawPixmap(0, 0, canvas);
    p.setRenderHint(QPainter::Antialiasing);
    drawReferenceDimming(p, overlaySize, clearRect, path);
    return out;
}

// Takes the start image by value, so the caller's image stays untouched and can serve for a second
// paint. No clip is set on the painter: exposed is handed to paint() as an argument, and pixels
// outside it must already be right in the start image.
static QImage quick(DimmedCanvas &dc, const QPixmap &canvas, QImage out, const QRegion &exposed,
                    const QRect &clearRect, const QPainterPath &path)
{
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    dc.paint(p, canvas, out.rect(), exposed, clearRect, path);
    // Ends the painter before the image it draws on is handed back.
    p.end();
    return out;
}

// Walks over the size of a, so b must be at least as large. A count instead of a plain yes or no
// lets a failure tell a few rounding errors from a whole area gone wrong.
static int differingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

void TestDimmedCanvas::initTestCase()
{
    // Noise, so that any difference in blending or rounding shows up. Narrower than the
    // overlay, so the part past the canvas is covered as well.
    QImage img(QSize(400, 300), QImage::Format_RGB32);
    // The fixed seed gives the same noise in every run, so a mismatch can be reproduced.
    QRandomGenerator rng(7);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, 0xff000000u | (rng.generate() & 0xffffffu));
    canvas = QPixmap::fromImage(img);
}

void TestDimmedCanvas::sameAsLayer_data()
{
    // The image format travels through the table as an int and is cast back in sameAsLayer().
    QTest::addColumn<int>("format");
    QTest::addColumn<QRect>("clearRect");
    QTest::addColumn<QPainterPath>("path");
    const QPainterPath freeForm = lasso({{30, 40}, {200, 25}, {370, 160}, {250, 270}, {120, 210}, {60, 140}});
    // The two diagonals cross at (200, 150), which leaves a left and a right triangle touching in
    // one point.
    const QPainterPath crossing = lasso({{20, 20}, {380, 280}, {380, 20}, {20, 280}});
    // Covers an opaque target and one with an alpha channel.
    for (int format : {int(QImage::Format_RGB32), int(QImage::Format_ARGB32_Premultiplied)}) {
        const QByteArray f = format == QImage::Format_RGB32 ? "rgb32 " : "argb32pm ";
        QTest::newRow(f + "nothing cleared") << format << QRect() << QPainterPath();
        // A QRect made from two points includes both corners: x 50..250 is 201 pixels wide.
        QTest::newRow(f + "rectangle") << format << QRect(QPoint(50, 60), QPoint(250, 200)) << QPainterPath();
        // Sticks out over the top and the right side of the overlay and also runs across the end
        // of the canvas at x 400, so part of the bright area is bare background.
        QTest::newRow(f + "rectangle partly off")
            << format << QRect(QPoint(300, -20), QPoint(500, 100)) << QPainterPath();
        QTest::newRow(f + "free form") << format << QRect() << freeForm;
        QTest::newRow(f + "self-crossing free form") << format << QRect() << crossing;
    }
}

void TestDimmedCanvas::sameAsLayer()
{
    QFETCH(int, format);
    QFETCH(QRect, clearRect);
    QFETCH(QPainterPath, path);
    const QImage expected = literal(canvas, QImage::Format(format), clearRect, path);
    QImage start(overlaySize, QImage::Format(format));
    start.fill(QColor(40, 90, 200));
    DimmedCanvas dc;
    // The first paint blends in place and leaves the copy to be made after it.
    const QImage got = quick(dc, canvas, start, QRegion(start.rect()), clearRect, path);
    QCOMPARE(differingPixels(got, expected), 0);
    // Painting alone must not make the copy; that is left to prepare().
    QVERIFY(!dc.isCurrent(canvas));
    // Later paints use the kept copy and still match.
    dc.prepare(canvas);
    QVERIFY(dc.isCurrent(canvas));
    QCOMPARE(differingPixels(quick(dc, canvas, start, QRegion(start.rect()), clearRect, path), expected), 0);
}

void TestDimmedCanvas::partialRepaint_data()
{
    QTest::addColumn<QRect>("before");
    QTest::addColumn<QRect>("after");
    // Growing means that pixels already dimmed must become bright again, which takes fresh canvas
    // pixels under them.
    QTest::newRow("grow right and down")
        << QRect(QPoint(50, 50), QPoint(200, 150)) << QRect(QPoint(50, 50), QPoint(230, 190));
    // The reverse case: bright pixels between the old and the new edges must be dimmed, once.
    QTest::newRow("shrink") << QRect(QPoint(50, 50), QPoint(200, 150))
                            << QRect(QPoint(50, 50), QPoint(120, 90));
    QTest::newRow("move") << QRect(QPoint(50, 50), QPoint(200, 150))
                          << QRect(QPoint(90, 120), QPoint(240, 220));
    // The selection turned over its left edge: columns 150..200 before and 100..149 after, with
    // none in common.
    QTest::newRow("flip") << QRect(QPoint(150, 50), QPoint(200, 150))
                          << QRect(QPoint(100, 50), QPoint(149, 150));
    // Starts from a picture dimmed all over, since there is no selection before.
    QTest::newRow("first pixel") << QRect() << QRect(QPoint(50, 50), QPoint(50, 50));
}

void TestDimmedCanvas::partialRepaint()
{
    QFETCH(QRect, before);
    QFETCH(QRect, after);
    const QImage old = literal(canvas, QImage::Format_RGB32, before, QPainterPath());
    DimmedCanvas dc;
    // Repaints just the region that rectSelectionChange() reports, on top of the old picture. The
    // count is zero only if that region misses no changed pixel and paint() does not dim anything
    // outside it a second time.
    const QImage got = quick(dc, canvas, old, rectSelectionChange(before, after, 6), after, QPainterPath());
    QCOMPARE(differingPixels(got, literal(canvas, QImage::Format_RGB32, after, QPainterPath())), 0);
}

void TestDimmedCanvas::followsCanvasChanges()
{
    // A deep copy, so the strip painted below does not reach the canvas the other tests use.
    QPixmap work = canvas.copy();
    DimmedCanvas dc;
    const QRect sel(QPoint(50, 60), QPoint(250, 200));
    QImage start(overlaySize, QImage::Format_RGB32);
    start.fill(QColor(40, 90, 200));
    dc.prepare(work);
    {
        QPainter p(&work); // as the mosaic and eraser tools do
        p.fillRect(QRect(0, 0, 400, 40), QColor(10, 200, 30));
    }
    // The copy from prepare() is older than the strip and invalidate() has not been called yet,
    // but the strip must show all the same. It covers y 0..39, above the selection that starts at
    // y 60, so it is seen dimmed.
    QCOMPARE(differingPixels(quick(dc, work, start, QRegion(start.rect()), sel, QPainterPath()),
                             literal(work, QImage::Format_RGB32, sel, QPainterPath())),
             0);
    // After this the copy counts as out of date even though the pixmap has not changed since the
    // last paint.
    dc.invalidate();
    QVERIFY(!dc.isCurrent(work));
    dc.prepare(work); // the copy made again shows the change
    QCOMPARE(differingPixels(quick(dc, work, start, QRegion(start.rect()), sel, QPainterPath()),
                             literal(work, QImage::Format_RGB32, sel, QPainterPath())),
             0);
}

QTEST_MAIN(TestDimmedCanvas)
#include "tst_dimmedcanvas.moc"
