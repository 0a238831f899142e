/*
 * Checks that pictures from files, byte arrays and the clipboard are accepted or refused according
 * to ImageLimits, and that a refusal shows as a null QImage. Helpers at the top make the input:
 * real pictures encoded in memory, a hand-built PNG that claims a huge size, and a clipboard that
 * behaves like another program's. The tests pass these to readImageData, readImageFile and
 * pastedImage, mostly with default limits, and use adjusted limits to find the exact border
 * between accepted and refused. Slots ending in _data supply the rows for the slot of the same
 * name, and the tests share no state.
 */
#include "annotate/imageload.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace
{
// Saves through a QBuffer that writes into bytes, so nothing touches the disk. The result of save
// is not passed on; a format that cannot be written shows up as an empty or unusable array, which
// is why ordinaryImagesDecode checks for emptiness first.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Another program's clipboard: encoded bytes under an image type, reported as an image the
// way the X11 clipboard reports one.
class ForeignClipboard : public QMimeData
{
public:
    // QMimeData::hasImage asks hasFormat for application/x-qt-image, so this override makes
    // hasImage true although no QImage was stored. The type is still missing from formats(), which
    // lists just the encoded data that a test has set.
    bool hasFormat(const QString &type) const override
    {
        return type == QLatin1String("application/x-qt-image") || QMimeData::hasFormat(type);
    }
};

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        // The cast matters for bytes above 0x7f: where char is signed, 0x89 would widen to
        // 0xffffff89 and spoil the upper bits of the sum.
        crc ^= uchar(c);
        // One bit per round. The mask 0u - (crc & 1u) is all ones when the low bit is set and zero
        // otherwise, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lays out length, type, data and checksum as PNG wants them: the length counts the data alone,
// while the checksum covers type and data. QDataStream writes big-endian by default, which is
// PNG's byte order, and writeRawData adds no length prefix of its own.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray body = QByteArray(type) + data;
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << quint32(data.size());
    out.writeRawData(body.constData(), body.size());
    out << crc32(body);
    return chunk;
}

// A PNG of its header, an empty pixel stream and its end: what it claims is all there is.
QByteArray headerOnlyPng(quint32 width, quint32 height, char bitDepth, char colourType)
{
    QByteArray ihdr;
    QDataStream out(&ihdr, QIODevice::WriteOnly);
    out << width << height;
    // Starting from an empty QByteArray makes each + append a byte; bitDepth + colourType alone
    // would be an integer sum. The header comes to 4 + 4 + 5 = 13 bytes.
    ihdr += QByteArray() + bitDepth + colourType + '\0' + '\0' + '\0';
    // The lengths are given explicitly because the IDAT data contains zero bytes, at which a plain
    // C string would end. The whole file is 8 + 25 + 20 + 12 = 65 bytes, the size fileRefusals
    // checks.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           pngChunk("IEND", QByteArray());
}

QString bombPath()
{
    return QStringLiteral(SNIPORA_FIXTURES "/bomb-100000x100000.png");
}
} // namespace

class TestImageLoad : public QObject
{
    Q_OBJECT
private slots:
    void sizeLimits_data();
    void sizeLimits();
    void ordinaryImagesDecode_data();
    void ordinaryImagesDecode();
    void bombRefusedBeforeDecoding();
    void decodableBombRefused();
    void oversizedHeaderRefused();
    void gifScreenCounts();
    void garbageRefused();
    void fileRefusals_data();
    void fileRefusals();
    void foreignClipboardChecked();
    void ownClipboardImageTaken();
    void noImageOnTheClipboard();
};

