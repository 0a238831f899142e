// Pictures written as JPEG: the outside of a free-form selection is white, and the quality keeps
// a test pattern's text and lines (no 4:2:0 colour halving, a high PSNR).
#include "imagefile/imagefile.h"
#include "tests/support/patternpicture.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace
{
// The squared error is averaged over the three colour channels of all pixels. Identical pictures
// would divide by zero, so they get 99 instead. A mean error of about 10.3 gives 10 * log10(65025
// / 10.3), or 38 dB. The second picture must be at least as large as the first, whose size drives
// the loops.
double psnr(const QImage &a, const QImage &b)
{
    double sum = 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += d * d;
        }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The sampling factors of the frame header's components, as "HxV" each.
QStringList samplingFactors(const QByteArray &jpeg)
{
    // Starts after the two-byte start marker. From the frame marker at i, the component count is
    // at i + 9, followed by three bytes per component: id, sampling factors, table number. The
    // factors of component c are therefore at i + 11 + 3c.
    for (int i = 2; i + 9 < jpeg.size(); ++i) {
        if (uchar(jpeg[i]) != 0xFF) continue;
        const uchar marker = uchar(jpeg[i + 1]);
        if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) continue;
        const int components = uchar(jpeg[i + 9]);
        QStringList factors;
        for (int c = 0; c < components && i + 12 + 3 * c < jpeg.size(); ++c) {
            const uchar f = uchar(jpeg[i + 11 + 3 * c]);
            // The high half of the byte is horizontal, the low half vertical: 0x22 becomes "2x2"
            // and 0x11 "1x1".
            factors << QStringLiteral("%1x%2").arg(f >> 4).arg(f & 15);
        }
        return factors;
    }
    // No frame header found; the empty list then fails the caller's comparison.
    return {};
}

// Small coloured text and one-pixel lines over the smooth pattern.
QImage testPattern()
{
    QImage image = patternImage(QSize(320, 200));
    QPainter p(&image);
    for (int x = 0; x < 320; x += 7) {
        // Each line has its own hue at full saturation, so neighbours differ mostly in colour,
        // which is the detail that halved colour planes would smear.
        p.setPen(QColor::fromHsv(x % 360, 255, 200));
        p.drawLine(x, 0, x, 60);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::red);
    p.drawText(QRect(4, 70, 312, 60), Qt::TextWordWrap, QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789"));
    p.setPen(Qt::blue);
    p.drawText(QRect(4, 130, 312, 60), Qt::TextWordWrap, QStringLiteral("截图 标注 马赛克"));
    return image;
}
} // namespace

class TstJpegWrite : public QObject
{
    Q_OBJECT
private slots:
    void outsideIsWhite_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("jpg") << "jpg";
        QTest::newRow("jpeg") << "jpeg";
    }
    void outsideIsWhite()
    {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        // Transparent premultiplied pixels are all zero and JPEG has no alpha, so dropping the
        // alpha without a white ground would turn the outside black.
        QImage lasso(200, 120, QImage::Format_ARGB32_Premultiplied);
        lasso.fill(Qt::transparent);
        QPainter p(&lasso);
        p.setBrush(QColor(30, 90, 160));
        p.setPen(Qt::NoPen);
        p.drawEllipse(lasso.rect());
        // Painting has to be finished before the image is handed to the writer.
        p.end();
        const QString path = dir.filePath(QStringLiteral("lasso.") + suffix);
        QString error;
        QVERIFY2(writeImageAtomically(lasso, path, &error), qPrintable(error));
        const QImage back(path);
        QCOMPARE(back.size(), lasso.size());
        // One pixel in from each corner is still well outside the ellipse. The margin up to 255
        // allows for compression noise.
        for (const QPoint corner : {QPoint(1, 1), QPoint(198, 1), QPoint(1, 118), QPoint(198, 118)}) {
            const QColor c = back.pixelColor(corner);
            QVERIFY2(c.red() > 245 && c.green() > 245 && c.blue() > 245, qPrintable(c.name()));
        }
        const QColor middle = back.pixelColor(100, 60);
        // The inside must keep its colour, so a picture that is white all over does not pass.
        QVERIFY(qAbs(middle.blue() - 160) < 8 && qAbs(middle.red() - 30) < 8);
    }

    void qualityKeepsTextAndLines()
    {
        QTemporaryDir dir;
        const QImage pattern = testPattern();
        const QString path = dir.filePath(QStringLiteral("pattern.jpg"));
        QString error;
        QVERIFY2(writeImageAtomically(pattern, path, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList factors = samplingFactors(file.readAll());
        // Equal factors mean that colour is stored at full resolution; with 4:2:0 the first would
        // be 2x2.
        QCOMPARE(factors, (QStringList{"1x1", "1x1", "1x1"}));
        const double quality = psnr(pattern, QImage(path));
        qInfo("PSNR %.1f dB", quality);
        // Guards the quality setting as well, since full colour resolution alone could still go
        // with coarse compression.
        QVERIFY2(quality >= 38.0, qPrintable(QString::number(quality)));
    }
};

// Drawing text needs the fonts of a GUI application, so a guiless main would not do here.
QTEST_MAIN(TstJpegWrite)
#include "tst_jpegwrite.moc"
