/*
 * Checks the geometry, hit testing, scaling, moving, cloning and painting of the annotation items.
 * Small builder functions create red items, and the _data() slots put them in tables beside
 * results worked out by hand. The matching slot fetches a row, runs the operation and compares a
 * rectangle, a hit, some pixels or the dumpItem() text of the item. Items are held by shared
 * pointer, so a test that moves, scales or turns its item changes the very object stored in the
 * row; a new row should build its own item. Painting tests render to an image and look for pixels
 * that differ from the background.
 */
#include "annotate/items.h"
#include "itemdump.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

static ItemPtr line(QPoint a, QPoint b, int w)
{
    auto i = make<LineItem>(Qt::red, w);
    i->start = a;
    i->end = b;
    return i;
}
// The angle is in degrees and turns the arrow about the middle of its bounds; start and end keep
// their unrotated values.
static ItemPtr arrow(QPoint a, QPoint b, int w, double angle = 0)
{
    auto i = make<ArrowItem>(Qt::red, w);
    i->start = a;
    i->end = b;
    i->angle = angle;
    return i;
}
static ItemPtr rectItem(QRect r, int w, double angle = 0, bool filled = false)
{
    auto i = make<RectItem>(Qt::red, w);
    i->rect = r;
    i->angle = angle;
    i->filled = filled;
    return i;
}
static ItemPtr circle(QRect r, int w)
{
    auto i = make<CircleItem>(Qt::red, w);
    i->rect = r;
    return i;
}
static ItemPtr polygon(QVector<QPoint> pts, int w, double angle = 0)
{
    auto i = make<PolygonItem>(Qt::red, w);
    i->points = pts;
    i->angle = angle;
    return i;
}
// Width is stored twice: w on the item, and a width of its own in each PenPoint. Scaling changes
// the point widths but not w, so tables have to give both.
static ItemPtr pen(QVector<PenPoint> pts, int w)
{
    auto i = make<PenItem>(Qt::red, w);
    i->points = pts;
    return i;
}
static ItemPtr step(QPoint p, int w, double factor = 1.0)
{
    auto i = make<StepItem>(Qt::red, w);
    i->position = p;
    i->number = 3;
    i->scaleFactor = factor;
    return i;
}
// The point p is the left end of the first line's baseline, not the top left corner: the bounds
// start one font ascent above it.
static ItemPtr text(QPoint p, const QString &t)
{
    auto i = make<TextItem>(Qt::red, 4);
    i->position = p;
    i->text = t;
    // The platform may substitute another font for this one, so expectations on text are computed
    // with QFontMetrics rather than written as fixed numbers.
    i->font = QFont(QStringLiteral("Arial"), 18, QFont::Bold);
    return i;
}
static ItemPtr image(QRect r, QColor fill = Qt::blue)
{
    auto i = make<ImageItem>(Qt::red, 4);
    // A 2x2 pixmap of one colour is enough: it is stretched to the rectangle when painted, and a
    // single colour keeps the result independent of how the stretching interpolates.
    QPixmap pm(2, 2);
    pm.fill(fill);
    i->pixmap = pm;
    i->rect = r;
    return i;
}

// Builds a rectangle from inclusive corners, so span(0, 0, 99, 49) is 100 x 50 pixels. This
// matches the way QRect::right() and bottom() name the last pixel inside, one less than left +
// width.
static QRect span(int l, int t, int r, int b)
{
    return QRect(QPoint(l, t), QPoint(r, b));
}

// Blank means exactly opaque white. A faint anti-aliased edge already counts as ink, so pixels
// expected to be blank must lie clear of the shape's edge.
static bool isInk(QRgb c)
{
    return c != qRgb(255, 255, 255);
}

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row. A
// member named like a free function or builder hides it inside the class, which is why some calls
// below need a leading ::.
class TestItems : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void boundingRect_data();
    void boundingRect();
    void textBounds();
    void textLinesPaintedAndMeasured_data();
    void textLinesPaintedAndMeasured();
    void stepDigitGrowsWithTheCircle();
    void turnedTextAndImagesPaintTurned();
    void contains_data();
    void contains();
    void hitTestTopmost();
    void scale_data();
    void scale();
    void moveBy_data();
    void moveBy();
    void cloneIsIndependent_data();
    void cloneIsIndependent();
    void rotationHonoured_data();
    void rotationHonoured();
    void centerIsBoundsMiddle();
    void arrowPolygonShape();
    void paintPixels_data();
    void paintPixels();
    void textLinesOneBelowTheOther();
    void polygonWithOnePointPaintsNothing();
};

void TestItems::defaults()
{
    RectItem r;
    QVERIFY(!r.color.isValid());
    QCOMPARE(r.width, 0);
    QCOMPARE(r.angle, 0.0);
    QVERIFY(r.rect.isNull());
    // A default QRect and QRect(0, 0, 0, 0) are the same value, both with width and height 0, so
    // either form may be used to test for an unset rectangle.
    QCOMPARE(r.rect, QRect(0, 0, 0, 0));
    QVERIFY(!r.dashed && !r.filled);
    StepItem s;
    QCOMPARE(s.number, 0);
    QCOMPARE(s.scaleFactor, 1.0);
    TextItem t;
    QCOMPARE(t.scaleFactor, 1.0);
    QVERIFY(t.text.isEmpty());
    ImageItem im;
    QVERIFY(im.pixmap.isNull());
    PenItem p;
    QVERIFY(p.points.isEmpty() && !p.highlighter && !p.dashed);
}

