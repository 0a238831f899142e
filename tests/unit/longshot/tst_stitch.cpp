#include "longshot/stitch.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

namespace
{

// A page whose rows are all different: random colours with an opaque alpha.
QImage makePage(int width, int height, quint32 seed = 7, QImage::Format format = QImage::Format_RGB32)
{
    QImage page(width, height, QImage::Format_RGB32);
    QRandomGenerator gen(seed);
    for (int y = 0; y < height; ++y) {
        auto *px = reinterpret_cast<quint32 *>(page.scanLine(y));
        for (int x = 0; x < width; ++x)
            px[x] = 0xff000000u | (gen.generate() & 0x00ffffffu);
    }
    return format == QImage::Format_RGB32 ? page : page.convertToFormat(format);
}

// Frames of height h looking at the page scrolled by the running sum of the steps.
QList<QImage> scrollFrames(const QImage &page, int h, const QVector<int> &steps)
{
    QList<QImage> frames{page.copy(0, 0, page.width(), h)};
    int top = 0;
    for (int step : steps) {
        top += step;
        frames.append(page.copy(0, top, page.width(), h));
    }
    return frames;
}

QImage argb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Literal reading of the matching rule, through QImage::pixel, to check the fast search against.
int referenceOffset(const QImage &built, const QImage &frame)
{
    const int top = built.height() - 50;
    qint64 best = 2147483647;
    int bestOffset = 0;
    for (int j = 0; j <= frame.height() - 50; ++j) {
        qint64 d = 0;
        for (int t = 0; t < 50; t += 2) {
            for (int x = 0; x < built.width(); x += 4) {
                const QRgb a = built.pixel(x, top + t);
                const QRgb b = frame.pixel(x, j + t);
                d += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
            }
        }
        if (d < best) {
            best = d;
            bestOffset = j;
        }
    }
    return bestOffset;
}

QImage withNoise(const QImage &image, quint32 seed, int amplitude)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    QRandomGenerator gen(seed);
    for (int y = 0; y < out.height(); ++y) {
        auto *px = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int n = int(gen.bounded(2 * amplitude + 1)) - amplitude;
            // Alpha is scrambled too: it must not count.
            px[x] = qRgba(qBound(0, qRed(px[x]) + n, 255), qBound(0, qGreen(px[x]) - n, 255),
                          qBound(0, qBlue(px[x]) + n / 2, 255), int(gen.bounded(256)));
        }
    }
    return out;
}

// Literal reading of the joining rule, built on referenceOffset.
QImage referenceStitch(const QList<QImage> &frames)
{
    QImage r = frames.first();
    for (int k = 1; k < frames.size(); ++k) {
        const QImage &f = frames.at(k);
        const int b = referenceOffset(r, f);
        const int count = f.height() - (b + 50);
        if (b <= 5 || count <= 0) continue;
        QImage next(r.width(), r.height() + count, QImage::Format_ARGB32);
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, r);
        p.drawImage(QPoint(0, r.height()), f, QRect(0, b + 50, f.width(), count));
        p.end();
        r = next;
    }
    return r;
}

} // namespace

class TestStitch : public QObject
{
    Q_OBJECT
private slots:
    void stitch_data();
    void stitch();
    void offsetOfScrolledFrame();
    void offsetMatchesLiteralRule_data();
    void offsetMatchesLiteralRule();
    void noisyRecordingMatchesLiteralRule();
};

