/*
 * Feeds made-up mouse and stylus samples to a StrokeSampler and checks which points it keeps, how
 * wide each becomes and what ends up on screen. The sampling table looks at the points themselves;
 * the later tests turn them into a pen item with makePenItem(), or hand them to
 * paintStrokePreview(), and probe single pixels of a white 200 x 200 image. A sampler carries
 * state from one call to the next, so each test makes its own and the order of the samples
 * matters.
 */
#include "annotate/strokesampler.h"
#include "annotate/toolgeometry.h"

#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>

// A negative or NaN pressure marks a mouse sample, whose width depends on speed; from 0 upwards it
// is stylus pressure.
struct Sample {
    QPointF pos;
    double pressure;
    Qt::KeyboardModifiers modifiers;
};
Q_DECLARE_METATYPE(QVector<Sample>)
Q_DECLARE_METATYPE(QVector<PenPoint>)

static Sample mouse(double x, double y, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    return Sample{QPointF(x, y), -1.0, m};
}
static Sample stylus(double x, double y, double pressure)
{
    return Sample{QPointF(x, y), pressure, Qt::NoModifier};
}

static QImage render(const std::function<void(QPainter &)> &paint)
{
    QImage img(200, 200, QImage::Format_ARGB32);
    // A new QImage has undefined contents, and isInk() takes white as untouched paper.
    img.fill(Qt::white);
    QPainter p(&img);
    paint(p);
    p.end();
    return img;
}

// Any departure from pure white counts, even a faint antialiased fringe, so checks for bare paper
// must keep clear of the stroke's edge.
static bool isInk(const QImage &img, int x, int y)
{
    return img.pixel(x, y) != qRgb(255, 255, 255);
}

class TestStrokes : public QObject
{
    Q_OBJECT
private slots:
    void sampling_data();
    void sampling();
    void lastWidthCarriesOverButFirstPointResets();
    void makePenItem();
    void straightStrokeWidth();
    void singleClickDot();
    void preview();
    void shiftKeepsHorizontal();
};

void TestStrokes::sampling_data()
{
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<QVector<Sample>>("samples");
    QTest::addColumn<QVector<PenPoint>>("expected");
    QTest::addColumn<double>("lastWidth");

    QTest::newRow("first mouse point is W")
        << 4 << QVector<Sample>{mouse(3, 4)} << QVector<PenPoint>{{3, 4, 4}} << 4.0;
    // The width is the mean of the previous width and a target of W * (1 - distance / 50). For 5
    // px that is 4 * 0.9 = 3.6, and (4 + 3.6) / 2 = 3.8.
    QTest::newRow("slow mouse") << 4 << QVector<Sample>{mouse(0, 0), mouse(5, 0)}
                                << QVector<PenPoint>{{0, 0, 4}, {5, 0, 3.8}} << 3.8;
    // The factor stops falling at 0.5, so at 30 px a step the target stays 2: (4 + 2) / 2 = 3,
    // then (3 + 2) / 2 = 2.5.
    QTest::newRow("fast mouse halves toward W/2")
        << 4 << QVector<Sample>{mouse(0, 0), mouse(30, 0), mouse(60, 0)}
        << QVector<PenPoint>{{0, 0, 4}, {30, 0, 3}, {60, 0, 2.5}} << 2.5;
    QTest::newRow("25 px is factor 0.5") << 4 << QVector<Sample>{mouse(0, 0), mouse(15, 20)}
                                         << QVector<PenPoint>{{0, 0, 4}, {15, 20, 3}} << 3.0;
    QTest::newRow("below 0.002 dropped")
        << 4 << QVector<Sample>{mouse(0, 0), mouse(0, 0.001), mouse(0.0015, 0)}
        << QVector<PenPoint>{{0, 0, 4}} << 4.0;
    QTest::newRow("0.002 kept") << 4 << QVector<Sample>{mouse(0, 0), mouse(0, 0.002)}
                                << QVector<PenPoint>{{0, 0, 4}, {0, 0.002, 3.99992}} << 3.99992;
    QTest::newRow("stylus minimum 1.0")
        << 4 << QVector<Sample>{stylus(1, 1, 0.1)} << QVector<PenPoint>{{1, 1, 1.0}} << 1.0;
    // Stylus targets are W * pressure, at least 1: 0.4 becomes 1.0, then (1.0 + 2.0) / 2 = 1.5.
    // The second sample is kept although the pen has not moved.
    QTest::newRow("stylus smoothed") << 4 << QVector<Sample>{stylus(1, 1, 0.1), stylus(1, 1, 0.5)}
                                     << QVector<PenPoint>{{1, 1, 1.0}, {1, 1, 1.5}} << 1.5;
    QTest::newRow("stylus zero pressure")
        << 6 << QVector<Sample>{stylus(0, 0, 0.0)} << QVector<PenPoint>{{0, 0, 1.0}} << 1.0;
    QTest::newRow("NaN pressure is mouse") << 4 << QVector<Sample>{Sample{QPointF(0, 0), std::nan(""), {}}}
                                           << QVector<PenPoint>{{0, 0, 4}} << 4.0;
    // While Ctrl is held each new sample replaces the end point, so four samples leave two points
    // of full width. The straight line never writes lastPointWidth, which keeps the -7 set by
    // sampling().
    QTest::newRow("ctrl straight") << 4
                                   << QVector<Sample>{mouse(0, 0, Qt::ControlModifier),
                                                      mouse(10, 0, Qt::ControlModifier),
                                                      mouse(20, 5, Qt::ControlModifier),
                                                      mouse(30, 30, Qt::ControlModifier)}
                                   << QVector<PenPoint>{{0, 0, 4}, {30, 30, 4}} << -7.0;
    // The free move to (40, 0) leaves a last width of (6 + 3) / 2 = 4.5. Shift then throws that
    // point away and draws straight from the first one, but the 4.5 stays.
    QTest::newRow("shift straight after free start")
        << 6 << QVector<Sample>{mouse(0, 0), mouse(40, 0), mouse(50, 0, Qt::ShiftModifier)}
        << QVector<PenPoint>{{0, 0, 6}, {50, 0, 6}} << 4.5;
}