void TestItems::boundingRect_data()
{
    QTest::addColumn<ItemPtr>("item");
    QTest::addColumn<QRect>("bounds");
    // The stroke width is added on all four sides of the end points' box: x runs from 10 - 3 to 50
    // + 3, y from 5 - 3 to 20 + 3. Swapping the end points must not change the result.
    QTest::newRow("line") << line({10, 20}, {50, 5}, 3) << span(7, 2, 53, 23);
    QTest::newRow("line reversed") << line({50, 5}, {10, 20}, 3) << span(7, 2, 53, 23);
    QTest::newRow("arrow") << arrow({100, 50}, {10, 80}, 4) << span(6, 46, 104, 84);
    QTest::newRow("arrow reversed") << arrow({10, 80}, {100, 50}, 4) << span(6, 46, 104, 84);
    // The box with margin is (-2, -2), 105 x 25, and turns about its centre pixel (50, 10). After
    // a quarter turn it is 25 wide from x = 37 and 105 high from y = -42, so the last pixels are
    // 61 and 62.
    QTest::newRow("arrow rotated") << arrow({0, 0}, {100, 20}, 2, 90) << span(37, -42, 61, 62);
    QTest::newRow("arrow rotated reversed") << arrow({100, 20}, {0, 0}, 2, 90) << span(37, -42, 61, 62);
    QTest::newRow("rect 1x1") << rectItem(QRect(10, 10, 1, 1), 4) << span(6, 6, 14, 14);
    QTest::newRow("rect") << rectItem(QRect(10, 20, 30, 40), 5) << span(5, 15, 44, 64);
    // With the margin the box is 204 x 24 from (-2, -2). Turned about (99, 9) it spans 86 to 110
    // and -92 to 112 as real edges, hence 109 and 111 as last pixels.
    QTest::newRow("rect rotated 90") << rectItem(QRect(0, 0, 200, 20), 2, 90) << span(86, -92, 109, 111);
    // Rounding outward after a turn must absorb floating-point noise. An angle this small has to
    // give the unrotated bounds, not a box one pixel larger.
    QTest::newRow("rect tiny angle") << rectItem(QRect(0, 0, 200, 20), 2, 1e-13) << span(-2, -2, 201, 21);
    QTest::newRow("circle") << circle(QRect(10, 20, 30, 40), 5) << span(5, 15, 44, 64);
    // Without points there is no place to put a margin, so the result is a null rectangle and not
    // one of the stroke's size around the origin.
    QTest::newRow("polygon empty") << polygon({}, 2) << QRect();
    QTest::newRow("polygon") << polygon({{10, 10}, {50, 20}, {30, 60}}, 2) << span(8, 8, 52, 62);
    QTest::newRow("polygon one point") << polygon({{10, 10}}, 2) << span(8, 8, 12, 12);
    QTest::newRow("pen empty") << pen({}, 3) << QRect();
    // Coordinates are cut to whole numbers before the margin is added: 1.7 becomes 1 and then -2,
    // and 10.9 becomes 10 and then 13. Rounding would give -1 and 14.
    QTest::newRow("pen truncates") << pen({{1.7, 2.2, 3}, {10.9, 20.5, 3}}, 3) << span(-2, -1, 13, 23);
    // The highlighter flag leaves the margin at the plain width of 3.
    QTest::newRow("pen highlighter margin W") << [] {
        auto p = make<PenItem>(Qt::red, 3);
        p->points = {{0, 0, 3}, {10, 0, 3}};
        p->highlighter = true;
        return ItemPtr(p);
    }() << span(-3, -3, 13, 3);
    // Width 4 gives a radius of 14, so the box starts at 100 - 14 = 86 and is 28 wide.
    QTest::newRow("step") << step({100, 100}, 4) << QRect(86, 86, 28, 28);
    QTest::newRow("step scaled") << step({100, 100}, 4, 2.0) << QRect(72, 72, 56, 56);
    // The scaled radius is cut, not rounded: 14 * 1.07 = 14.98 stays 14.
    QTest::newRow("step radius truncated") << step({0, 0}, 4, 1.07) << QRect(-14, -14, 28, 28);
    QTest::newRow("image") << image(QRect(5, 5, 20, 10)) << QRect(5, 5, 20, 10);
}

void TestItems::boundingRect()
{
    QFETCH(ItemPtr, item);
    QFETCH(QRect, bounds);
    QCOMPARE(item->boundingRect(), bounds);
    // QRect equality alone says little about emptiness, so the null state is compared as well;
    // callers can tell an item without points from one with an extent.
    QCOMPARE(item->boundingRect().isNull(), bounds.isNull());
}

