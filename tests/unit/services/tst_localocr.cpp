// The local recognition units: image preparation, the engine wrapper, the code reader and the
// worker-thread API. Recognition runs the real engine on pictures drawn here.
#include "services/codereader.h"
#include "services/localocrapi.h"
#include "services/ocrengine.h"
#include "services/ocrimageprep.h"
#include "tests/support/ocrfixtures.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

// Draws pictures whose contents are known and checks what the recognition code makes of them, from
// small helper functions up to requests that finish on a worker thread. Tests that read text
// directly share one path: a picture goes through OcrImagePrep::prepare into a loaded OcrEngine,
// and the lines or layout text that come out are compared with the words drawn. LocalOcrAPI is
// driven through the event loop instead, with signal spies collecting its answers. Slots run in
// the order they are declared, which the thread count test relies on. The metatype lets a list of
// heights be a test data column.
Q_DECLARE_METATYPE(QVector<int>)

namespace
{
// Imitates lines of text with bands of known height. A band inks every third pixel from x = 10, 60
// of the 200 in a row, so the background stays the larger part. Heights {9, 9, 9} with a gap of 10
// give 10 + 3 * 19 = 67 rows, blank above the first band and below the last. An empty list leaves
// a blank strip one gap high.
QImage stripes(const QVector<int> &heights, int gap, bool dark)
{
    int total = gap;
    for (int h : heights)
        total += h + gap;
    QImage image(200, total, QImage::Format_Grayscale8);
    image.fill(dark ? 20u : 240u);
    int y = gap;
    for (int h : heights) {
        for (int row = y; row < y + h; ++row)
            for (int x = 10; x < 190; x += 3)
                image.scanLine(row)[x] = dark ? 230 : 10;
        y += h + gap;
    }
    return image;
}

// The height grows with the text: two lines at 13 px give 40 + 2 * 21 = 82 rows. The width stays
// 620 whatever the lines hold, so longer lines or larger sizes need a wider picture.
QImage textImage(const QStringList &lines, int pixelSize, bool dark)
{
    QImage image(620, 40 + lines.size() * (pixelSize + 8), QImage::Format_RGB32);
    QPainter p(&image);
    OcrFixtures::drawLines(p, image.rect(), lines, QStringLiteral("DejaVu Sans"), {pixelSize},
                           dark ? QColor(0xdc, 0xdc, 0xdc) : QColor(0x20, 0x20, 0x20),
                           dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xf5, 0xf5, 0xf5));
    return image;
}

// A file that cannot be opened reads as empty instead of failing, since a thread may end between
// the listing of its directory and the reading of its name.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Threads that carry the main thread's name, as threads started from it without a name of their own
// do; Qt's image scaling pool names its threads.
int unnamedThreadCount()
{
    // Both names come from the kernel in the same form, trailing newline included, so they compare
    // without trimming. The main thread is among the tasks and counts itself, so a single figure
    // says little; it is the difference between two counts that matters.
    const QByteArray mainName = readAll(QStringLiteral("/proc/self/comm"));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (readAll(tasks.filePath(task) + QStringLiteral("/comm")) == mainName) ++count;
    return count;
}
} // namespace

class TestLocalOcr : public QObject
{
    Q_OBJECT
private slots:
    // First, before any other test has run the engine: the engine's thread pool lives on once made.
    void engineRunsOnTheCallingThreadAlone()
    {
        // Taken before the engine is constructed, so that a thread left by construction, loading
        // or recognition would raise the second count.
        const int before = unnamedThreadCount();
        OcrEngine engine;
        // load() answers with an error text, and an empty one means success. QCOMPARE leaves the
        // test function on a mismatch, so nothing below runs on an engine that failed to load.
        QCOMPARE(engine.load(QStringLiteral("eng")), QString());
        const OcrEngine::Outcome outcome = engine.recognize(
            OcrImagePrep::prepare(textImage(OcrFixtures::englishLines().mid(0, 2), 13, false)));
        // Shows that the engine did read the picture; without this, an unchanged thread count
        // would prove nothing.
        QCOMPARE(outcome.lines.size(), 2);
        QCOMPARE(unnamedThreadCount(), before);
    }

