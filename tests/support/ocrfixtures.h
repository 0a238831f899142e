/*
 * Draws pictures of known text and one QR code, pairs each with the text that recognition should
 * return, and scores a result by edit distance. scene() paints several fixtures on one image with
 * drawLines(), qrImage() and the first page of textSamples(), and hands back their places and
 * truths; textSamples() builds single pages with wrapText() and drawPage(). The drawn lines are
 * kept apart from the expected text, because the lines of a wrapped paragraph are joined again in
 * what a reader copies. Fonts are asked for by family name, so the exact pixels depend on the
 * fonts installed.
 */
#pragma once

// Text and code pictures with known content, drawn the way a desktop draws them, for the recognition
// tests and benchmarks. Header-only so the e2e helper and the benchmarks share one set.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <qrencode.h>

namespace OcrFixtures
{

// For lines that stand alone, expected is the lines joined by newlines; for wrapped paragraphs it
// is the text with the wrapping undone. Only the qr entry of scene() sets payload, and its
// expected text is the same string.
struct Fixture {
    QString name;
    QRect rect;        // where it sits on the scene
    QStringList lines; // the truth, one entry per drawn line ("" for a QR code)
    QString payload;   // the QR code's text
    QString expected;  // the text a reader copies from it
};

// Each line stands alone, as in a dialog, so scene() keeps the line breaks in the expected text.
// With the four sizes scene() passes, the seven lines are drawn at 11, 12, 13, 14, 11, 12 and 13
// pixels.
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

// Two wrapped paragraphs: the first two lines make one, the last three the other. scene() spells
// out the joined text by hand, so a change here needs the same change there.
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
    // The fill covers the rect as passed in, before the text height is known, so the rect has to
    // be tall enough for the lines to land on the background.
    p.fillRect(rect, background);
    p.setPen(ink);
    int y = rect.top() + 10;
    for (int i = 0; i < lines.size(); ++i) {
        QFont font(family);
        // The modulo starts the sizes over when there are more lines than sizes; pixelSizes must
        // not be empty, or this divides by zero.
        font.setPixelSize(pixelSizes.at(i % pixelSizes.size()));
        font.setHintingPreference(QFont::PreferFullHinting);
        p.setFont(font);
        const QFontMetrics metrics(font);
        // drawText() takes the baseline, while y is the top of the line, hence the added ascent.
        p.drawText(rect.left() + 12, y + metrics.ascent(), lines.at(i));
        // The gap grows with the font but is at least 4 pixels: a height of 15 gives 5, a height
        // of 11 gives 4 rather than 3.
        y += metrics.height() + std::max(4, metrics.height() / 3);
    }
    // The height used, counted from the top of rect. scene() sets it on the rect afterwards, so
    // that the fixture's place fits its text.
    return y + 6 - rect.top();
}

inline QImage qrImage(const QString &text, int moduleSize)
{
    // Version 0 lets the library choose the smallest code that holds the text, and the last
    // argument keeps upper and lower case apart. It returns null on failure, which becomes a null
    // image.
    QRcode *code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code) return QImage();
    // Readers need a light border four modules wide to find the code. It counts on both sides: 21
    // modules of 3 pixels give (21 + 8) * 3 = 87 pixels.
    const int quiet = 4;
    const int side = (code->width + 2 * quiet) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The library stores one byte per module, row by row. Only the lowest bit says dark or light;
    // the others describe the module's role and have to be masked out.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                p.fillRect((x + quiet) * moduleSize, (y + quiet) * moduleSize, moduleSize, moduleSize,
                           Qt::black);
    p.end();
    // The code belongs to the caller of the library and is freed here, once its modules have been
    // painted.
    QRcode_free(code);
    return image;
}

// A page of text as a desktop shows it, with the text a reader expects to copy from it.
struct TextSample {
    QString name;
    QImage image;
    QStringList lines; // as drawn
    QString expected;
};

