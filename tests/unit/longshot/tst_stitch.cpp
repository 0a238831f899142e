#include "longshot/stitch.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{

constexpr int Width = 480;
constexpr int Band = 300; // rows of the page the region shows
constexpr int BarWidth = 12;

// A text document: paragraphs of dark word boxes on white, apart by blank gaps taller than 50 rows.
QImage textPage(int height, int minGap, int maxGap, quint32 seed)
{
    QImage page(Width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QRandomGenerator gen(seed);
    int y = 20;
    while (y < height) {
        const int lines = 2 + int(gen.bounded(6));
        for (int l = 0; l < lines && y < height; ++l, y += 22) {
            int x = 16;
            const int end = l == lines - 1 ? 120 + int(gen.bounded(300)) : Width - 24;
            while (x < end) {
                const int w = 12 + int(gen.bounded(60));
                p.fillRect(x, y, qMin(w, end - x), 14, QColor::fromRgb(gen.generate() & 0x3f3f3f));
                x += w + 8;
            }
        }
        y += minGap + int(gen.bounded(maxGap - minGap + 1));
    }
    return page;
}

// A ruled table whose rows look alike: the same rules and shading every 24 rows, one number per row.
QImage tablePage(int height)
{
    QImage page(Width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    for (int row = 0; row * 24 < height; ++row) {
        const int y = row * 24;
        if (row % 2) p.fillRect(0, y, Width, 24, QColor(240, 244, 250));
        p.setPen(QColor(180, 180, 180));
        p.drawLine(0, y, Width - 1, y);
        for (int x : {0, 80, 240, 400})
            p.drawLine(x, y, x, y + 23);
        p.setPen(Qt::black);
        p.drawText(QRect(6, y, 70, 24), Qt::AlignVCenter, QString::number(row + 1));
        p.drawText(QRect(86, y, 150, 24), Qt::AlignVCenter, QStringLiteral("same text"));
    }
    return page;
}

// Smooth colour with grain, no two rows alike.
QImage photoPage(int height)
{
    QImage page(Width, height, QImage::Format_RGB32);
    QRandomGenerator gen(11);
    for (int y = 0; y < height; ++y) {
        auto *px = reinterpret_cast<quint32 *>(page.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            const int grain = int(gen.bounded(9)) - 4;
            const int r = qBound(0, int(128 + 100 * std::sin(x / 53.0 + y / 97.0)) + grain, 255);
            const int g = qBound(0, int(128 + 90 * std::cos(y / 41.0)) + grain, 255);
            const int b = qBound(0, int(128 + 80 * std::sin((x + y) / 71.0)) - grain, 255);
            px[x] = qRgb(r, g, b);
        }
    }
    return page;
}

QImage bar(int height, const QColor &colour, const QString &text)
{
    QImage image(Width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

// What the region shows: a sticky header, a band of the page, a sticky footer, maybe a scroll bar.
struct Scene {
    QImage page;
    QImage header;
    QImage footer;
    bool scrollBar = false;
    // Rows of the page under the header darkened by its shadow.
    int shadow = 0;
    // A footer whose text changes with the scroll position (a pager's status line).
    std::function<QImage(int top)> statusLine;

    QImage footerAt(int top) const { return statusLine ? statusLine(top) : footer; }

    QImage frame(int top) const
    {
        const QImage foot = footerAt(top);
        QImage f(Width, header.height() + Band + foot.height(), QImage::Format_RGB32);
        QPainter p(&f);
        p.drawImage(0, 0, header);
        p.drawImage(QPoint(0, header.height()), page, QRect(0, top, Width, Band));
        for (int y = 0; y < shadow; ++y)
            p.fillRect(0, header.height() + y, Width, 1, QColor(0, 0, 0, 90 - 40 * y));
        p.drawImage(0, header.height() + Band, foot);
        if (scrollBar) {
            const QRect track(Width - BarWidth, header.height(), BarWidth, Band);
            p.fillRect(track, QColor(230, 230, 230));
            const int length = Band * Band / page.height();
            p.fillRect(track.x() + 2, track.y() + top * Band / page.height(), BarWidth - 4, length,
                       QColor(120, 120, 120));
        }
        return f;
    }
    // The page from row `from` to `to` between the header and footer.
    QImage truth(int from, int to) const
    {
        QImage t(Width, header.height() + (to - from) + footer.height(), QImage::Format_RGB32);
        QPainter p(&t);
        p.drawImage(0, 0, header);
        p.drawImage(QPoint(0, header.height()), page, QRect(0, from, Width, to - from));
        p.drawImage(0, header.height() + to - from, footer);
        return t;
    }
};

Scene scene(const QString &name)
{
    Scene s;
    if (name == "text") s.page = textPage(4000, 60, 160, 5);
    if (name == "table") s.page = tablePage(4000);
    if (name == "photo") s.page = photoPage(4000);
    if (name == "sticky") {
        s.page = textPage(4000, 60, 160, 6);
        s.header = bar(44, QColor(30, 60, 120), QStringLiteral("Sticky header"));
        s.footer = bar(32, QColor(90, 90, 90), QStringLiteral("footer"));
    }
    if (name == "pager") {
        // A pager's status line in the page's own colours: a file name first, then ":", "(END)" at
        // the end; only its text changes.
        s.page = textPage(4000, 22, 40, 8);
        s.statusLine = [](int top) {
            QImage line(Width, 17, QImage::Format_RGB32);
            line.fill(Qt::white);
            QPainter p(&line);
            p.setPen(Qt::black);
            const QString text = top == 200    ? QStringLiteral("notes.txt")
                                 : top >= 2000 ? QStringLiteral("(END)")
                                               : QStringLiteral(":");
            p.drawText(QRect(4, 0, Width, 17), Qt::AlignVCenter, text);
            return line;
        };
    }
    if (name == "shadow") {
        s.page = textPage(4000, 30, 70, 12);
        s.header = bar(50, QColor(250, 250, 250), QStringLiteral("Documentation"));
        s.shadow = 2;
    }
    if (name == "scroll bar") {
        s.page = textPage(4000, 60, 120, 7);
        s.scrollBar = true;
    }
    return s;
}

// Pixel comparison; with a scroll bar its columns are left out (no true page there).
bool samePixels(const QImage &a, const QImage &b, bool skipBar)
{
    if (a.size() != b.size()) return false;
    const int w = skipBar ? a.width() - BarWidth : a.width();
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(w) * 4) != 0) return false;
    return true;
}

QImage rows(const QImage &image, int from, int to)
{
    return image.copy(0, from, image.width(), to - from);
}

} // namespace

class TestStitch : public QObject
{
    Q_OBJECT
private slots:
    void joinsPages_data();
    void joinsPages();
    void reportsWhatCannotBeJoined_data();
    void reportsWhatCannotBeJoined();
    void movingBands_data();
    void movingBands();
    void strayFrameIsHeldBack();
    void idleRecordingAddsNothing();
    void memoryFollowsTheHeight_data();
    void memoryFollowsTheHeight();
    void heightLimit();
    void jumpBackIsPlacedNotRepeated();
    void partlyRecordedPieceIsReportedRepeated();
    void nothingToJoin();
    void estimateShift_data();
    void estimateShift();
    void reportsProgress();
};

// Each page scrolled by known steps; the result equals the page from the first frame's top to the
// lowest bottom reached.
void TestStitch::joinsPages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QVector<int>>("steps");

    const QVector<int> steady{60, 60, 90, 120, 100, 80, 0, 110, 45, 130};
    const QVector<int> unscrolled{0, 0, 0};
    const QVector<int> backUp{100, 100, 120, -150, -60, 90, 200, 0};
    const QVector<int> aboveStart{0, -40, 100, 100};
    const QVector<int> lateStart{0, 0, 0, 0, 100, 100};
    for (const char *page : {"text", "table", "photo", "sticky", "scroll bar"}) {
        QTest::addRow("%s, steady", page) << QString(page) << steady;
        QTest::addRow("%s, unscrolled", page) << QString(page) << unscrolled;
        QTest::addRow("%s, scrolled back up", page) << QString(page) << backUp;
        QTest::addRow("%s, above the start", page) << QString(page) << aboveStart;
        QTest::addRow("%s, scrolling starts late", page) << QString(page) << lateStart;
    }
    // Steps that are whole table rows: every shift of whole rows matches the rules, only the numbers
    // tell them apart.
    QTest::newRow("table, whole rows") << QString("table") << QVector<int>{24, 48, 96, 24, 120};
    // Small steps and a 1-row step.
    QTest::newRow("text, tiny steps") << QString("text") << QVector<int>{1, 3, 7, 2, 30};
}