void TestImageLoad::sizeLimits_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("allowed");
    const int argb = QImage::Format_ARGB32;
    QTest::newRow("small") << QSize(800, 600) << argb << true;
    QTest::newRow("side at the limit") << QSize(16384, 10) << argb << true;
    QTest::newRow("side over the limit") << QSize(16385, 10) << argb << false;
    QTest::newRow("height over the limit") << QSize(10, 16385) << argb << false;
    // 16384 x 16384 is 268,435,456 pixels, or 1 GiB at 4 bytes each, and is still allowed. The
    // same square at 8 bytes a pixel takes 2 GiB and is refused, while half of it is back at 1 GiB
    // and passes, so bytes are limited apart from pixels.
    QTest::newRow("square at the pixel limit") << QSize(16384, 16384) << argb << true;
    QTest::newRow("unknown format counts 4 bytes")
        << QSize(16384, 16384) << int(QImage::Format_Invalid) << true;
    QTest::newRow("8 bytes a pixel over the byte limit")
        << QSize(16384, 16384) << int(QImage::Format_RGBA64) << false;
    QTest::newRow("8 bytes a pixel, half the pixels")
        << QSize(16384, 8192) << int(QImage::Format_RGBA64) << true;
    QTest::newRow("empty") << QSize(0, 10) << argb << false;
    QTest::newRow("invalid") << QSize(-1, -1) << argb << false;
}

void TestImageLoad::sizeLimits()
{
    QFETCH(QSize, size);
    QFETCH(int, format);
    QFETCH(bool, allowed);
    QCOMPARE(imageSizeAllowed(size, QImage::Format(format), ImageLimits()), allowed);
}

void TestImageLoad::ordinaryImagesDecode_data()
{
    QTest::addColumn<QByteArray>("format");
    for (const char *f : {"png", "jpg", "bmp", "ppm"})
        QTest::newRow(f) << QByteArray(f);
}

void TestImageLoad::ordinaryImagesDecode()
{
    QFETCH(QByteArray, format);
    QImage source(37, 21, QImage::Format_RGB32);
    source.fill(QColor(200, 30, 40));
    const QByteArray bytes = encoded(source, format.constData());
    QVERIFY(!bytes.isEmpty());

    const QImage fromData = readImageData(bytes, ImageLimits());
    QCOMPARE(fromData.size(), source.size());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.") + QString::fromLatin1(format));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes; readImageFile opens the path anew and could otherwise
    // find a short file.
    file.close();
    const QImage fromFile = readImageFile(path, ImageLimits());
    QCOMPARE(fromFile.size(), source.size());
    // A loose bound instead of the exact 200, since JPEG does not keep colours exactly.
    QCOMPARE(QColor(fromFile.pixel(5, 5)).red() > 150, true);
}

void TestImageLoad::bombRefusedBeforeDecoding()
{
    QFile bomb(bombPath());
    QVERIFY(bomb.open(QIODevice::ReadOnly));
    // Guards the fixture: the test means something only while a tiny file claims a huge picture.
    QVERIFY(bomb.size() < 1024);
    // Decoding it would need 1.25 GB at one bit a pixel, far more as the 32-bit picture Qt makes.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(readImageFile(bombPath(), ImageLimits()).isNull());
    QVERIFY(readImageData(bomb.readAll(), ImageLimits()).isNull());
    QVERIFY2(clock.elapsed() < 5000, "refused from the header, not after decoding");
}

void TestImageLoad::decodableBombRefused()
{
    // One pixel a side over the limit and complete: Qt alone decodes it (33 MB at one bit a pixel,
    // then 1 GB once it becomes a 32-bit pixmap on the canvas).
    const QString path = QStringLiteral(SNIPORA_FIXTURES "/bomb-16385x16385.png");
    QCOMPARE(QImageReader(path).size(), QSize(16385, 16385));
    QVERIFY(readImageFile(path, ImageLimits()).isNull());
    // The same file decodes once the limits are raised, which shows that the refusal above came
    // from the limits and not from a broken file. Both have to grow: 16385 squared is 268,468,225
    // pixels, more than the largest square accepted in sizeLimits.
    ImageLimits larger;
    larger.maxSide = 16385;
    larger.maxPixels = 16385LL * 16385;
    QCOMPARE(readImageFile(path, larger).size(), QSize(16385, 16385));
}