// Words laid into lines of at most `width` pixels, as a text view wraps them; CJK text (no spaces)
// breaks between any two characters.
inline QStringList wrapText(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString line;
    // One space anywhere makes the text count as words. Text without any is cut into characters,
    // and that includes a single Latin word.
    const bool cjk = !text.contains(QLatin1Char(' '));
    // Splitting at an empty string also yields empty pieces at both ends, which SkipEmptyParts
    // drops.
    const QStringList units = cjk ? text.split(QString(), Qt::SkipEmptyParts) : text.split(QLatin1Char(' '));
    for (const QString &u : units) {
        const QString tried = line.isEmpty() ? u : line + (cjk ? QString() : QStringLiteral(" ")) + u;
        // The line is closed only when it already holds something, so a unit wider than the width
        // gets a line of its own and no empty line appears. If "aa bb" fits and "aa bb cc" does
        // not, "aa bb" is stored and "cc" starts the next line.
        if (!line.isEmpty() && metrics.horizontalAdvance(tried) > width) {
            lines << line;
            line = u;
        } else {
            line = tried;
        }
    }
    // The loop stores a line only when the next unit overflows it, so the last one is still
    // pending here. Empty text gives an empty list.
    if (!line.isEmpty()) lines << line;
    return lines;
}

// Paragraphs (each a list of lines) drawn top to bottom; an empty line between paragraphs when
// paragraphGap.
inline QImage drawPage(const QVector<QStringList> &paragraphs, const QFont &font, int width,
                       bool paragraphGap, const QColor &ink, const QColor &background, bool antialias = true)
{
    const QFontMetrics metrics(font);
    // A gap row is counted after every paragraph, the last one included, just as the drawing loop
    // advances y: paragraphs of 3 and 2 lines with gaps take 3 + 1 + 2 + 1 = 7 rows.
    int rows = 0;
    for (const QStringList &p : paragraphs)
        rows += p.size() + (paragraphGap ? 1 : 0);
    // Room for margins: 20 pixels left and right, 15 above and below, matching the start positions
    // used for drawing.
    QImage image(width + 40, 30 + rows * metrics.lineSpacing(), QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    // The font has a smoothing setting of its own; for unsmoothed text textSamples() turns it off
    // both here and in pixelFont().
    p.setRenderHint(QPainter::TextAntialiasing, antialias);
    p.setFont(font);
    p.setPen(ink);
    int y = 15 + metrics.ascent();
    for (const QStringList &para : paragraphs) {
        for (const QString &line : para) {
            p.drawText(20, y, line);
            y += metrics.lineSpacing();
        }
        if (paragraphGap) y += metrics.lineSpacing();
    }
    return image;
}

// Sizes are in pixels, not points, so the text does not grow or shrink with the screen's
// resolution setting.
inline QFont pixelFont(const QString &family, int pixelSize, bool antialias = true)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferFullHinting);
    if (!antialias) font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Wrapped English prose in two paragraphs, a terminal listing, a bulleted list with a wrapped item and