    void lineHeight_data()
    {
        QTest::addColumn<QVector<int>>("heights");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("expected");
        QTest::newRow("three 9 px lines") << QVector<int>{9, 9, 9} << false << 9;
        // The median is 12 where the mean would be about 17, so one tall heading does not shift
        // the estimate.
        QTest::newRow("median of mixed") << QVector<int>{8, 12, 30} << false << 12;
        // Thin bands must be dropped before the median is taken: over all four heights it would be
        // 2, the height of a ruled line, and not the 14 of the text.
        QTest::newRow("rules ignored") << QVector<int>{2, 1, 14, 2} << false << 14;
        QTest::newRow("light on dark") << QVector<int>{11, 11} << true << 11;
        // Zero stands for an unknown height, the same value that the scale test feeds to
        // scaleFor().
        QTest::newRow("no ink") << QVector<int>{} << false << 0;
    }
    void lineHeight()
    {
        QFETCH(QVector<int>, heights);
        QFETCH(bool, dark);
        QFETCH(int, expected);
        const QImage image = stripes(heights, 10, dark);
        QCOMPARE(OcrImagePrep::estimateLineHeight(image), expected);
        QCOMPARE(OcrImagePrep::hasDarkBackground(image), dark);
    }

    void scale_data()
    {
        QTest::addColumn<int>("lineHeight");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("expected");
        QTest::newRow("small text scaled up") << 12 << QSize(800, 300) << 4.0;
        // 48 / 4 asks for a factor of 12, which the upper limit brings down to 4.
        QTest::newRow("never past the largest factor") << 4 << QSize(100, 100) << 4.0;
        // 48 / 80 would be 0.6, but the factor does not go below 1.
        QTest::newRow("large text kept") << 80 << QSize(800, 300) << 1.0;
        // A height of 0 must be caught before the division and leaves the picture at its own size.
        QTest::newRow("unknown height kept") << 0 << QSize(800, 300) << 1.0;
        // The height alone asks for 4, which would make about 33 million pixels. The limit of 12
        // million on the result gives sqrt(12e6 / 2073600), about 2.41. The 800 x 300 row stays at
        // 4 because it reaches just 3.84 million.
        QTest::newRow("full screen capped by pixels")
            << 12 << QSize(1920, 1080) << std::sqrt(12e6 / (1920.0 * 1080));
        // 64 million pixels are over the limit already, and the square root gives about 0.43. The
        // lower bound of 1 has to win over the pixel limit, so it must be applied after it.
        QTest::newRow("huge image never shrunk") << 12 << QSize(8000, 8000) << 1.0;
    }
    void scale()
    {
        QFETCH(int, lineHeight);
        QFETCH(QSize, size);
        QFETCH(double, expected);
        OcrPrep prep;
        prep.targetLineHeight = 48; // a round factor of 4 for 12 px lines
        QVERIFY(qAbs(OcrImagePrep::scaleFor(lineHeight, size, prep) - expected) < 1e-9);
    }

    void prepareMakesDarkTextOnLight()
    {
        const QImage dark = textImage({QStringLiteral("Hello")}, 12, true);
        const QImage out = OcrImagePrep::prepare(dark);
        QCOMPARE(out.format(), QImage::Format_Grayscale8);
        QVERIFY(!OcrImagePrep::hasDarkBackground(out));
        // The picture is 620 wide, so the result must be wider than 930. A factor of 1.5 or less,
        // margin included, fails here.
        QVERIFY(out.width() > dark.width() * 3 / 2); // 12 px text is scaled up
        // Opposite corners must share one grey value. A margin filled with another colour on one
        // side, or left uninverted, would show up as a difference.
        QCOMPARE(out.constScanLine(0)[0],
                 out.constScanLine(out.height() - 1)[out.width() - 1]); // even margin
    }

