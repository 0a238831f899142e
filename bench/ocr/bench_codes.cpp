// Decode rate of ZXing-C++ and ZBar on screen-sized codes: QR codes of URLs at 1-5 px per module,
// light and dark themes, fractional display scaling (smoothed), and a code inside a busy screenshot.
// The numbers behind the choice of reader.
#include "services/codereader.h"
#include "tests/support/ocrfixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <cstdio>
#include <zbar.h>

// Renders a table of QR pictures, decodes each with CodeReader::decode and with zbarDecode, and
// prints one line per picture plus totals. main builds the whole table before it starts timing, so
// rendering, cropping and scaling stay out of the milliseconds. Three payloads at five module
// sizes with seven treatments give 105 cases. A reader scores a hit only when the exact payload is
// among the texts it returns, so a misread counts as a miss.
static QStringList zbarDecode(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    // QImage pads scan lines to a multiple of four bytes, while Y800 wants rows of exactly the
    // image width. A 29 px row occupies 32 bytes, and only the first 29 are appended; copying the
    // buffer whole would shear the picture.
    for (int y = 0; y < grey.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
    zbar::ImageScanner scanner;
    // ZBAR_NONE applies the setting to every symbology, so the list can hold texts from codes that
    // are not QR. Callers therefore look for the payload instead of taking the first entry.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
    // The ZBar image only points at the pixels, so bytes has to stay alive and unchanged until the
    // symbols have been read.
    zbar::Image zimage(grey.width(), grey.height(), "Y800", bytes.constData(), bytes.size());
    scanner.scan(zimage);
    QStringList out;
    for (auto symbol = zimage.symbol_begin(); symbol != zimage.symbol_end(); ++symbol)
        out << QString::fromStdString(symbol->get_data());
    return out;
}

static QImage onBusyBackground(const QImage &code, bool dark)
{
    // The extra 400 x 120 px, with the code pasted at (200, 60), leaves 200 px of page on the left
    // and right and 60 px above and below.
    QImage image(code.width() + 400, code.height() + 120, QImage::Format_RGB32);
    image.fill(dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xf5, 0xf5, 0xf5));
    QPainter p(&image);
    p.setPen(dark ? Qt::white : Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    p.setFont(font);
    for (int y = 14; y < image.height(); y += 16)
        p.drawText(4, y, QStringLiteral("Scan the code to open the download page on your phone"));
    // The text is drawn first, so the code and its own margin cover what lies beneath. On the dark
    // page a copy is inverted to light modules on dark, because the caller goes on using the
    // original for its other cases.
    p.drawImage(200, 60, dark ? [&] {
        QImage inv = code.convertToFormat(QImage::Format_RGB32);
        inv.invertPixels();
        return inv;
    }()
                                : code);
    return image;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList payloads = {QStringLiteral("https://example.org/"),
                                  QStringLiteral("https://example.org/snipora/download?v=1.3&lang=zh-CN"),
                                  QStringLiteral("https://example.org/a/very/long/path/for/a/bigger/code?"
                                                 "token=0123456789abcdef0123456789abcdef&x=1&y=2&z=3")};
    struct Case {
        QString name;
        QImage image;
        QString payload;
    };
    QVector<Case> cases;
    for (const QString &payload : payloads) {
        for (int module = 1; module <= 5; ++module) {
            const QImage code = OcrFixtures::qrImage(payload, module);
            cases << Case{QStringLiteral("plain m%1").arg(module), code, payload};
            // A selection drawn tightly around the code cuts its quiet zone away.
            const int quiet = 4 * module;
            cases << Case{QStringLiteral("tight crop m%1").arg(module),
                          code.copy(quiet, quiet, code.width() - 2 * quiet, code.height() - 2 * quiet),
                          payload};
            // One module of margin is kept on each side. At 3 px per module quiet is 12, so the
            // crop starts at 9 and is 18 px narrower than the full picture.
            cases << Case{QStringLiteral("1-module margin m%1").arg(module),
                          code.copy(quiet - module, quiet - module, code.width() - 2 * (quiet - module),
                                    code.height() - 2 * (quiet - module)),
                          payload};
            cases << Case{QStringLiteral("page light m%1").arg(module), onBusyBackground(code, false),
                          payload};
            cases << Case{QStringLiteral("page dark m%1").arg(module), onBusyBackground(code, true), payload};
            for (double factor : {1.25, 1.5}) {
                // Smooth scaling puts module edges between pixels: 3 px modules at 1.25 become
                // 3.75 px wide, with grey borders instead of sharp ones.
                const QImage scaled =
                    code.scaled(qRound(code.width() * factor), qRound(code.height() * factor),
                                Qt::KeepAspectRatio, Qt::SmoothTransformation);
                cases << Case{QStringLiteral("scaled %1 m%2").arg(factor).arg(module), scaled, payload};
            }
        }
    }
    int zxingHits = 0, zbarHits = 0;
    qint64 zxingMs = 0, zbarMs = 0;
    for (const Case &c : cases) {
        QElapsedTimer timer;
        timer.start();
        const QVector<DecodedCode> zx = CodeReader::decode(c.image);
        // restart() returns the time so far and begins again from zero, so the next reading covers
        // ZBar alone.
        zxingMs += timer.restart();
        const QStringList zb = zbarDecode(c.image);
        zbarMs += timer.elapsed();
        const bool zxOk =
            std::any_of(zx.cbegin(), zx.cend(), [&](const DecodedCode &d) { return d.text == c.payload; });
        // ZBar gets the same second chance on an inverted image that the reader gives itself.
        bool zbOk = zb.contains(c.payload);
        // The retry comes after zbarMs was taken, so it can add a hit but no time to the total.
        if (!zbOk) {
            QImage inv = c.image.convertToFormat(QImage::Format_RGB32);
            inv.invertPixels();
            zbOk = zbarDecode(inv).contains(c.payload);
        }
        zxingHits += zxOk;
        zbarHits += zbOk;
        std::printf("%-22s %4dx%-4d len %3d  zxing %s  zbar %s\n", qPrintable(c.name), c.image.width(),
                    c.image.height(), int(c.payload.size()), zxOk ? "ok  " : "MISS", zbOk ? "ok" : "MISS");
    }
    std::printf("cases %d: zxing %d decoded (%lld ms), zbar %d decoded (%lld ms)\n", int(cases.size()),
                zxingHits, zxingMs, zbarHits, zbarMs);
    return 0;
}