void TestItems::textBounds()
{
    auto t = std::static_pointer_cast<TextItem>(text({40, 100}, QStringLiteral("Hello")));
    const QFontMetrics fm(t->font);
    const QRect b = t->boundingRect();
    QCOMPARE(b, QRect(40, 100 - fm.ascent(), fm.horizontalAdvance(QStringLiteral("Hello")), fm.height()));
    QVERIFY(b.width() > 0);
    // Position is scaled per axis, but a font has one size, so the larger of the two factors, 2.0,
    // goes into scaleFactor. The stored font stays at 18 points and paintFont() applies the
    // factor, giving 36.
    t->scale(0.5, 2.0, QPointF(0, 0));
    QCOMPARE(t->position, QPoint(20, 200));
    QCOMPARE(t->scaleFactor, 2.0);
    QCOMPARE(t->paintFont().pointSizeF(), 36.0);
    QCOMPARE(t->font.pointSizeF(), 18.0);
    // Scaling moved the item as well; putting it back leaves the font size as the one difference
    // from the first measurement.
    t->position = QPoint(40, 100);
    QVERIFY(t->boundingRect().height() > b.height() * 3 / 2);
}

void TestItems::textLinesPaintedAndMeasured_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("one") << "Hello" << 1;
    QTest::newRow("three") << "Hello\nWorld 123\nthird line" << 3;
    // The blank line counts for the height, giving three rows, but leaves no ink, so two bands are
    // expected.
    QTest::newRow("a blank line between") << "ab\n\ncd" << 2;
}

void TestItems::textLinesPaintedAndMeasured()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    // The fetched QString named text hides the builder here, hence the :: prefix.
    auto t = std::static_pointer_cast<TextItem>(::text({10, 40}, text));
    t->color = Qt::black;
    const QFontMetrics fm(t->paintFont());
    const QRect b = t->boundingRect();
    const int rowsOfText = text.count('\n') + 1;
    // The first line takes the full font height and each further one adds a line spacing, which
    // may differ from the height by the font's leading.
    QCOMPARE(b.height(), fm.height() + (rowsOfText - 1) * fm.lineSpacing());
    int widest = 0;
    for (const QString &line : text.split('\n'))
        widest = qMax(widest, fm.horizontalAdvance(line));
    QCOMPARE(b.width(), widest);

    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    t->paint(p);
    p.end();
    // Bands of rows with ink, all within the bounds.
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        // The scan of a row stops at its first dark pixel. The threshold of 128 skips light
        // anti-aliased fringes, which could otherwise join two lines into one band.
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        // Just the row is tested: b.left() serves as an x known to be inside, and one row of slack
        // above and below allows for anti-aliasing.
        if (ink) QVERIFY2(b.adjusted(0, -1, 0, 1).contains(QPoint(b.left(), y)), qPrintable(QString::number(y)));
        // A band is counted on the change from a row without ink to one with it, so a text line of
        // many rows counts once.
        if (ink && !inBand) ++bands;
        inBand = ink;
    }
    QCOMPARE(bands, lines);
}

void TestItems::turnedTextAndImagesPaintTurned()
{
    // A wide black bar turned a quarter: its ink runs down instead of across.
    const auto inkBounds = [](const ItemPtr &item) {
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        item->paint(p);
        p.end();
        // Starts as a null rectangle; uniting a null rectangle with a pixel yields just that
        // pixel, so the first dark pixel sets the box without pulling in the origin.
        QRect ink;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
        return ink;
    };
    auto bar = std::static_pointer_cast<ImageItem>(image(QRect(50, 140, 200, 20), Qt::black));
    auto words = std::static_pointer_cast<TextItem>(::text({60, 160}, QStringLiteral("MMMMMMMM")));
    words->color = Qt::black;
    // The list shares ownership with bar and words, so setting the angle through item turns those
    // same objects.
    for (const ItemPtr &item : ItemList{bar, words}) {
        const QRect flat = inkBounds(item);
        // The shape has to be clearly wide before the turn, otherwise the tall result after it
        // would prove nothing.
        QVERIFY(flat.width() > 2 * flat.height());
        item->angle = 90;
        const QRect turned = inkBounds(item);
        QVERIFY2(turned.height() > 2 * turned.width(), qPrintable(QStringLiteral("%1x%2").arg(turned.width()).arg(turned.height())));
        // Two pixels of slack cover anti-aliasing and rounding at the turned edges.
        QVERIFY(item->boundingRect().adjusted(-2, -2, 2, 2).contains(turned));
    }
}