void TestStrokes::sampling()
{
    QFETCH(int, penWidth);
    QFETCH(QVector<Sample>, samples);
    QFETCH(QVector<PenPoint>, expected);
    QFETCH(double, lastWidth);
    StrokeSampler sampler;
    // No stroke can produce a negative width, so a -7 left at the end shows that nothing wrote the
    // field.
    sampler.lastPointWidth = -7.0;
    for (const Sample &s : samples)
        sampler.addStrokePoint(s.pos, s.pressure, penWidth, s.modifiers);
    // A failed QCOMPARE leaves the function, which keeps the loop below from indexing past a
    // shorter list.
    QCOMPARE(sampler.strokePoints.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(sampler.strokePoints[i].x, expected[i].x);
        QCOMPARE(sampler.strokePoints[i].y, expected[i].y);
        QVERIFY2(std::abs(sampler.strokePoints[i].width - expected[i].width) < 1e-4,
                 qPrintable(QString::number(sampler.strokePoints[i].width)));
    }
    QVERIFY(std::abs(sampler.lastPointWidth - lastWidth) < 1e-4);
}

// clearStroke() drops the points but not the last width. The next first point must ignore the
// stale 3.0 and start at its own W = 8, not at the mean 5.5.
void TestStrokes::lastWidthCarriesOverButFirstPointResets()
{
    StrokeSampler s;
    s.addStrokePoint(QPointF(0, 0), -1, 4, {});
    s.addStrokePoint(QPointF(100, 0), -1, 4, {});
    QCOMPARE(s.lastPointWidth, 3.0);
    // A repeated position is dropped, and the return value says so.
    QVERIFY(!s.addStrokePoint(QPointF(100, 0), -1, 4, {}));
    s.clearStroke();
    QVERIFY(s.strokePoints.isEmpty());
    QCOMPARE(s.lastPointWidth, 3.0);
    s.addStrokePoint(QPointF(5, 5), -1, 8, {});
    QCOMPARE(s.lastPointWidth, 8.0);
}

void TestStrokes::makePenItem()
{
    StrokeSampler s;
    s.addStrokePoint(QPointF(1, 2), -1, 5, {});
    s.addStrokePoint(QPointF(9, 2), -1, 5, {});
    auto item = s.makePenItem(QColor("#ff0000"), 5, true, true);
    QCOMPARE(item->color, QColor("#ff0000"));
    QCOMPARE(item->width, 5);
    QCOMPARE(item->angle, 0.0);
    QVERIFY(item->dashed);
    QVERIFY(item->highlighter);
    QCOMPARE(item->points.size(), 2);
    QCOMPARE(item->points[1].x, 9.0);
    // The item owns its copy of the points.
    s.clearStroke();
    QCOMPARE(item->points.size(), 2);
}