void TestStitch::joinsPages()
{
    QFETCH(QString, page);
    QFETCH(QVector<int>, steps);
    const Scene s = scene(page);
    // The recording starts some way down the page, so that scrolling above the start is possible.
    const int start = 200;
    QList<QImage> frames{s.frame(start)};
    int top = start, lowest = start;
    for (int step : steps) {
        top += step;
        lowest = qMax(lowest, top);
        frames.append(s.frame(top));
    }
    const StitchResult result = stitchLongShot(frames);
    QVERIFY(result.complete());
    const QImage expected = s.truth(start, lowest + Band);
    QCOMPARE(result.image.size(), expected.size());
    QVERIFY(samePixels(result.image, expected, s.scrollBar));
    QCOMPARE(stitchFrames(frames).size(), expected.size());
}

// A jump past the overlap, or a blank overlap, is a reported gap: the pieces around it are right and
// no row of the page appears twice.
void TestStitch::reportsWhatCannotBeJoined_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QVector<int>>("steps");
    QTest::addColumn<QVector<int>>("pieceStarts"); // frame index where each piece after the first starts

    QTest::newRow("text, too fast") << QString("text") << QVector<int>{100, 100, 420, 100, 80}
                                    << QVector<int>{3};
    QTest::newRow("photo, too fast twice")
        << QString("photo") << QVector<int>{100, 600, 100, 301, 50} << QVector<int>{2, 4};
    QTest::newRow("sticky, too fast") << QString("sticky") << QVector<int>{120, 350, 120} << QVector<int>{2};
    QTest::newRow("table, too fast") << QString("table") << QVector<int>{96, 500, 50} << QVector<int>{2};
}