void TestImageLoad::oversizedHeaderRefused()
{
    QImage source(300, 200, QImage::Format_RGB32);
    source.fill(Qt::blue);
    ImageLimits small;
    small.maxSide = 250;
    QVERIFY(readImageData(encoded(source, "png"), small).isNull());
    // The side now fits exactly, so the pixel count alone decides: 60,000 pixels against 59,999 is
    // refused, against 60,000 accepted. Both limits are inclusive.
    small.maxSide = 300;
    small.maxPixels = 300 * 200 - 1;
    QVERIFY(readImageData(encoded(source, "png"), small).isNull());
    small.maxPixels = 300 * 200;
    QCOMPARE(readImageData(encoded(source, "png"), small).size(), QSize(300, 200));
}

void TestImageLoad::gifScreenCounts()
{
    // Found by fuzzing: a 2 x 2 frame on a 2 x 20000 logical screen. The reader reports the frame,
    // the decoder makes the screen.
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAgAgTvAAAACAAAAAACwAAAAAAgACAAACAoRRADs=");
    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QCOMPARE(QImageReader(&buffer).size(), QSize(2, 2));
    // Judging by the reader's 2 x 2 would let this through, so the refusal must take the
    // 20000-high screen into account. With maxSide at exactly 20000 the decoded image has the size
    // of the screen, not of the frame.
    QVERIFY(readImageData(gif, ImageLimits()).isNull());
    ImageLimits tall;
    tall.maxSide = 20000;
    QCOMPARE(readImageData(gif, tall).size(), QSize(2, 20000));
}

void TestImageLoad::garbageRefused()
{
    QVERIFY(readImageData(QByteArray("not a picture at all"), ImageLimits()).isNull());
    QVERIFY(readImageData(QByteArray(), ImageLimits()).isNull());
    QVERIFY(readImageFile(QStringLiteral("/nonexistent/x.png"), ImageLimits()).isNull());
    // A PNG signature with a cut-off header.
    QVERIFY(readImageData(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), ImageLimits()).isNull());
}

void TestImageLoad::fileRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QSize>("claimed");
    // An invalid QSize() in the last column means that the row claims no size, and fileRefusals
    // then skips that comparison.
    QTest::newRow("ordinary picture") << "ordinary" << int(ImageFileRefusal::None) << QSize();
    QTest::newRow("header only, 100000 squared")
        << "header" << int(ImageFileRefusal::TooLarge) << QSize(100000, 100000);
    QTest::newRow("1-bit, 100000 squared")
        << "1-bit" << int(ImageFileRefusal::TooLarge) << QSize(100000, 100000);
    // Just 120,000 pixels in all, so it is the side limit that refuses this one.
    QTest::newRow("sliver 40000 x 3") << "sliver" << int(ImageFileRefusal::TooLarge) << QSize(40000, 3);
    QTest::newRow("FIFO") << "fifo" << int(ImageFileRefusal::NotRegularFile) << QSize();
    QTest::newRow("folder") << "folder" << int(ImageFileRefusal::NotRegularFile) << QSize();
    QTest::newRow("text named .png") << "text" << int(ImageFileRefusal::NotAnImage) << QSize();
    QTest::newRow("missing") << "missing" << int(ImageFileRefusal::Unreadable) << QSize();
}