void TestStrokes::straightStrokeWidth()
{
    // Ctrl drag: two points of width W, drawn 0.7 * (W + 1) = 3.5 px wide for W = 4.
    StrokeSampler s;
    s.addStrokePoint(QPointF(20, 100), -1, 4, Qt::ControlModifier);
    s.addStrokePoint(QPointF(100, 100), -1, 4, Qt::ControlModifier);
    s.addStrokePoint(QPointF(150, 100), -1, 4, Qt::ControlModifier);
    auto item = s.makePenItem(Qt::black, 4, false, false);
    QCOMPARE(item->points.size(), 2);
    const QImage img = render([&](QPainter &p) { item->paint(p); });
    // Half of 3.5 px is 1.75, so ink spans about 98.25 to 101.75: row 101 is partly covered, rows
    // 96 and 103 are bare.
    QVERIFY(isInk(img, 80, 101));
    QVERIFY(!isInk(img, 80, 103));
    QVERIFY(!isInk(img, 80, 96));
}

void TestStrokes::singleClickDot()
{
    StrokeSampler s;
    s.addStrokePoint(QPointF(100, 100), -1, 10, {});
    auto item = s.makePenItem(Qt::black, 10, false, false);
    const QImage img = render([&](QPainter &p) { item->paint(p); });
    QCOMPARE(QColor(img.pixel(100, 100)), QColor(Qt::black));
    // Ink 3 px from the centre and none at 6 px brackets the dot's radius.
    QVERIFY(isInk(img, 103, 100));
    QVERIFY(!isInk(img, 106, 100));
    QVERIFY(!isInk(img, 100, 106));
    // The live preview of a single point shows nothing.
    const QImage preview =
        render([&](QPainter &p) { paintStrokePreview(p, s.strokePoints, Qt::black, 10, false); });
    QVERIFY(!isInk(preview, 100, 100));
}

void TestStrokes::preview()
{
    const QVector<PenPoint> pts{{20, 100, 8}, {180, 100, 8}};
    // Highlighter preview is 2.5 x W wide (half 10 for W = 8), translucent.
    const QImage h = render([&](QPainter &p) { paintStrokePreview(p, pts, Qt::red, 8, true); });
    QVERIFY(isInk(h, 100, 108));
    QVERIFY(!isInk(h, 100, 112));
    const QColor c = h.pixelColor(100, 100);
    // Opaque red would have green at 0; a high green value means the white paper shows through.
    QVERIFY(c.green() > 100 && c.red() == 255);
    // Plain preview: segments 0.7 * (8 + 1) = 6.3 px wide.
    const QImage v = render([&](QPainter &p) { paintStrokePreview(p, pts, Qt::red, 8, false); });
    QVERIFY(isInk(v, 100, 102));
    QVERIFY(!isInk(v, 100, 105));
    QCOMPARE(QColor(v.pixel(100, 100)), QColor(Qt::red));
}

void TestStrokes::shiftKeepsHorizontal()
{
    const QPoint press(50, 50);
    StrokeSampler s;
    s.addStrokePoint(press, -1, 4, Qt::ShiftModifier);
    // The position is pinned to the axis before the sampler sees it. From (50, 50) to (120, 61)
    // the move is 70 across and 11 down, so y goes back to 50.
    s.addStrokePoint(constrainAxis(press, QPoint(90, 58)), -1, 4, Qt::ShiftModifier);
    s.addStrokePoint(constrainAxis(press, QPoint(120, 61)), -1, 4, Qt::ShiftModifier);
    auto item = s.makePenItem(Qt::black, 4, false, false);
    QCOMPARE(item->points.size(), 2);
    QCOMPARE(item->points[1].x, 120.0);
    QCOMPARE(item->points[1].y, 50.0);
    // The QPointF form must keep fractions: 30.25 down beats 2.5 across, so only x snaps back.
    QCOMPARE(constrainAxis(QPointF(50, 50), QPointF(52.5, 80.25)), QPointF(50, 80.25));
}

QTEST_MAIN(TestStrokes)
#include "tst_strokes.moc"