void TestStitch::reportsWhatCannotBeJoined()
{
    QFETCH(QString, page);
    QFETCH(QVector<int>, steps);
    QFETCH(QVector<int>, pieceStarts);
    const Scene s = scene(page);
    QVector<int> tops{0};
    for (int step : steps)
        tops.append(tops.last() + step);
    QList<QImage> frames;
    for (int t : tops)
        frames.append(s.frame(t));

    const StitchResult result = stitchLongShot(frames);
    QCOMPARE(result.gapRows.size(), pieceStarts.size());

    // Each piece is a part of the page, in order, none overlapping the one before; a piece holds at
    // least the band of the frame that starts it. Blank rows next to a gap may be left out, since
    // rows that look the same in every frame are taken as fixed.
    QVector<int> cuts = result.gapRows;
    cuts.prepend(s.header.height());
    cuts.append(result.image.height() - s.footer.height());
    QVERIFY(samePixels(rows(result.image, 0, s.header.height()), s.header, false));
    QVERIFY(samePixels(rows(result.image, cuts.last(), result.image.height()), s.footer, false));
    const QImage pageRows = s.page.convertToFormat(QImage::Format_RGB32);
    int pageEnd = 0;
    for (int i = 0; i + 1 < cuts.size(); ++i) {
        const QImage piece = rows(result.image, cuts[i], cuts[i + 1]).convertToFormat(QImage::Format_RGB32);
        QVERIFY(piece.height() >= Band - 20);
        int found = -1;
        for (int y = pageEnd; y + piece.height() <= pageRows.height() && found < 0; ++y)
            if (samePixels(rows(pageRows, y, y + piece.height()), piece, false)) found = y;
        QVERIFY2(found >= 0,
                 qPrintable(
                     QStringLiteral("piece %1 is not a part of the page after row %2").arg(i).arg(pageEnd)));
        const int first = tops[i == 0 ? 0 : pieceStarts[i - 1]];
        QVERIFY(qAbs(found - first) <= 20);
        pageEnd = found + piece.height();
    }
}

// Bands that stay in place while the page moves are no page, even when their content changes (a
// pager's status line) or they shade the page under them (a sticky header's shadow): the page is
// joined exactly, the header kept once at the top and the last footer once at the bottom.
void TestStitch::movingBands_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QVector<int>>("steps");
    // Wheel notches of a terminal (85 px), half pages by key, and a long run of small steps.
    QTest::newRow("pager, wheel") << QString("pager") << QVector<int>(20, 85);
    QTest::newRow("pager, half pages") << QString("pager") << QVector<int>(12, 150);
    QTest::newRow("pager, mixed steps") << QString("pager") << QVector<int>{17, 34, 85, 0, 150, 51, 200, 85};
    // Page Down steps leaving 90 rows in common.
    QTest::newRow("shadow, page down") << QString("shadow") << QVector<int>(8, Band - 90);
    QTest::newRow("shadow, wheel") << QString("shadow") << QVector<int>(10, 120);
}