void TestImageLoad::fileRefusals()
{
    QFETCH(QString, kind);
    QFETCH(int, reason);
    QFETCH(QSize, claimed);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("picture.png"));
    // Holds path by reference, so it writes to whatever path is at the time of the call. A short
    // write counts as failure.
    const auto put = [&path](const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    if (kind == QLatin1String("ordinary")) {
        QImage small(30, 20, QImage::Format_RGB32);
        small.fill(Qt::green);
        QVERIFY(put(encoded(small, "png")));
    } else if (kind == QLatin1String("header")) {
        const QByteArray bytes = headerOnlyPng(100000, 100000, 8, 6);
        QCOMPARE(bytes.size(), 65);
        QVERIFY(put(bytes));
    } else if (kind == QLatin1String("1-bit")) {
        path = bombPath();
    } else if (kind == QLatin1String("sliver")) {
        QImage sliver(40000, 3, QImage::Format_Mono);
        sliver.fill(0);
        QVERIFY(put(encoded(sliver, "png")));
    } else if (kind == QLatin1String("fifo")) {
        // A plain blocking open for reading would wait here for a writer that never comes, so the
        // loader must notice the file type without getting stuck.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("text")) {
        QVERIFY(put("just some text, not a picture"));
    }
    // The kind "missing" has no branch above: nothing is created in the fresh folder, and the path
    // stays absent.
    QElapsedTimer clock;
    clock.start();
    ImageFileRefusal refusal;
    const QImage image = readImageFile(path, ImageLimits(), &refusal);
    QVERIFY2(clock.elapsed() < 5000, "refused at once, never blocked or decoded");
    QCOMPARE(int(refusal.reason), reason);
    // Image and reason have to agree: a null image comes with a reason, a usable one with None.
    QCOMPARE(image.isNull(), reason != ImageFileRefusal::None);
    if (claimed.isValid()) QCOMPARE(refusal.size, claimed);
}

void TestImageLoad::foreignClipboardChecked()
{
    QFile bomb(bombPath());
    QVERIFY(bomb.open(QIODevice::ReadOnly));
    ForeignClipboard hostile;
    hostile.setData(QStringLiteral("image/png"), bomb.readAll());
    // Starts out as a real 5 x 5 image so that the null check below proves pastedImage overwrote
    // it.
    QImage image(5, 5, QImage::Format_RGB32);
    // True means that the clipboard offered an image, even when that image was refused; the
    // refusal itself shows in the null result.
    QVERIFY(pastedImage(&hostile, ImageLimits(), &image));
    QVERIFY(image.isNull());

    QImage source(40, 30, QImage::Format_RGB32);
    source.fill(Qt::green);
    ForeignClipboard friendly;
    // The text entry is set before the picture, so pastedImage has to find the image type among
    // others rather than take the first format.
    friendly.setData(QStringLiteral("text/plain"), "x");
    friendly.setData(QStringLiteral("image/bmp"), encoded(source, "bmp"));
    QVERIFY(pastedImage(&friendly, ImageLimits(), &image));
    QCOMPARE(image.size(), QSize(40, 30));

    // Bytes no reader understands are not handed to Qt's own decoding either.
    ForeignClipboard unknown;
    unknown.setData(QStringLiteral("image/x-unheard-of"), "abc");
    // image still holds the 40 x 30 picture from the step before, so this also checks that a
    // failed paste clears the old result.
    QVERIFY(pastedImage(&unknown, ImageLimits(), &image));
    QVERIFY(image.isNull());
}

void TestImageLoad::ownClipboardImageTaken()
{
    QImage source(12, 7, QImage::Format_RGB32);
    source.fill(Qt::red);
    QMimeData own;
    // Stores the QImage itself, not encoded bytes, so it can come back pixel for pixel, as the
    // comparison below demands.
    own.setImageData(source);
    QImage image;
    QVERIFY(pastedImage(&own, ImageLimits(), &image));
    QCOMPARE(image, source);
}

void TestImageLoad::noImageOnTheClipboard()
{
    QMimeData text;
    // A path to a picture is still just text: pastedImage reports no image and does not go after
    // the file. A null QMimeData gets the same answer.
    text.setText(QStringLiteral("/tmp/a.png"));
    QImage image;
    QVERIFY(!pastedImage(&text, ImageLimits(), &image));
    QVERIFY(!pastedImage(nullptr, ImageLimits(), &image));
}

// A QCoreApplication is enough, because QImage, unlike QPixmap, works without a GUI application.
QTEST_GUILESS_MAIN(TestImageLoad)
#include "tst_imageload.moc"
