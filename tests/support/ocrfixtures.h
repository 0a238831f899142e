#pragma once

// Text and code pictures with known content, drawn the way a desktop draws them, for the recognition
// tests and benchmarks. Header-only so the e2e helper and the benchmarks share one set.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <qrencode.h>

namespace OcrFixtures
{

struct Fixture {
    QString name;
    QRect rect;        // where it sits on the scene
    QStringList lines; // the truth, one entry per drawn line ("" for a QR code)
    QString payload;   // the QR code's text
};

inline QStringList englishLines()
{
    return {QStringLiteral("File Edit View Selection Go Run Terminal Help"),
            QStringLiteral("Open the settings dialog to change the capture hotkeys"),
            QStringLiteral("Saved 3 files to /home/user/Pictures (2.4 MB)"),
            QStringLiteral("Error: connection refused, retrying in 5 seconds"),
            QStringLiteral("Username, Password and Remember me on this device"),
            QStringLiteral("Version 1.3.0 build 2718, released on 12 March 2024"),
            QStringLiteral("Click Apply to keep the changes or Cancel to undo them")};
}

inline QStringList chineseLines()
{
    return {QStringLiteral("截图完成后可以在选区上直接添加标注，"),
            QStringLiteral("例如矩形、箭头、文字和马赛克。"),
            QStringLiteral("识别文字功能会把选中区域里的内容转换"),
            QStringLiteral("成可以编辑和复制的文本，也可以继续"),
            QStringLiteral("翻译成其他语言，方便阅读外文资料。")};
}

inline QStringList mixedLines()
{
    return {QStringLiteral("打开 Settings 设置页面，把 OCR 语言改为 English 后点击保存")};
}

inline QString qrPayload()
{
    return QStringLiteral("https://example.org/snipora/download?v=1.3&lang=zh-CN");
}

// Lines drawn top to bottom, sizes cycling through pixelSizes, on a filled background.
inline int drawLines(QPainter &p, const QRect &rect, const QStringList &lines, const QString &family,
                     const QVector<int> &pixelSizes, const QColor &ink, const QColor &background)
{
    p.fillRect(rect, background);
    p.setPen(ink);
    int y = rect.top() + 10;
    for (int i = 0; i < lines.size(); ++i) {
        QFont font(family);
        font.setPixelSize(pixelSizes.at(i % pixelSizes.size()));
        font.setHintingPreference(QFont::PreferFullHinting);
        p.setFont(font);
        const QFontMetrics metrics(font);
        p.drawText(rect.left() + 12, y + metrics.ascent(), lines.at(i));
        y += metrics.height() + std::max(4, metrics.height() / 3);
    }
    return y + 6 - rect.top();
}

inline QImage qrImage(const QString &text, int moduleSize)
{
    QRcode *code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code) return QImage();
    const int quiet = 4;
    const int side = (code->width + 2 * quiet) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                p.fillRect((x + quiet) * moduleSize, (y + quiet) * moduleSize, moduleSize, moduleSize,
                           Qt::black);
    p.end();
    QRcode_free(code);
    return image;
}

// The whole scene: every fixture at its place on a neutral desktop colour.
inline QImage scene(const QSize &size, QVector<Fixture> *fixtures)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x6c, 0x7a, 0x89));
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString cjk = QStringLiteral("Noto Sans CJK SC");
    const QVector<int> uiSizes = {11, 12, 13, 14};
    QVector<Fixture> list;

    QRect light(20, 20, 600, 200);
    light.setHeight(drawLines(p, light, englishLines(), sans, uiSizes, QColor(0x20, 0x20, 0x20),
                              QColor(0xf5, 0xf5, 0xf5)));
    list << Fixture{QStringLiteral("english-light"), light, englishLines(), QString()};

    QRect dark(20, light.bottom() + 30, 600, 200);
    dark.setHeight(drawLines(p, dark, englishLines(), sans, uiSizes, QColor(0xdc, 0xdc, 0xdc),
                             QColor(0x1e, 0x1e, 0x1e)));
    list << Fixture{QStringLiteral("english-dark"), dark, englishLines(), QString()};

    QRect chinese(660, 20, 580, 200);
    chinese.setHeight(drawLines(p, chinese, chineseLines(), cjk, {16}, QColor(0x33, 0x33, 0x33), Qt::white));
    list << Fixture{QStringLiteral("chinese"), chinese, chineseLines(), QString()};

    QRect mixed(660, chinese.bottom() + 30, 580, 40);
    mixed.setHeight(drawLines(p, mixed, mixedLines(), cjk, {14}, QColor(0x20, 0x20, 0x20), Qt::white));
    list << Fixture{QStringLiteral("mixed"), mixed, mixedLines(), QString()};

    const QImage qr = qrImage(qrPayload(), 3);
    const QRect qrRect(660, mixed.bottom() + 30, qr.width(), qr.height());
    p.drawImage(qrRect.topLeft(), qr);
    list << Fixture{QStringLiteral("qr"), qrRect, {}, qrPayload()};
    p.end();
    if (fixtures) *fixtures = list;
    return image;
}

// The text the results window shows for these lines: lines ending in ".\n" end a paragraph, all other
// line breaks go (the same cleaning the results window applies).
inline QString cleaned(const QStringList &lines)
{
    QString text = lines.join(QLatin1Char('\n'));
    text.replace(QStringLiteral(".\n"), QStringLiteral("||"));
    text.remove(QLatin1Char('\n'));
    text.replace(QStringLiteral("||"), QStringLiteral(".\n\n<p>"));
    return text;
}

inline int editDistance(const QString &a, const QString &b)
{
    QVector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Character accuracy in percent: 100 * (1 - edit distance / truth length), never below 0.
inline double accuracy(const QString &truth, const QString &result)
{
    if (truth.isEmpty()) return result.isEmpty() ? 100.0 : 0.0;
    return std::max(0.0, 100.0 * (1.0 - double(editDistance(truth, result)) / truth.size()));
}

} // namespace OcrFixtures
