// The parallel PNG encoder: every picture decodes to exactly its pixels, whether it was cut into
// one slice or many, and pngcheck (when installed) finds every chunk and the zlib stream sound.
#include "imagefile/imagefile.h"
#include "imagefile/pngencoder.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Builds small synthetic pictures, sends them through encodePng and reads the result back with
// Qt's own PNG loader to compare pixels. Such pictures also go through writeImageAtomically and
// copyImageToClipboard, so the saved file and the clipboard are held to the same comparison,
// samePixels. Where pngcheck is installed, it gives a second opinion from outside Qt on the
// encoded bytes. The tests share no state, and the noise is seeded from the picture's size, so a
// failing case can be made again.
Q_DECLARE_METATYPE(QImage)

namespace {

QImage flat(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage noise(int w, int h, QImage::Format format)
{
    QImage image(w, h, format);
    // The seed depends on the size alone, so a 3 by 7 picture uses 3 * 7919 + 7 = 23764 on every
    // run and gives the same pixels.
    QRandomGenerator rng(quint32(w * 7919 + h));
    // RGB32 pixels get an opaque top byte. Other formats keep a random alpha, so some pixels come
    // out fully transparent with a leftover colour, the case samePixels lets pass.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, format == QImage::Format_RGB32 ? (rng.generate() | 0xff000000u) : rng.generate());
    return image;
}

// Like a desktop: flat panels, anti-aliased text, a gradient.
QImage desktop(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xfff0f0f0);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(30, 60, 200));
    g.setColorAt(1, QColor(250, 180, 20));
    p.fillRect(QRect(0, 0, w / 3, h), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    for (int y = 12; y < h; y += 16)
        p.drawText(w / 3 + 4, y, QStringLiteral("The quick brown fox jumps over 13 lazy dogs %1").arg(y));
    p.setBrush(QColor(200, 30, 30, 120));
    p.drawEllipse(QPoint(w / 2, h / 2), w / 5, h / 5);
    return image;
}

QImage translucent(int w, int h)
{
    // Painted premultiplied, so the encoder meets a source whose colours are already scaled by
    // alpha. The corners outside the ellipse stay fully transparent.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(10, 200, 90, 77));
    p.setPen(QPen(QColor(0, 0, 0, 200), 3));
    p.drawEllipse(image.rect().adjusted(2, 2, -2, -2));
    return image;
}

// Compared as non-premultiplied ARGB, the form both sides can be read in; fully transparent
// pixels are equal whatever colour they carry.
bool samePixels(const QImage &a, const QImage &b)
{
    // The size check comes first because the loops index both pictures by the first one's size.
    // Two null pictures count as equal, so callers must check separately that decoding worked.
    if (a.size() != b.size()) return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            // 0x00123456 equals 0x00000000 here, but with an alpha of 1 on either side the same
            // colours would differ.
            if (p != q && !(qAlpha(p) == 0 && qAlpha(q) == 0)) return false;
        }
    return true;
}

} // namespace