void TestStitch::stitch_data()
{
    QTest::addColumn<QList<QImage>>("frames");
    QTest::addColumn<QImage>("expected");

    QTest::newRow("no frames") << QList<QImage>() << QImage();

    const QImage page = makePage(64, 3000);
    const QImage single = page.copy(0, 0, 64, 400);
    QTest::newRow("one frame is returned as it is") << QList<QImage>{single} << single;

    const QImage low = makePage(64, 600, 3);
    QTest::newRow("frames under 50 rows give the first")
        << scrollFrames(low, 49, {10, 20, 30}) << low.copy(0, 0, 64, 49);

    // Scrolled by 120 in 400-row frames: strip at 230, rows 280..399 of the second frame appended.
    const QList<QImage> scrolled = scrollFrames(page, 400, {120});
    QImage expected520(64, 520, QImage::Format_ARGB32);
    {
        QPainter p(&expected520);
        p.drawImage(0, 0, scrolled[0]);
        p.drawImage(QPoint(0, 400), scrolled[1], QRect(0, 280, 64, 120));
    }
    QTest::newRow("scrolled by 120 grows to 520") << scrolled << expected520;
    QTest::newRow("other input formats")
        << scrollFrames(makePage(64, 3000, 7, QImage::Format_RGB888), 400, {120}) << expected520;

    QTest::newRow("unchanged content adds nothing") << scrollFrames(page, 400, {0, 0, 0}) << single;

    // Blank page end: a uniform strip against a frame whose top 49 rows have that colour matches at 0.
    QImage blankEnd = page.copy(0, 0, 64, 400);
    blankEnd.fill(Qt::white);
    {
        QPainter p(&blankEnd);
        p.drawImage(QPoint(0, 0), page, QRect(0, 0, 64, 350));
    }
    QImage whiteTop = page.copy(0, 1000, 64, 400);
    {
        QPainter p(&whiteTop);
        p.fillRect(0, 0, 64, 49, Qt::white);
    }
    QTest::newRow("uniform strip against uniform top is skipped")
        << QList<QImage>{blankEnd, whiteTop} << blankEnd;

    // Moving by H - 55 puts the strip at offset 5 (skipped); by H - 56 at 6 (H - 56 rows appended).
    QTest::newRow("best offset 5 skips") << scrollFrames(page, 400, {345}) << single;
    QTest::newRow("best offset 6 appends H - 56")
        << scrollFrames(page, 400, {344}) << argb(page.copy(0, 0, 64, 400 + 344));

    // The strip appears exactly at 100 and at 200: the smaller offset wins, H - 150 rows appended.
    QImage twice = makePage(64, 400, 11);
    {
        QPainter p(&twice);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 100), single, QRect(0, 350, 64, 50));
        p.drawImage(QPoint(0, 200), single, QRect(0, 350, 64, 50));
    }
    QImage tieExpected(64, 650, QImage::Format_ARGB32);
    {
        QPainter p(&tieExpected);
        p.drawImage(0, 0, single);
        p.drawImage(QPoint(0, 400), twice, QRect(0, 150, 64, 250));
    }
    QTest::newRow("tie takes the smaller offset") << QList<QImage>{single, twice} << tieExpected;

    // The same tie after a scroll whose offset (200) is measured first: the earlier offset still wins.
    const QImage second = page.copy(0, 150, 64, 400);
    QImage twiceLater = makePage(64, 400, 13);
    {
        QPainter p(&twiceLater);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 100), page, QRect(0, 500, 64, 50));
        p.drawImage(QPoint(0, 200), page, QRect(0, 500, 64, 50));
    }
    QImage laterExpected(64, 800, QImage::Format_ARGB32);
    {
        QPainter p(&laterExpected);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), page, QRect(0, 0, 64, 550));
        p.drawImage(QPoint(0, 550), twiceLater, QRect(0, 150, 64, 250));
    }
    QTest::newRow("tie after a scroll takes the smaller offset")
        << QList<QImage>{single, second, twiceLater} << laterExpected;

    // A long page scrolled by uneven steps below H - 55, with pauses, is rebuilt exactly.
    const QVector<int> steps{37, 0, 120, 244, 1, 6, 200, 0, 99, 243, 150, 75};
    int total = 0;
    for (int s : steps)
        total += s;
    const QImage wide = makePage(173, 3000, 21);
    QTest::newRow("long page with varying steps")
        << scrollFrames(wide, 300, steps) << argb(wide.copy(0, 0, 173, 300 + total));
}

void TestStitch::stitch()
{
    QFETCH(QList<QImage>, frames);
    QFETCH(QImage, expected);
    const QImage result = stitchFrames(frames);
    QCOMPARE(result.size(), expected.size());
    QCOMPARE(result.format(), expected.format());
    QVERIFY(result == expected);
}

void TestStitch::offsetOfScrolledFrame()
{
    const QImage page = makePage(64, 1000);
    QCOMPARE(stitchOffset(page.copy(0, 0, 64, 400), page.copy(0, 120, 64, 400)), 230);
    QCOMPARE(stitchOffset(page.copy(0, 0, 64, 400), page.copy(0, 0, 64, 400)), 350);
    QCOMPARE(stitchOffset(page.copy(0, 0, 64, 49), page.copy(0, 0, 64, 400)), 0);
}

void TestStitch::offsetMatchesLiteralRule_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("noise");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("odd width, clean") << 37 << 90 << 0 << 1u;
    QTest::newRow("odd width, noisy") << 37 << 90 << 40 << 2u;
    QTest::newRow("width 5, heavy noise") << 5 << 30 << 120 << 3u;
    QTest::newRow("wide, noisy") << 258 << 170 << 25 << 4u;
    QTest::newRow("pure noise, no overlap") << 101 << 500 << 0 << 5u;
}

void TestStitch::offsetMatchesLiteralRule()
{
    QFETCH(int, width);
    QFETCH(int, step);
    QFETCH(int, noise);
    QFETCH(quint32, seed);
    const QImage page = makePage(width, 1200, seed);
    const QImage built = page.copy(0, 0, width, 300);
    QImage frame = page.copy(0, step, width, 300);
    if (noise > 0) frame = withNoise(frame, seed + 100, noise);
    QCOMPARE(stitchOffset(built, frame), referenceOffset(built, frame));
}

void TestStitch::noisyRecordingMatchesLiteralRule()
{
    // Noise makes every difference non-zero, so ties, hints and early exits all come into play.
    const QImage page = makePage(61, 2000, 9);
    QList<QImage> frames;
    int top = 0;
    const QVector<int> steps{0, 40, 40, 200, 3, 260, 120, 0, 17, 90};
    for (int k = 0; k < steps.size(); ++k) {
        top += steps[k];
        frames.append(withNoise(page.copy(0, top, 61, 300), quint32(k), 30));
    }
    frames.append(withNoise(makePage(61, 300, 77), 99, 10)); // unrelated content
    const QImage expected = referenceStitch(frames);
    QVERIFY(expected.height() > 300);
    QVERIFY(stitchFrames(frames) == expected);
}

QTEST_GUILESS_MAIN(TestStitch)
#include "tst_stitch.moc"