void TestItems::stepDigitGrowsWithTheCircle()
{
    const auto digitWidth = [](double factor) {
        StepItem step;
        step.position = QPoint(100, 100);
        step.number = 8;
        step.width = 4;
        step.color = Qt::black;
        step.scaleFactor = factor;
        QImage image(200, 200, QImage::Format_RGB32);
        // Canvas and circle are both black, so the white digit is all that stands out and its
        // width can be read from the bright pixels.
        image.fill(Qt::black);
        QPainter p(&image);
        step.paint(p);
        p.end();
        int left = 200, right = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (qGray(image.pixel(x, y)) > 200) left = qMin(left, x), right = qMax(right, x);
        return right - left + 1;
    };
    const int normal = digitWidth(1.0), doubled = digitWidth(2.0);
    // Three pixels of slack cover the rounding of glyph edges: a digit 10 pixels wide must become
    // at least 17. A digit that kept its size while the circle grew would fail.
    QVERIFY2(doubled >= 2 * normal - 3, qPrintable(QStringLiteral("%1 %2").arg(normal).arg(doubled)));
}

void TestItems::contains_data()
{
    QTest::addColumn<ItemPtr>("item");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("hit");
    // 200 x 20 with centre (99, 9).
    QTest::newRow("rotated rect above") << rectItem(QRect(0, 0, 200, 20), 2, 90) << QPoint(99, -41) << true;
    QTest::newRow("rotated rect right") << rectItem(QRect(0, 0, 200, 20), 2, 90) << QPoint(149, 9) << false;
    QTest::newRow("rect above") << rectItem(QRect(0, 0, 200, 20), 2) << QPoint(99, -41) << false;
    // Changes the given item and returns the same pointer; each call here gets a newly built
    // image, so no other row is affected.
    const auto turned = [](ItemPtr item) {
        item->angle = 90;
        return item;
    };
    QTest::newRow("rotated image above") << turned(image(QRect(0, 0, 200, 20))) << QPoint(99, -41) << true;
    QTest::newRow("rotated image right") << turned(image(QRect(0, 0, 200, 20))) << QPoint(190, 9) << false;
    QTest::newRow("image right") << image(QRect(0, 0, 200, 20)) << QPoint(190, 9) << true;
    QTest::newRow("rect right") << rectItem(QRect(0, 0, 200, 20), 2) << QPoint(149, 9) << true;
    QTest::newRow("rect 1x1 on") << rectItem(QRect(10, 10, 1, 1), 4) << QPoint(10, 10) << true;
    // For rectangles the stroke width adds nothing to the hit area: with width 4 the neighbouring
    // pixel is still a miss, although boundingRect() reaches 4 pixels further.
    QTest::newRow("rect 1x1 beside") << rectItem(QRect(10, 10, 1, 1), 4) << QPoint(11, 10) << false;
    QTest::newRow("rect edge") << rectItem(span(0, 0, 99, 49), 2) << QPoint(99, 49) << true;
    QTest::newRow("rect past edge") << rectItem(span(0, 0, 99, 49), 2) << QPoint(100, 49) << false;
    // A circle is hit anywhere in its rectangle, including the corners that the ellipse leaves
    // unpainted.
    QTest::newRow("ellipse corner tl") << circle(span(0, 0, 99, 49), 2) << QPoint(0, 0) << true;
    QTest::newRow("ellipse corner br") << circle(span(0, 0, 99, 49), 2) << QPoint(99, 49) << true;
    // Width 2 reaches 6 pixels to each side, so thin lines stay easy to click. The square cap
    // extends the same 6 pixels past the end, to x = 106.
    QTest::newRow("line stroke edge") << line({0, 0}, {100, 0}, 2) << QPoint(50, 6) << true;
    QTest::newRow("line stroke out") << line({0, 0}, {100, 0}, 2) << QPoint(50, 7) << false;
    QTest::newRow("line square cap") << line({0, 0}, {100, 0}, 2) << QPoint(106, 0) << true;
    QTest::newRow("line past cap") << line({0, 0}, {100, 0}, 2) << QPoint(107, 0) << false;
    // The band is W + 15 wide with a minimum. Width 10 gives 25, or 12.5 to each side, so 12 hits
    // and 13 misses; width 2 would give 8.5 but still reaches 10.
    QTest::newRow("arrow min width in") << arrow({0, 0}, {100, 0}, 2) << QPoint(50, 10) << true;
    QTest::newRow("arrow min width out") << arrow({0, 0}, {100, 0}, 2) << QPoint(50, 11) << false;
    QTest::newRow("arrow W+15 in") << arrow({0, 0}, {100, 0}, 10) << QPoint(50, 12) << true;
    QTest::newRow("arrow W+15 out") << arrow({0, 0}, {100, 0}, 10) << QPoint(50, 13) << false;
    // Turned about (50, 0), the arrow runs along x = 50 from y = -50 to 50. The point (50, 40) is
    // on it, and (90, 0), on the unrotated arrow, now lies 40 pixels away.
    QTest::newRow("arrow rotated hit") << arrow({0, 0}, {100, 0}, 2, 90) << QPoint(50, 40) << true;
    QTest::newRow("arrow rotated miss") << arrow({0, 0}, {100, 0}, 2, 90) << QPoint(90, 0) << false;
    // The point is inside the arrow's bounding box but about 57 pixels from its axis, so a plain
    // box test would wrongly hit.
    QTest::newRow("arrow beside diagonal") << arrow({0, 0}, {100, 100}, 2) << QPoint(90, 10) << false;
    // An arrow without length keeps a square hit area around its point: 9 pixels off on both axes
    // still hits, although that is nearly 13 in a straight line.
    QTest::newRow("zero-length arrow on it") << arrow({50, 50}, {50, 50}, 2) << QPoint(59, 41) << true;
    QTest::newRow("zero-length arrow origin") << arrow({50, 50}, {50, 50}, 2) << QPoint(0, 0) << false;
    QTest::newRow("zero-length line") << line({50, 50}, {50, 50}, 2) << QPoint(56, 50) << true;
    QTest::newRow("polygon empty") << polygon({}, 2) << QPoint(0, 0) << false;
    // Polygons are tested by the box of their points: (90, 90) lies outside the triangle yet hits,
    // and x = 101 misses because the stroke is not counted.
    QTest::newRow("polygon bounds") << polygon({{0, 0}, {100, 0}, {0, 100}}, 2) << QPoint(90, 90) << true;
    QTest::newRow("polygon outside") << polygon({{0, 0}, {100, 0}, {0, 100}}, 2) << QPoint(101, 0) << false;
    QTest::newRow("polygon rotated") << polygon({{0, 0}, {200, 0}, {200, 20}}, 2, 90) << QPoint(100, -40)
                                     << true;
    // Width 4 reaches between 9 and 10 pixels from the stroke's axis; a single point has the same
    // reach around it.
    QTest::newRow("pen in") << pen({{0, 0, 4}, {100, 0, 4}}, 4) << QPoint(50, 9) << true;
    QTest::newRow("pen out") << pen({{0, 0, 4}, {100, 0, 4}}, 4) << QPoint(50, 10) << false;
    QTest::newRow("pen empty") << pen({}, 4) << QPoint(0, 0) << false;
    QTest::newRow("pen dot in") << pen({{50, 50, 4}}, 4) << QPoint(59, 50) << true;
    QTest::newRow("pen dot out") << pen({{50, 50, 4}}, 4) << QPoint(60, 50) << false;
    // The whole 28 x 28 square hits, corners included, although they lie about 20 pixels from the
    // centre of a circle of radius 14.
    QTest::newRow("step tl") << step({100, 100}, 4) << QPoint(86, 86) << true;
    QTest::newRow("step br") << step({100, 100}, 4) << QPoint(113, 113) << true;
    QTest::newRow("step out") << step({100, 100}, 4) << QPoint(114, 100) << false;
    // Text gets 5 extra pixels to the left of its bounds, so x = 35 is the last column that hits.
    QTest::newRow("text margin") << text({40, 100}, "Hi") << QPoint(35, 100) << true;
    QTest::newRow("text past margin") << text({40, 100}, "Hi") << QPoint(34, 100) << false;
    QTest::newRow("image in") << image(QRect(10, 10, 20, 20)) << QPoint(29, 29) << true;
    QTest::newRow("image out") << image(QRect(10, 10, 20, 20)) << QPoint(30, 30) << false;
}