class PngEncoderTest : public QObject {
    Q_OBJECT
private slots:
    void decodesToItsPixels_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("1x1") << flat(1, 1, 0xff123456);
        QTest::newRow("one row") << noise(517, 1, QImage::Format_RGB32);
        QTest::newRow("one column") << noise(1, 333, QImage::Format_RGB32);
        QTest::newRow("odd size") << noise(3, 7, QImage::Format_RGB32);
        QTest::newRow("flat") << flat(640, 480, 0xff336699);
        QTest::newRow("noise") << noise(401, 299, QImage::Format_RGB32);
        QTest::newRow("desktop") << desktop(1021, 767);
        QTest::newRow("alpha noise") << noise(97, 211, QImage::Format_ARGB32);
        QTest::newRow("translucent") << translucent(300, 200);
        QTest::newRow("greyscale") << desktop(257, 129).convertToFormat(QImage::Format_Grayscale8);
        QTest::newRow("indexed") << desktop(200, 150).convertToFormat(QImage::Format_Indexed8);
    }
    void decodesToItsPixels()
    {
        QFETCH(QImage, image);
        // One slice, and as many as the picture allows: the joints must not show.
        for (int threads : {1, 2, 7}) {
            PngEncodeOptions options;
            options.threads = threads;
            // Far below the 64 * 1024 used in sizeCloseToQtsWriter, so that small pictures can be
            // cut into slices too.
            options.minSliceBytes = 64;
            const QByteArray png = encodePng(image, options);
            QVERIFY2(!png.isEmpty(), qPrintable(QStringLiteral("threads %1").arg(threads)));
            QImage decoded;
            QVERIFY(decoded.loadFromData(png, "png"));
            QVERIFY2(samePixels(image, decoded), qPrintable(QStringLiteral("threads %1").arg(threads)));
            // samePixels converts both sides to ARGB32 and so cannot notice an alpha channel that
            // was added to an opaque picture; this line does.
            QCOMPARE(decoded.hasAlphaChannel(), image.hasAlphaChannel());
            checkWithPngcheck(png);
        }
    }

    // Not much larger than what Qt's own writer makes at the quality the saves use.
    void sizeCloseToQtsWriter()
    {
        const QImage image = desktop(1280, 800);
        QByteArray qt;
        QBuffer buffer(&qt);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(kPngWriteQuality);
        QVERIFY(writer.write(image));
        PngEncodeOptions options;
        // At four bytes a pixel the picture is 4,096,000 bytes, or 512,000 for each of eight
        // slices, well above the 65,536 floor.
        options.threads = 8;
        options.minSliceBytes = 64 * 1024;
        const QByteArray ours = encodePng(image, options);
        // Allows ten percent over Qt's size, in integer arithmetic: 100,000 bytes from Qt permit
        // up to 110,000 here.
        QVERIFY2(ours.size() <= qt.size() * 11 / 10,
                 qPrintable(QStringLiteral("%1 bytes against Qt's %2").arg(ours.size()).arg(qt.size())));
    }

    void keepsResolutionAndText()
    {
        QImage image = desktop(64, 32);
        // The two axes differ, about 200 and 100 dots per inch, so swapping them would fail the
        // test.
        image.setDotsPerMeterX(7874);
        image.setDotsPerMeterY(3937);
        // These characters lie outside Latin-1, the character set of PNG's plain tEXt chunk, so
        // the text has to be stored in a form that can carry Unicode.
        image.setText(QStringLiteral("Comment"), QStringLiteral("标注 1"));
        QImage decoded;
        QVERIFY(decoded.loadFromData(encodePng(image), "png"));
        QCOMPARE(decoded.dotsPerMeterX(), 7874);
        QCOMPARE(decoded.dotsPerMeterY(), 3937);
        QCOMPARE(decoded.text(QStringLiteral("Comment")), QStringLiteral("标注 1"));
    }

    // Empty bytes stand for failure, which is why decodesToItsPixels checks for them before it
    // decodes.
    void nullPictureGivesNothing() { QVERIFY(encodePng(QImage()).isEmpty()); }

    void savedFileIsThePicture()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shot.png"));
        const QImage image = desktop(333, 222);
        QString error;
        QVERIFY2(writeImageAtomically(image, path, &error), qPrintable(error));
        QVERIFY(samePixels(image, QImage(path)));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        checkWithPngcheck(f.readAll());
    }

    void clipboardServesThePng()
    {
        const QImage image = desktop(300, 200);
        copyImageToClipboard(image);
        // The clipboard owns this object, so the test reads it without deleting it and before
        // anything else is copied.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasImage());
        QImage fromPng;
        QVERIFY(fromPng.loadFromData(data->data(QStringLiteral("image/png")), "png"));
        QVERIFY(samePixels(image, fromPng));
        // The picture is offered both as PNG bytes and as an image; a program pasting it may ask
        // for either, so both are compared.
        QVERIFY(samePixels(image, qvariant_cast<QImage>(data->imageData())));
    }

private:
    // A QVERIFY that fails in here returns from this helper alone. The test is marked as failed,
    // but the caller's loop carries on.
    void checkWithPngcheck(const QByteArray &png)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pngcheck"));
        if (tool.isEmpty()) return; // the decode above still holds
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.png"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png);
        // Closing flushes the buffered bytes to disk; without it the tool could read a file that
        // is cut short.
        f.close();
        QProcess check;
        check.start(tool, {QStringLiteral("-q"), path});
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }
};

// Creates the application object before the slots run; drawing text and using the clipboard both
// need one.
QTEST_MAIN(PngEncoderTest)
#include "tst_pngencoder.moc"