void TestStitch::movingBands()
{
    QFETCH(QString, page);
    QFETCH(QVector<int>, steps);
    const Scene s = scene(page);
    const int start = 200;
    QList<QImage> frames{s.frame(start)};
    int top = start;
    for (int step : steps) {
        top += step;
        frames.append(s.frame(top));
    }
    const StitchResult result = stitchLongShot(frames);
    QVERIFY(result.complete());
    QVERIFY(result.repeatedRows.isEmpty());

    // The first frame down to the end of its shadow, the page below it, the last footer.
    const int head = s.header.height() + s.shadow;
    const QImage foot = s.footerAt(top);
    QImage expected(Width, head + (top + Band - start - s.shadow) + foot.height(), QImage::Format_RGB32);
    QPainter p(&expected);
    p.drawImage(QPoint(0, 0), frames.first(), QRect(0, 0, Width, head));
    p.drawImage(QPoint(0, head), s.page, QRect(0, start + s.shadow, Width, top + Band - start - s.shadow));
    p.drawImage(0, expected.height() - foot.height(), foot);
    p.end();
    QCOMPARE(result.image.size(), expected.size());
    QVERIFY(samePixels(result.image, expected, false));
    QCOMPARE(result.staticBottom, foot.height());
}

// A frame that shows something else for a moment (a tooltip or dialog over the whole region) matches
// nothing; it is held back and the next frame joins past it.
void TestStitch::strayFrameIsHeldBack()
{
    const Scene s = scene("photo");
    const QImage stray = scene("text").frame(900);
    const QList<QImage> frames{s.frame(0), s.frame(100), stray, s.frame(260), s.frame(380)};
    const StitchResult result = stitchLongShot(frames);
    QVERIFY(result.complete());
    QVERIFY(samePixels(result.image, s.truth(0, 380 + Band), false));
}

// A page at rest, or with only a blinking caret, keeps nothing more than its first frame.
void TestStitch::idleRecordingAddsNothing()
{
    const Scene s = scene("text");
    const QImage still = s.frame(300);
    QImage caret = still;
    QPainter(&caret).fillRect(100, 120, 2, 16, Qt::black);
    LongShotStitcher stitcher;
    stitcher.add(s.frame(200));
    stitcher.add(still);
    const qint64 held = stitcher.bytesHeld();
    for (int k = 0; k < 400; ++k)
        QVERIFY(stitcher.add(k % 3 ? still : caret));
    QVERIFY(stitcher.bytesHeld() <= held);
    QCOMPARE(stitcher.height(), Band + 100);
    QVERIFY(samePixels(stitcher.result().image, s.truth(200, 300 + Band), false));
}

// Small steps and large ones hold the same: the rows of the picture and a few frames to match with.
void TestStitch::memoryFollowsTheHeight_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("wheel, 8 px a grab") << 8;
    QTest::newRow("keys, 150 px a grab") << 150;
}

void TestStitch::memoryFollowsTheHeight()
{
    QFETCH(int, step);
    const Scene s = scene("photo");
    LongShotStitcher stitcher;
    int top = 0;
    for (; top + Band <= 3000; top += step)
        stitcher.add(s.frame(top));
    const qint64 picture = qint64(Width) * stitcher.height() * 4;
    const qint64 frame = qint64(Width) * Band * 4;
    QVERIFY2(stitcher.bytesHeld() <= picture + 3 * frame + stitcher.height() * 8,
             qPrintable(
                 QStringLiteral("%1 bytes held for a picture of %2").arg(stitcher.bytesHeld()).arg(picture)));
    const StitchResult result = stitcher.takeResult();
    QVERIFY(result.complete());
    QVERIFY(samePixels(result.image, s.truth(0, top - step + Band), false));
    QCOMPARE(stitcher.bytesHeld(), 0);
}

// Past the height limit frames are refused and the result says the limit stopped it.
void TestStitch::heightLimit()
{
    const Scene s = scene("text");
    LongShotStitcher stitcher(1000);
    int top = 0, accepted = 0;
    for (; top <= 3000; top += 100)
        accepted += stitcher.add(s.frame(top));
    QVERIFY(stitcher.heightLimitReached());
    const StitchResult result = stitcher.result();
    QVERIFY(result.heightLimitReached);
    QVERIFY(result.image.height() >= 1000);
    QVERIFY(result.image.height() < 1000 + 100);
    QCOMPARE(accepted, (result.image.height() - Band) / 100 + 1);
    QVERIFY(samePixels(result.image, s.truth(0, result.image.height()), false));
}