void TestItems::contains()
{
    QFETCH(ItemPtr, item);
    QFETCH(QPoint, point);
    QFETCH(bool, hit);
    QCOMPARE(item->contains(point), hit);
}

void TestItems::hitTestTopmost()
{
    // The squares overlap from 25 to 49. List order is stacking order, so in the overlap the later
    // index wins, and -1 reports that nothing was hit.
    ItemList items{rectItem(QRect(0, 0, 50, 50), 2), rectItem(QRect(25, 25, 50, 50), 2)};
    QCOMPARE(::hitTestTopmost(items, QPoint(30, 30)), 1);
    QCOMPARE(::hitTestTopmost(items, QPoint(5, 5)), 0);
    QCOMPARE(::hitTestTopmost(items, QPoint(200, 200)), -1);
    QCOMPARE(::hitTestTopmost(ItemList(), QPoint(0, 0)), -1);
}

void TestItems::scale_data()
{
    QTest::addColumn<ItemPtr>("item");
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<ItemPtr>("expected");
    // Lines drop the fraction, so 21 * 0.5 = 10.5 gives 10. The next row shows that this goes
    // toward zero: -1.5 gives -1, not -2.
    QTest::newRow("line truncates") << line({10, 10}, {21, 30}, 2) << 0.5 << 0.5 << QPointF(0, 0)
                                    << line({5, 5}, {10, 15}, 2);
    QTest::newRow("line toward zero")
        << line({-3, -3}, {3, 3}, 2) << 0.5 << 0.5 << QPointF(0, 0) << line({-1, -1}, {1, 1}, 2);
    QTest::newRow("arrow about origin")
        << arrow({10, 10}, {30, 20}, 2) << 2.0 << 1.0 << QPointF(10, 10) << arrow({10, 10}, {50, 20}, 2);
    // Rectangles scale their inclusive corners and round halves up: 9 * 1.5 = 13.5 gives 14, and
    // in the next row -1.5 gives -1.
    QTest::newRow("rect rounds up") << rectItem(span(0, 0, 9, 9), 2) << 1.5 << 1.5 << QPointF(0, 0)
                                    << rectItem(span(0, 0, 14, 14), 2);
    QTest::newRow("rect halves up negative")
        << rectItem(span(-3, -3, 4, 4), 2) << 0.5 << 0.5 << QPointF(0, 0) << rectItem(span(-1, -1, 2, 2), 2);
    // Measured from x = 100, the left edge 0 lands on 99 and the right edge 99 on 99.99, rounded
    // to 100. The sliver stays two pixels wide and does not vanish.
    QTest::newRow("rect sliver") << rectItem(span(0, 0, 99, 49), 2) << 0.01 << 1.0 << QPointF(100, 0)
                                 << rectItem(span(99, 0, 100, 49), 2);
    // A negative factor swaps the sides, 10 to -10 and 20 to -20; the result must be normalised so
    // that left stays below right.
    QTest::newRow("circle flipped normalised") << circle(span(10, 10, 20, 20), 2) << -1.0 << 1.0
                                               << QPointF(0, 0) << circle(span(-20, 10, -10, 20), 2);
    QTest::newRow("polygon truncates")
        << polygon({{10, 10}, {15, 25}}, 2) << 0.5 << 0.5 << QPointF(0, 0) << polygon({{5, 5}, {7, 12}}, 2);
    // Points keep their fractions, and their widths grow by the mean of the factors, (2 + 1) / 2 =
    // 1.5, so 4 becomes 6. The item's own width stays 4.
    QTest::newRow("pen reals and width") << pen({{10, 10, 4}, {11, 13, 2}}, 4) << 2.0 << 1.0 << QPointF(0, 0)
                                         << pen({{20, 10, 6}, {22, 13, 3}}, 4);
    // A circle cannot stretch on one axis, so the larger absolute factor sets its size, here 2.0
    // and in the next row 3 from -3.0. The position still follows each axis separately.
    QTest::newRow("step doubles radius")
        << step({100, 100}, 4) << 2.0 << 0.5 << QPointF(0, 0) << step({200, 50}, 4, 2.0);
    QTest::newRow("step negative factor")
        << step({100, 100}, 4) << 1.0 << -3.0 << QPointF(0, 0) << step({100, -300}, 4, 3.0);
    QTest::newRow("image") << image(span(10, 10, 19, 19)) << 2.0 << 2.0 << QPointF(10, 10)
                           << ItemPtr(); // filled below: same pixmap
}