// a Chinese paragraph: the layouts whose text goes wrong when line breaks are handled blindly.
inline QVector<TextSample> textSamples()
{
    // The order matters: scene() takes the first sample as its running text, so the prose has to
    // stay in front.
    QVector<TextSample> samples;
    const QString sans = QStringLiteral("DejaVu Sans"), mono = QStringLiteral("DejaVu Sans Mono");
    {
        const QStringList paras = {
            QStringLiteral("The licence lets you share and change the program, and pass on copies to "
                           "others, as long as they receive the same freedom to share and run modified "
                           "versions of it."),
            QStringLiteral("Before you report a problem, check whether it is already known. Attach the "
                           "log file and say which version you run.")};
        const QFont font = pixelFont(sans, 15);
        QVector<QStringList> wrapped;
        QStringList all;
        for (const QString &para : paras) {
            // Wrapping and drawing use the same font and width, so the lines fit the page.
            // `wrapped` keeps the paragraphs apart for the gaps, while `all` is the flat list of
            // drawn lines.
            wrapped << wrapText(para, QFontMetrics(font), 520);
            all << wrapped.last();
        }
        samples << TextSample{QStringLiteral("prose"),
                              drawPage(wrapped, font, 520, true, QColor(0x20, 0x20, 0x20), Qt::white), all,
                              paras.join(QStringLiteral("\n\n"))};
    }
    {
        const QStringList listing = {QStringLiteral("$ ls -l ~/notes"),
                                     QStringLiteral("total 48"),
                                     QStringLiteral("-rw-r--r-- 1 ada ada  2210 Mar 12 09:14 agenda.md"),
                                     QStringLiteral("-rw-r--r-- 1 ada ada   418 Mar 12 09:15 todo.txt"),
                                     QStringLiteral("drwxr-xr-x 2 ada ada  4096 Mar 10 17:02 drafts"),
                                     QStringLiteral("-rw-r--r-- 1 ada ada 12873 Mar 11 22:40 report.tex"),
                                     QStringLiteral("-rwxr-xr-x 1 ada ada   905 Mar  9 08:01 sync.sh"),
                                     QStringLiteral("$ cat todo.txt"),
                                     QStringLiteral("call the printer service"),
                                     QStringLiteral("send the slides to the team"),
                                     QStringLiteral("book a room for the review"),
                                     QStringLiteral("renew the domain before April"),
                                     QStringLiteral("$ wc -l todo.txt"),
                                     QStringLiteral("4 todo.txt")};
        const QFont font = pixelFont(mono, 14);
        samples << TextSample{
            QStringLiteral("terminal"),
            drawPage({listing}, font, 520, false, QColor(0xe0, 0xe0, 0xe0), QColor(0x10, 0x10, 0x10)),
            listing, QString()};
        // Built from the drawn lines, whose breaks are real here and have to survive, unlike those
        // of wrapped prose. Runs of spaces shrink: "ada ada  2210" becomes "ada ada 2210".
        QString expected = listing.join(QLatin1Char('\n'));
        // The engine reads runs of spaces as one.
        expected.replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
        // The sample was added with an empty expected text and gets it only now.
        samples.last().expected = expected;
        // The same in a terminal's bitmap-like font (no smoothing), whose aligned columns the page
        // analysis takes for columns of text.
        samples << TextSample{QStringLiteral("terminal-bitmap"),
                              drawPage({listing}, pixelFont(mono, 13, false), 520, false,
                                       QColor(0xe0, 0xe0, 0xe0), QColor(0x10, 0x10, 0x10), false),
                              listing, expected};
    }
    {
        const QFont font = pixelFont(sans, 15);
        const QFontMetrics metrics(font);
        QStringList lines = {QStringLiteral("To install the tool:")};
        const QStringList items = {
            QStringLiteral("Download the package for your system."),
            QStringLiteral("Open a terminal in the folder that holds it and run the installer with "
                           "administrator rights."),
            QStringLiteral("Start the program from the menu.")};
        QStringList expected = {lines.first()};
        for (const QString &item : items) {
            // Wrapped at 470 although the page takes 520, which leaves room for the bullet or the
            // indent put in front afterwards. No item is empty, so there is a first line.
            const QStringList w = wrapText(item, metrics, 470);
            lines << QStringLiteral("• ") + w.first();
            for (int i = 1; i < w.size(); ++i)
                lines << QStringLiteral("   ") + w.at(i);
            // The item goes in whole: its wrapped lines are one line in the expected text, while
            // separate items stay on separate lines.
            expected << QStringLiteral("• ") + item;
        }
        samples << TextSample{QStringLiteral("list"),
                              drawPage({lines}, font, 520, false, QColor(0x20, 0x20, 0x20), Qt::white), lines,
                              expected.join(QLatin1Char('\n'))};
    }
    {
        // Written without a single space, which makes wrapText() break between characters; the
        // unbroken string is also the expected text.
        const QString para = QStringLiteral(
            "截图完成后可以在选区上直接添加标注，例如矩形、箭头、文字和马赛克。识别文字功能会把选中"
            "区域里的内容转换成可以编辑和复制的文本，也可以继续翻译成其他语言。");
        const QFont font = pixelFont(QStringLiteral("Noto Sans CJK SC"), 18);
        const QStringList lines = wrapText(para, QFontMetrics(font), 400);
        samples << TextSample{QStringLiteral("chinese"),
                              drawPage({lines}, font, 400, false, QColor(0x30, 0x30, 0x30), Qt::white), lines,
                              para};
    }
    return samples;
}