// Scrolled back by more than a frame: the frames there are found in the page already and add
// nothing; the page goes on where it left off.
void TestStitch::jumpBackIsPlacedNotRepeated()
{
    const Scene s = scene("text");
    QList<QImage> frames;
    for (int top : {0, 100, 200, 300, 400, 500, 600, 100, 110, 130, 400, 500, 700, 800})
        frames.append(s.frame(top));
    const StitchResult result = stitchLongShot(frames);
    QVERIFY(result.complete());
    QVERIFY(samePixels(result.image, s.truth(0, 800 + Band), false));
}

// A frame half of which was recorded already and half of which joins nothing: a gap, said to repeat
// what is above it.
void TestStitch::partlyRecordedPieceIsReportedRepeated()
{
    const Scene s = scene("photo");
    const Scene other = scene("text");
    QImage mixed = s.frame(60);
    QPainter(&mixed).drawImage(0, Band / 2, other.frame(900), 0, 0, Width, Band / 2);
    const StitchResult result = stitchLongShot({s.frame(0), s.frame(100), s.frame(200), s.frame(300),
                                                s.frame(400), s.frame(500), s.frame(600), mixed});
    QCOMPARE(result.gapRows.size(), 1);
    QCOMPARE(result.repeatedRows, result.gapRows);

    // A jump forward past the overlap is a gap that may miss a part, not a repeat.
    const StitchResult forward = stitchLongShot({s.frame(0), s.frame(100), s.frame(900), s.frame(1000)});
    QCOMPARE(forward.gapRows.size(), 1);
    QVERIFY(forward.repeatedRows.isEmpty());
}

// Blank pages, a text page resting in a gap taller than the region, and degenerate inputs.
void TestStitch::nothingToJoin()
{
    QCOMPARE(stitchLongShot({}).image, QImage());
    const Scene s = scene("text");
    const QImage one = s.frame(0);
    QVERIFY(samePixels(stitchLongShot({one}).image, one, false));

    // Only blank space in common with the next frame: the page between cannot be measured.
    QImage gapPage = textPage(2000, 60, 60, 9);
    QPainter(&gapPage).fillRect(0, 400, Width, 500, Qt::white);
    Scene g;
    g.page = gapPage;
    const StitchResult blank = stitchLongShot({g.frame(100), g.frame(250), g.frame(700)});
    QCOMPARE(blank.gapRows.size(), 1);
    const int joined = blank.gapRows.first();
    QVERIFY(joined >= 250 + Band - 100 - 60);
    QVERIFY(samePixels(rows(blank.image, 0, joined), rows(gapPage, 100, 100 + joined), false));
    // Frames of another size are ignored.
    const StitchResult mixed = stitchLongShot({s.frame(0), s.frame(50).scaled(100, 100), s.frame(100)});
    QVERIFY(mixed.complete());
    QVERIFY(samePixels(mixed.image, s.truth(0, 100 + Band), false));
}

void TestStitch::estimateShift_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("confident");

    QTest::newRow("down") << "text" << 0 << 120 << true;
    QTest::newRow("up") << "photo" << 300 << 210 << true;
    QTest::newRow("still") << "table" << 100 << 100 << true;
    QTest::newRow("past the overlap") << "photo" << 0 << 295 << false;
}

void TestStitch::estimateShift()
{
    QFETCH(QString, page);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, confident);
    const Scene s = scene(page);
    const ShiftEstimate e = ::estimateShift(s.frame(from), s.frame(to));
    QCOMPARE(e.confident, confident);
    if (confident) QCOMPARE(e.shift, to - from);
}

void TestStitch::reportsProgress()
{
    const Scene s = scene("photo");
    QList<QImage> frames;
    for (int k = 0; k < 6; ++k)
        frames.append(s.frame(k * 100));
    QVector<int> seen;
    int total = 0;
    stitchLongShot(frames, [&](int done, int all) {
        seen.append(done);
        total = all;
    });
    QVERIFY(!seen.isEmpty());
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QCOMPARE(seen.last(), total);
}

QTEST_MAIN(TestStitch)
#include "tst_stitch.moc"