void TestItems::scale()
{
    QFETCH(ItemPtr, item);
    QFETCH(double, sx);
    QFETCH(double, sy);
    QFETCH(QPointF, origin);
    QFETCH(ItemPtr, expected);
    // A null expectation marks the image row. Cloning before scale() carries the same pixmap and
    // the original other fields into the expectation. The right edge is 10 + (19 - 10) * 2 = 28,
    // as inclusive corners are scaled.
    if (!expected) {
        auto e = std::static_pointer_cast<ImageItem>(item->clone());
        e->rect = span(10, 10, 28, 28);
        expected = e;
    }
    item->scale(sx, sy, origin);
    QCOMPARE(dumpItem(item), dumpItem(expected));
}

void TestItems::moveBy_data()
{
    QTest::addColumn<ItemPtr>("item");
    QTest::addColumn<ItemPtr>("expected");
    QTest::newRow("line") << line({1, 2}, {3, 4}, 2) << line({11, -3}, {13, -1}, 2);
    QTest::newRow("arrow") << arrow({1, 2}, {3, 4}, 2) << arrow({11, -3}, {13, -1}, 2);
    QTest::newRow("rect") << rectItem(span(1, 2, 3, 4), 2) << rectItem(span(11, -3, 13, -1), 2);
    QTest::newRow("circle") << circle(span(1, 2, 3, 4), 2) << circle(span(11, -3, 13, -1), 2);
    QTest::newRow("polygon") << polygon({{1, 2}, {3, 4}}, 2) << polygon({{11, -3}, {13, -1}}, 2);
    // The fractional part survives the whole-number move, 1.5 + 10 = 11.5, and the point width is
    // untouched.
    QTest::newRow("pen") << pen({{1.5, 2, 3}}, 2) << pen({{11.5, -3, 3}}, 2);
    QTest::newRow("step") << step({1, 2}, 2) << step({11, -3}, 2);
    QTest::newRow("text") << text({1, 2}, "a") << text({11, -3}, "a");
}

void TestItems::moveBy()
{
    QFETCH(ItemPtr, item);
    QFETCH(ItemPtr, expected);
    item->moveBy(10, -5);
    QCOMPARE(dumpItem(item), dumpItem(expected));
}