    void languages_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default when empty") << ""
                                            << "chi_sim+eng";
        QTest::newRow("kept") << "eng+deu"
                              << "eng+deu";
        // Blanks around a name are trimmed and a repeated name is dropped, while the order of
        // first appearance stays: eng comes before chi_sim here, unlike in the default.
        QTest::newRow("blanks and doubles") << " eng + eng +chi_sim"
                                            << "eng+chi_sim";
        // One bad name discards the whole input and brings back the default. Keeping the valid
        // rest would give "eng" alone.
        QTest::newRow("path characters refused") << "../../etc/x+eng"
                                                 << "chi_sim+eng";
        // Splitting leaves empty names, which count as no language at all, so the default applies
        // as it does for empty input.
        QTest::newRow("only pluses") << "++"
                                     << "chi_sim+eng";
    }
    void languages()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(OcrEngine::parseLanguages(input).join('+'), expected);
    }

    void package_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("package");
        QTest::newRow("chi_sim") << "chi_sim"
                                 << "tesseract-ocr-chi-sim";
        QTest::newRow("eng") << "eng"
                             << "tesseract-ocr-eng";
        // Two underscores in the name make sure that each one becomes a hyphen, not just the
        // first.
        QTest::newRow("chi_tra_vert") << "chi_tra_vert"
                                      << "tesseract-ocr-chi-tra-vert";
    }
    void package()
    {
        QFETCH(QString, language);
        QFETCH(QString, package);
        QCOMPARE(OcrEngine::packageFor(language), package);
    }

    void tidy_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces between hanzi go")
            << QStringLiteral("截 图 完成") << QStringLiteral("截图完成");
        // Full-width punctuation counts as part of the Chinese text, so the blanks on both sides
        // of the comma go.
        QTest::newRow("punctuation joins") << QStringLiteral("标注 ， 例如") << QStringLiteral("标注，例如");
        QTest::newRow("latin words keep one space") << "Open  the   file"
                                                    << "Open the file";
        // A blank goes only when both neighbours are Chinese; at a border with Latin letters it
        // stays.
        QTest::newRow("hanzi next to latin keeps its space")
            << QStringLiteral("打开 Settings 设置") << QStringLiteral("打开 Settings 设置");
    }
    void tidy()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(OcrEngine::tidyLine(line), expected);
    }

    void missingLanguageNamesThePackage()
    {
        OcrEngine engine;
        // One installed language does not rescue the load: with zzq missing the call fails as a
        // whole, names the missing one and leaves the engine unloaded.
        const QString error = engine.load(QStringLiteral("eng+zzq"));
        QCOMPARE(error, OcrEngine::missingLanguageError(QStringLiteral("zzq")));
        QVERIFY(error.contains(QStringLiteral("tesseract-ocr-zzq")));
        QVERIFY(!engine.isLoaded());
    }

    void recognisesSmallUiText_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("dark");
        QTest::newRow("11 px light") << 11 << false;
        QTest::newRow("11 px dark") << 11 << true;
        QTest::newRow("14 px dark") << 14 << true;
    }
    void recognisesSmallUiText()
    {
        QFETCH(int, pixelSize);
        QFETCH(bool, dark);
        // Static, so the data rows share one engine. From the second row on, load() is called on
        // an engine that already holds the language and must again report success.
        static OcrEngine engine;
        QCOMPARE(engine.load(QStringLiteral("eng")), QString());
        const QStringList lines = OcrFixtures::englishLines().mid(1, 3);
        const OcrEngine::Outcome outcome =
            engine.recognize(OcrImagePrep::prepare(textImage(lines, pixelSize, dark)));
        QCOMPARE(outcome.error, QString());
        const double accuracy = OcrFixtures::accuracy(lines.join('\n'), outcome.lines.join('\n'));
        // Printed ahead of the check, so the figure and the text read are in the log when the
        // check fails too.
        qInfo("accuracy %.2f %%: %s", accuracy, qPrintable(outcome.lines.join(" | ")));
        QVERIFY(accuracy >= 98.0);
        QCOMPARE(outcome.lines.size(), lines.size()); // line breaks kept
    }

    // The text of real pages keeps their structure: the same line breaks and empty lines as the
    // expected text, and the characters nearly all right.
    void laidOutText_data()
    {
        // The rows carry an index and the test fetches the sample again, so textSamples() has to
        // return the same samples in the same order on each call.
        QTest::addColumn<int>("index");
        const auto samples = OcrFixtures::textSamples();
        for (int i = 0; i < samples.size(); ++i)
            QTest::newRow(qPrintable(samples.at(i).name)) << i;
    }

    void laidOutText()
    {
        QFETCH(int, index);
        const OcrFixtures::TextSample sample = OcrFixtures::textSamples().at(index);
        OcrEngine engine;
        QCOMPARE(engine.load(QStringLiteral("chi_sim+eng")), QString());
        const QString text = engine.recognize(OcrImagePrep::prepare(sample.image)).layout.text();
        const double accuracy = OcrFixtures::accuracy(sample.expected, text);
        qInfo("accuracy %.2f %%", accuracy);
        QVERIFY2(accuracy >= 95.0, qPrintable(text));
        // Breaks are counted apart from the accuracy, because a few lost or added ones need not
        // pull a long text below 95 per cent.
        QCOMPARE(text.count(QStringLiteral("\n\n")), sample.expected.count(QStringLiteral("\n\n")));
        QCOMPARE(text.count(QLatin1Char('\n')), sample.expected.count(QLatin1Char('\n')));
        QVERIFY(!text.contains(QLatin1String("<p>")));
    }

    // A dialog's icon beside its message is no text: the engine's doubtful reading of it goes.
    void dialogIconIsNoText()
    {
        QImage image(560, 110, QImage::Format_RGB32);
        image.fill(QColor(0xf0, 0xf0, 0xf0));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xcc, 0x22, 0x22));
        p.setPen(Qt::NoPen);
        // The icon covers y = 26 to 46 and the first baseline lies at y = 40, so it stands in the
        // same row as the message, 10 px to its left, where it could be taken for a first
        // character.
        p.drawEllipse(70, 26, 20, 20);
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(75, 31, 85, 41);
        p.drawLine(85, 31, 75, 41);
        p.setPen(Qt::black);
        p.setFont(OcrFixtures::pixelFont(QStringLiteral("DejaVu Sans"), 14));
        p.drawText(100, 40, QStringLiteral("The file could not be saved because the disk is full."));
        p.drawText(100, 64, QStringLiteral("Free some space and try again."));
        p.end();
        OcrEngine engine;
        QCOMPARE(engine.load(QStringLiteral("chi_sim+eng")), QString());
        const QString text = engine.recognize(OcrImagePrep::prepare(image)).layout.text();
        // The exact comparison leaves no room for a stray character from the icon. It also expects
        // the two drawn lines as one paragraph, joined by a single space.
        QCOMPARE(text, QStringLiteral(
                           "The file could not be saved because the disk is full. Free some space and try "
                           "again."));
    }

    void blankImageHasNoText()
    {
        OcrEngine engine;
        QCOMPARE(engine.load(QStringLiteral("eng")), QString());
        QImage blank(300, 100, QImage::Format_RGB32);
        blank.fill(Qt::white);
        const OcrEngine::Outcome outcome = engine.recognize(OcrImagePrep::prepare(blank));
        QVERIFY(outcome.lines.isEmpty());
        // A picture without text is reported as an error of its own, so callers can tell it from a
        // successful reading by the error alone.
        QCOMPARE(outcome.error, OcrEngine::noTextError());
    }

    void decodesQrCodes_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<bool>("tight");
        QTest::newRow("2 px modules") << 2 << false << false;
        QTest::newRow("light on dark") << 3 << true << false;
        QTest::newRow("quiet zone cut away") << 3 << false << true;
    }
    void decodesQrCodes()
    {
        QFETCH(int, module);
        QFETCH(bool, inverted);
        QFETCH(bool, tight);
        QImage code = OcrFixtures::qrImage(OcrFixtures::qrPayload(), module);
        if (inverted) code.invertPixels();
        // Cuts four modules from each side, the quiet zone width that the QR standard asks for: 12
        // px at 3 px per module. It must use the same module size as the drawing, or the cut would
        // miss the edge of the code.
        if (tight) code = code.copy(code.rect().adjusted(4 * module, 4 * module, -4 * module, -4 * module));
        const QVector<DecodedCode> codes = CodeReader::decode(code);
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.first().text, OcrFixtures::qrPayload());
        QCOMPARE(codes.first().format, QStringLiteral("QRCode"));
    }

    void webAddress_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << "https://example.org/a?b=c" << true;
        // Scheme and host may be in upper case, so the scheme has to be compared without regard to
        // case.
        QTest::newRow("http upper case") << "HTTP://EXAMPLE.ORG" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // The right scheme is not enough; an address without a host is refused.
        QTest::newRow("no host") << "http://" << false;
        QTest::newRow("plain text") << "hello world" << false;
        QTest::newRow("wifi") << "WIFI:S:home;T:WPA;P:secret;;" << false;
        QTest::newRow("blank inside") << "https://exa mple.org" << false;
    }
    void webAddress()
    {
        QFETCH(QString, payload);
        QFETCH(bool, web);
        QCOMPARE(CodeReader::isWebAddress(payload), web);
    }

    void apiReportsTextAndCodesAndReleasesWhenIdle()
    {
        LocalOcrAPI api;
        api.setLanguages(QStringLiteral("eng"));
        api.setIdleReleaseMs(200);
        QVERIFY(!api.isLoaded()); // nothing loads before the first request
        QImage image = textImage({QStringLiteral("Scan the code below")}, 14, false);
        // The text picture is 40 + 22 = 62 rows high, and the 200 rows added below it take the
        // code, so text and code do not overlap.
        QImage withCode(image.width(), image.height() + 200, QImage::Format_RGB32);
        withCode.fill(QColor(0xf5, 0xf5, 0xf5));
        QPainter p(&withCode);
        p.drawImage(0, 0, image);
        p.drawImage(20, image.height(), OcrFixtures::qrImage(OcrFixtures::qrPayload(), 3));
        p.end();

        // The spies are connected before the request starts, so no early signal is missed.
        QSignalSpy finished(&api, &LocalOcrAPI::finished);
        QSignalSpy progress(&api, &LocalOcrAPI::progress);
        const quint64 id = api.recognizeImage(withCode);
        // An id of 0 means the request was refused, so a running request needs another value.
        QVERIFY(id != 0);
        QVERIFY(api.isBusy());
        QCOMPARE(api.recognizeImage(withCode), quint64(0)); // refused while one runs
        // Waiting runs the event loop, through which the worker's answer gets back to this thread.
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).value<quint64>(), id);
        const auto result = finished.first().at(1).value<LocalOcrResult>();
        QCOMPARE(result.error, QString());
        QCOMPARE(result.codes.size(), 1);
        QCOMPARE(result.codes.first().text, OcrFixtures::qrPayload());
        QVERIFY(result.lines.join(' ').contains(QStringLiteral("Scan the code below")));
        QVERIFY(!progress.isEmpty());
        QVERIFY(!api.isBusy());
        // Nothing here asks for the release; the idle time of 200 ms must bring it about. The test
        // polls for up to 5 s, so a slow machine does not fail it.
        QTRY_VERIFY_WITH_TIMEOUT(!api.isLoaded(), 5000);
    }

    void cancelledRequestNeverReports()
    {
        LocalOcrAPI api;
        api.setLanguages(QStringLiteral("eng"));
        QSignalSpy finished(&api, &LocalOcrAPI::finished);
        QImage big(1600, 900, QImage::Format_RGB32);
        QPainter p(&big);
        // scene() wants somewhere to put its list of what it drew; just the picture matters here.
        QVector<OcrFixtures::Fixture> unused;
        p.drawImage(0, 0, OcrFixtures::scene(QSize(1600, 900), &unused));
        p.end();
        const quint64 id = api.recognizeImage(big);
        api.cancel(id);
        // Cancelling need not stop the worker at once, so the test waits until the API is free.
        // The short wait after it lets signals still in the queue arrive before they are counted.
        QTRY_VERIFY_WITH_TIMEOUT(!api.isBusy(), 60000);
        QTest::qWait(50);
        QCOMPARE(finished.size(), 0);
        // The next request runs normally.
        const quint64 next = api.recognizeImage(textImage({QStringLiteral("Next request")}, 14, false));
        QVERIFY(next != 0 && next != id);
        QVERIFY(finished.wait(60000));
        // The first report the spy holds belongs to the second request, which again shows that the
        // cancelled one left none.
        QCOMPARE(finished.first().at(0).value<quint64>(), next);
    }

    void missingLanguageThroughTheApi()
    {
        LocalOcrAPI api;
        api.setLanguages(QStringLiteral("eng+zzq"));
        QSignalSpy finished(&api, &LocalOcrAPI::finished);
        api.recognizeImage(textImage({QStringLiteral("Hello")}, 14, false));
        QVERIFY(finished.wait(60000));
        // The load happens as part of the request, so a missing language comes back in the result
        // of finished() and with the same wording as from the engine itself.
        QCOMPARE(finished.first().at(1).value<LocalOcrResult>().error,
                 OcrEngine::missingLanguageError(QStringLiteral("zzq")));
    }
};

// Drawing text with QPainter needs a GUI application object, which this macro creates when the
// test is built with Qt's GUI module.
QTEST_MAIN(TestLocalOcr)
#include "tst_localocr.moc"