// The whole scene: every fixture at its place on a neutral desktop colour.
inline QImage scene(const QSize &size, QVector<Fixture> *fixtures)
{
    // The right column reaches x = 660 + 580 = 1240, and whatever lies beyond `size` is cut off.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x6c, 0x7a, 0x89));
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString cjk = QStringLiteral("Noto Sans CJK SC");
    const QVector<int> uiSizes = {11, 12, 13, 14};
    QVector<Fixture> list;

    // The height of 200 is provisional: drawLines() fills that much, then the rect takes the
    // height the text used.
    QRect light(20, 20, 600, 200);
    light.setHeight(drawLines(p, light, englishLines(), sans, uiSizes, QColor(0x20, 0x20, 0x20),
                              QColor(0xf5, 0xf5, 0xf5)));
    // Lines of a dialog: each its own line.
    const QString englishText = englishLines().join(QLatin1Char('\n'));
    list << Fixture{QStringLiteral("english-light"), light, englishLines(), QString(), englishText};

    // Placed below the measured height of the block above, so the blocks do not overlap when a
    // font is taller: a light block 150 high ends at y = 169 and this one starts at 199.
    QRect dark(20, light.bottom() + 30, 600, 200);
    dark.setHeight(drawLines(p, dark, englishLines(), sans, uiSizes, QColor(0xdc, 0xdc, 0xdc),
                             QColor(0x1e, 0x1e, 0x1e)));
    list << Fixture{QStringLiteral("english-dark"), dark, englishLines(), QString(), englishText};

    QRect chinese(660, 20, 580, 200);
    chinese.setHeight(drawLines(p, chinese, chineseLines(), cjk, {16}, QColor(0x33, 0x33, 0x33), Qt::white));
    list << Fixture{
        QStringLiteral("chinese"), chinese, chineseLines(), QString(),
        QStringLiteral("截图完成后可以在选区上直接添加标注，例如矩形、箭头、文字和马赛克。\n\n"
                       "识别文字功能会把选中区域里的内容转换成可以编辑和复制的文本，也可以继续翻译成"
                       "其他语言，方便阅读外文资料。")};

    QRect mixed(660, chinese.bottom() + 30, 580, 40);
    mixed.setHeight(drawLines(p, mixed, mixedLines(), cjk, {14}, QColor(0x20, 0x20, 0x20), Qt::white));
    list << Fixture{QStringLiteral("mixed"), mixed, mixedLines(), QString(), mixedLines().first()};

    const QImage qr = qrImage(qrPayload(), 3);
    const QRect qrRect(660, mixed.bottom() + 30, qr.width(), qr.height());
    p.drawImage(qrRect.topLeft(), qr);
    list << Fixture{QStringLiteral("qr"), qrRect, {}, qrPayload(), qrPayload()};

    // Two wrapped paragraphs of running text.
    const TextSample prose = textSamples().first();
    // Takes the page image's own size, margins included, so the fixture's rect covers the whole
    // page and not just the text.
    const QRect proseRect(660, qrRect.bottom() + 20, prose.image.width(), prose.image.height());
    p.drawImage(proseRect.topLeft(), prose.image);
    list << Fixture{prose.name, proseRect, prose.lines, QString(), prose.expected};
    p.end();
    // The caller may pass null when only the picture matters; otherwise the list replaces what the
    // vector held.
    if (fixtures) *fixtures = list;
    return image;
}

// Levenshtein distance with a single row: before step i, row[j] is the distance between the first
// i - 1 characters of a and the first j of b. For "ab" and "b" the row goes from 0 1 to 1 1 to 2
// 1, so the result is 1.
inline int editDistance(const QString &a, const QString &b)
{
    QVector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        // Keeps the previous row's value to the upper left, which is overwritten before the next
        // column needs it.
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            // The cheapest of dropping a character of a, adding one of b, or going on from the
            // diagonal, which is free when the two characters are equal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Character accuracy in percent: 100 * (1 - edit distance / truth length), never below 0.
inline double accuracy(const QString &truth, const QString &result)
{
    // Handled first because the formula divides by the length of the truth: nothing expected and
    // nothing read is a full score, any text read is none.
    if (truth.isEmpty()) return result.isEmpty() ? 100.0 : 0.0;
    // One error in 4 characters gives 75; 6 errors would give -50, which is raised to 0.
    return std::max(0.0, 100.0 * (1.0 - double(editDistance(truth, result)) / truth.size()));
}

} // namespace OcrFixtures