void TestItems::cloneIsIndependent_data()
{
    QTest::addColumn<ItemPtr>("item");
    QTest::newRow("line") << line({1, 2}, {30, 40}, 2);
    QTest::newRow("arrow") << arrow({1, 2}, {30, 40}, 2, 15);
    QTest::newRow("rect") << rectItem(span(1, 2, 30, 40), 2, 20, true);
    QTest::newRow("circle") << circle(span(1, 2, 30, 40), 2);
    QTest::newRow("polygon") << polygon({{1, 2}, {30, 40}, {5, 50}}, 2, 33);
    QTest::newRow("pen") << pen({{1.5, 2, 3}, {20, 20, 2}}, 2);
    QTest::newRow("step") << step({1, 2}, 2, 1.5);
    QTest::newRow("text") << text({1, 2}, "abc");
    QTest::newRow("image") << image(QRect(1, 2, 30, 40));
}

void TestItems::cloneIsIndependent()
{
    QFETCH(ItemPtr, item);
    const QString before = dumpItem(item);
    ItemPtr copy = item->clone();
    QVERIFY(copy.get() != item.get());
    // The pointers have the base type, so typeid on the objects is needed to show that clone()
    // kept the concrete kind.
    QCOMPARE(typeid(*copy).name(), typeid(*item).name());
    QCOMPARE(dumpItem(copy), before);
    // Equality had to be checked before this point. Now position, size, colour and angle of the
    // copy change, and any data still shared with the original would show up in its dump.
    copy->moveBy(7, 9);
    copy->scale(2, 3, QPointF(1, 1));
    copy->color = Qt::green;
    copy->angle += 10;
    QCOMPARE(dumpItem(item), before);
    QVERIFY(dumpItem(copy) != before);

    const ItemList list{item};
    const ItemList copies = cloneItems(list);
    QCOMPARE(copies.size(), 1);
    QVERIFY(copies.first().get() != item.get());
    QCOMPARE(dumpItem(copies.first()), before);
}

void TestItems::rotationHonoured_data()
{
    QTest::addColumn<ItemPtr>("item");
    QTest::addColumn<bool>("turns");
    // A line turns by its end points, not by an angle; every other kind honours its angle.
    QTest::newRow("line") << line({20, 20}, {120, 60}, 4) << false;
    QTest::newRow("step") << step({100, 100}, 4) << true;
    QTest::newRow("text") << text({40, 100}, "Rot") << true;
    QTest::newRow("image") << image(QRect(30, 30, 80, 40)) << true;
}

void TestItems::rotationHonoured()
{
    QFETCH(ItemPtr, item);
    QFETCH(bool, turns);
    // Bounds and rendering must be taken before the angle is set, since the item itself is changed
    // and not a copy.
    const QRect bounds = item->boundingRect();
    const QImage before = renderItem(item, QSize(200, 200));
    item->angle = 45;
    QCOMPARE(renderItem(item, QSize(200, 200)) != before, turns);
    // An item that ignores the angle when painting must ignore it in its bounds too, or the two
    // would disagree.
    if (!turns) QCOMPARE(item->boundingRect(), bounds);
    // What it paints stays within its bounds.
    const QImage after = renderItem(item, QSize(200, 200));
    const QRect grown = item->boundingRect().adjusted(-2, -2, 2, 2);
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (isInk(after.pixel(x, y))) QVERIFY2(grown.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

void TestItems::centerIsBoundsMiddle()
{
    // The middle is a whole pixel with the fraction cut toward zero: 4.5 gives 4, and below -5.5
    // gives -5 rather than -6.
    QCOMPARE(rectItem(span(0, 0, 9, 9), 2)->center(), QPointF(4, 4));
    QCOMPARE(rectItem(span(-11, -11, 0, 0), 0)->center(), QPointF(-5, -5));
}

void TestItems::arrowPolygonShape()
{
    // Below a length of about 3 no polygon is made: (2, 2) is 2.83 long and yields nothing, while
    // 3 is enough. Painting then needs another shape for such short arrows.
    QVERIFY(arrowPolygon(QPointF(0, 0), QPointF(2, 2), 4).isEmpty());
    QVERIFY(!arrowPolygon(QPointF(0, 0), QPointF(3, 0), 4).isEmpty());
    // Long arrow: head 2.5W + 28 = 38, half width 1.2W + 10 = 14.8, neck 1.4W = 5.6.
    const QPolygonF p = arrowPolygon(QPointF(10, 50), QPointF(190, 50), 4);
    QCOMPARE(p.size(), 7);
    // The points run from the tail along one side over neck and head corner to the tip, then back
    // along the mirrored side to the tail. The head starts at 190 - 38 = 152.
    QCOMPARE(p[0], QPointF(10, 50));
    QCOMPARE(p[1], QPointF(152, 55.6));
    QCOMPARE(p[2], QPointF(152, 64.8));
    QCOMPARE(p[3], QPointF(190, 50));
    QCOMPARE(p[4], QPointF(152, 35.2));
    QCOMPARE(p[5], QPointF(152, 44.4));
    QCOMPARE(p[6], QPointF(10, 50));
    // Short arrow: head is half the length, the rest shrinks with it.
    const QPolygonF s = arrowPolygon(QPointF(0, 0), QPointF(0, 20), 10);
    // Length 20 limits the head to 10, where the full formula would give 2.5 * 10 + 28 = 53. The
    // half width of 8 is 0.8 of that head, and the neck of 6.4 is 0.8 of the half width.
    QCOMPARE(s[2], QPointF(-8, 10));
    QCOMPARE(s[1], QPointF(-6.4, 10));
}

void TestItems::paintPixels_data()
{
    QTest::addColumn<ItemPtr>("item");
    QTest::addColumn<QPoint>("inked");
    QTest::addColumn<QPoint>("blank");
    QTest::newRow("filled rect inside")
        << rectItem(QRect(10, 10, 30, 20), 2, 0, true) << QPoint(25, 20) << QPoint(50, 20);
    QTest::newRow("outline rect hollow")
        << rectItem(QRect(10, 10, 30, 20), 2) << QPoint(10, 20) << QPoint(25, 20);
    // Turned about (99, 109), the bar covers x from about 89 to 109, so (150, 109), inside the
    // flat bar, must now be blank.
    QTest::newRow("rotated filled rect")
        << rectItem(QRect(0, 100, 200, 20), 2, 90, true) << QPoint(99, 60) << QPoint(150, 109);
    // Both points lie 10 below the axis. At x = 160 the head is still about 11.7 to each side,
    // while at 140 there is just the shaft, about 5 to each side.
    QTest::newRow("arrow head") << arrow({10, 50}, {190, 50}, 4) << QPoint(160, 60) << QPoint(140, 60);
    // A click with the arrow tool: a round dot like a pen click.
    QTest::newRow("arrow click dot") << arrow({50, 50}, {50, 50}, 6) << QPoint(52, 50) << QPoint(50, 55);
    // At length 2 arrowPolygon() is empty, so a plain line of the item's width must appear instead
    // of nothing.
    QTest::newRow("short arrow line") << arrow({50, 50}, {52, 50}, 6) << QPoint(51, 50) << QPoint(51, 56);
    QTest::newRow("step circle") << step({100, 100}, 4) << QPoint(89, 100) << QPoint(87, 87);
    QTest::newRow("filled ellipse") << [] {
        auto c = std::static_pointer_cast<CircleItem>(circle(QRect(10, 10, 100, 50), 2));
        c->filled = true;
        return ItemPtr(c);
    }() << QPoint(60, 35) << QPoint(12, 12);
    QTest::newRow("image stretched") << image(QRect(10, 10, 20, 20)) << QPoint(29, 29) << QPoint(31, 31);
    QTest::newRow("pen dot") << pen({{50, 50, 10}}, 10) << QPoint(53, 50) << QPoint(57, 50);
    QTest::newRow("pen segment") << pen({{20, 50, 4}, {120, 50, 4}}, 4) << QPoint(70, 51) << QPoint(70, 53);
    // The highlighter paints wider than a pen of the same width: 7 pixels from the axis is inked,
    // where the plain pen above is blank at 3.
    QTest::newRow("highlighter wide") << [] {
        auto p = make<PenItem>(Qt::red, 4);
        p->points = {{20, 50, 4}, {120, 50, 4}};
        p->highlighter = true;
        return ItemPtr(p);
    }() << QPoint(70, 57) << QPoint(70, 60);
}

void TestItems::paintPixels()
{
    QFETCH(ItemPtr, item);
    QFETCH(QPoint, inked);
    QFETCH(QPoint, blank);
    const QImage img = renderItem(item);
    QVERIFY2(isInk(img.pixel(inked)), qPrintable(QColor(img.pixel(inked)).name()));
    QVERIFY2(!isInk(img.pixel(blank)), qPrintable(QColor(img.pixel(blank)).name()));
}

void TestItems::textLinesOneBelowTheOther()
{
    auto t = std::static_pointer_cast<TextItem>(text({20, 100}, QStringLiteral("AB\nCD")));
    const QImage img = renderItem(t);
    const QFontMetrics fm(t->paintFont());
    int lowest = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (isInk(img.pixel(x, y))) lowest = y;
    // The second line lies a line spacing below the first.
    QVERIFY(lowest > 100 + fm.descent() + 1);
    QVERIFY(lowest <= 100 + fm.lineSpacing() + fm.descent() + 1);

    // Step label colour: red circle, white number.
    const QImage s = renderItem(step({100, 100}, 4));
    // The pixel is 11 left of the centre, inside the radius of 14 but clear of both the digit and
    // the anti-aliased rim, so an exact colour can be expected.
    QCOMPARE(QColor(s.pixel(89, 100)), QColor(Qt::red));
}

void TestItems::polygonWithOnePointPaintsNothing()
{
    const QImage blank = renderItem(polygon({}, 4));
    // A single point has non-null bounds but must leave the picture identical to that of an empty
    // polygon; from two points on something is drawn.
    QCOMPARE(renderItem(polygon({{50, 50}}, 4)), blank);
    QVERIFY(renderItem(polygon({{50, 50}, {100, 100}}, 4)) != blank);
}

// The macro creates the application object before the data slots run, which the QPixmap built in
// image() depends on. The moc include must follow because the Q_OBJECT class is declared in this
// source file.
QTEST_MAIN(TestItems)
#include "tst_items.moc"
