#include "services/ocrengine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVector>
#include <algorithm>
#include <dlfcn.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

OcrEngine::OcrEngine() = default;

OcrEngine::~OcrEngine()
{
    release();
}

QString OcrEngine::dataDirectory()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    return prefix.isEmpty() ? QStringLiteral("/usr/share/tesseract-ocr/5/tessdata") : prefix;
}

QStringList OcrEngine::parseLanguages(const QString &languages)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]+$"));
    QStringList list;
    for (const QString &part : languages.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!name.match(trimmed).hasMatch()) return parseLanguages(QString::fromLatin1(defaultLanguages));
        if (!list.contains(trimmed)) list << trimmed;
    }
    if (list.isEmpty()) return parseLanguages(QString::fromLatin1(defaultLanguages));
    return list;
}

QString OcrEngine::packageFor(const QString &language)
{
    return QStringLiteral("tesseract-ocr-") + language.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString OcrEngine::missingLanguageError(const QString &language)
{
    return QCoreApplication::translate("OcrEngine", "未安装语言 %1 的识别数据，请安装软件包 %2。")
        .arg(language, packageFor(language));
}

QString OcrEngine::noTextError()
{
    return QCoreApplication::translate("OcrEngine", "选中区域里没有找到文字。");
}

// Tesseract's LSTM opens an OpenMP team of four threads for every time step of every line. On two
// cores shared with the rest of the desktop those threads mostly spin and wait: one thread does the
// same work in a fraction of the CPU time (bench/ocr/bench_ocr_speed). The engine's runtime reads
// OMP_THREAD_LIMIT only as it loads, so the limit is set through its interface, found at run time
// because the engine brings the runtime with it.
void OcrEngine::limitEngineThreads()
{
    using SetMaxActiveLevels = void (*)(int);
    static const auto set =
        reinterpret_cast<SetMaxActiveLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    // With no level allowed to be active, every parallel region runs on the calling thread alone.
    if (set) set(0);
}

QString OcrEngine::load(const QString &languages)
{
    const QStringList wanted = parseLanguages(languages);
    const QString joined = wanted.join(QLatin1Char('+'));
    if (api && joined == loadedLanguages) return QString();
    release();

    const QString dir = dataDirectory();
    for (const QString &language : wanted)
        if (!QFileInfo::exists(dir + QLatin1Char('/') + language + QStringLiteral(".traineddata")))
            return missingLanguageError(language);

    limitEngineThreads();
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    if (engine->Init(dir.toLocal8Bit().constData(), joined.toLatin1().constData(),
                     tesseract::OEM_LSTM_ONLY) != 0)
        return QCoreApplication::translate("OcrEngine", "文字识别引擎无法启动，请检查 %1 中的语言数据。")
            .arg(dir);
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    // Tesseract writes its diagnostics to stderr otherwise.
    engine->SetVariable("debug_file", "/dev/null");
    api = std::move(engine);
    loadedLanguages = joined;
    return QString();
}

bool OcrEngine::setVariable(const char *name, const char *value)
{
    return api && api->SetVariable(name, value);
}

void OcrEngine::release()
{
    if (!api) return;
    api->End();
    api.reset();
    loadedLanguages.clear();
#ifdef __GLIBC__
    // The language models are large; hand their pages back to the system now, not at exit.
    malloc_trim(0);
#endif
}

namespace
{
struct Monitor {
    tesseract::ETEXT_DESC desc;
    const std::function<bool(int)> *progress = nullptr;
    int lastReported = -1;
};

bool cancelCheck(void *context, int)
{
    auto *monitor = static_cast<Monitor *>(context);
    if (!monitor->progress || !*monitor->progress) return false;
    const int percent = monitor->desc.progress;
    if (percent == monitor->lastReported) return !(*monitor->progress)(percent);
    monitor->lastReported = percent;
    return !(*monitor->progress)(percent);
}

struct Word {
    QString text;
    QRect box;
    float confidence;
};

// A word the engine is barely sure of that stands apart from the words of its line (far from them,
// or much taller than they are) is most often an icon or a picture read as letters.
void dropStrayWords(QVector<Word> &words)
{
    constexpr float Doubtful = 45.0f;
    QVector<int> heights;
    for (const Word &w : qAsConst(words))
        if (w.confidence >= Doubtful) heights << w.box.height();
    std::sort(heights.begin(), heights.end());
    const int textHeight = heights.isEmpty() ? 0 : heights.at(heights.size() / 2);
    QVector<Word> kept;
    for (int i = 0; i < words.size(); ++i) {
        const Word &w = words.at(i);
        if (w.confidence < Doubtful) {
            const int h = std::max(1, textHeight ? textHeight : w.box.height());
            const bool nearBefore = i > 0 && w.box.left() - words.at(i - 1).box.right() < 2 * h;
            const bool nearAfter = i + 1 < words.size() && words.at(i + 1).box.left() - w.box.right() < 2 * h;
            // An icon sits at an end of the line, a little apart; a tall word inside Chinese text is
            // no icon.
            const int gapBefore = i > 0 ? w.box.left() - words.at(i - 1).box.right() : 0;
            const int gapAfter = i + 1 < words.size() ? words.at(i + 1).box.left() - w.box.right() : 0;
            const bool atEnd = (i == 0 && gapAfter * 2 >= textHeight) ||
                               (i + 1 == words.size() && gapBefore * 2 >= textHeight);
            const bool oversized = textHeight > 0 && atEnd && w.box.height() * 10 > textHeight * 16;
            if ((!nearBefore && !nearAfter) || oversized) continue;
        }
        kept << w;
    }
    words = kept;
}

TextLayout readLayout(tesseract::TessBaseAPI *api)
{
    TextLayout layout;
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (!it || it->Empty(tesseract::RIL_WORD)) return layout;
    QVector<Word> words;
    auto endLine = [&] {
        dropStrayWords(words);
        QStringList texts;
        QRect box;
        for (const Word &w : words) {
            texts << w.text;
            box |= w.box;
        }
        words.clear();
        const QString text = OcrEngine::tidyLine(texts.join(QLatin1Char(' ')));
        if (text.isEmpty() || layout.blocks.isEmpty()) return;
        layout.blocks.last().paragraphs.last().lines.append({text, box});
    };
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
            endLine();
            layout.blocks.append(TextBlock{{TextParagraph()}});
        } else if (it->IsAtBeginningOf(tesseract::RIL_PARA)) {
            endLine();
            layout.blocks.last().paragraphs.append(TextParagraph());
        } else if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            endLine();
        }
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        const QString word = text ? QString::fromUtf8(text.get()).trimmed() : QString();
        int l = 0, t = 0, r = 0, b = 0;
        if (word.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b)) continue;
        words.append({word, QRect(QPoint(l, t), QPoint(r - 1, b - 1)), it->Confidence(tesseract::RIL_WORD)});
    } while (it->Next(tesseract::RIL_WORD));
    endLine();
    // Blocks and paragraphs left without lines go.
    for (TextBlock &block : layout.blocks)
        block.paragraphs.erase(std::remove_if(block.paragraphs.begin(), block.paragraphs.end(),
                                              [](const TextParagraph &p) { return p.lines.isEmpty(); }),
                               block.paragraphs.end());
    layout.blocks.erase(std::remove_if(layout.blocks.begin(), layout.blocks.end(),
                                       [](const TextBlock &b) { return b.paragraphs.isEmpty(); }),
                        layout.blocks.end());
    return layout;
}

// Blocks side by side (sharing most of their height) in text that is mostly terminal output or code.
bool splitColumnsOfCode(const TextLayout &layout)
{
    QVector<QRect> boxes;
    for (const TextBlock &b : layout.blocks) {
        QRect box;
        for (const TextParagraph &p : b.paragraphs)
            for (const TextLine &l : p.lines)
                box |= l.box;
        boxes << box;
    }
    bool sideBySide = false;
    for (int i = 0; i < boxes.size() && !sideBySide; ++i)
        for (int j = i + 1; j < boxes.size() && !sideBySide; ++j) {
            const QRect &a = boxes.at(i), &b = boxes.at(j);
            const int shared = qMin(a.bottom(), b.bottom()) - qMax(a.top(), b.top());
            sideBySide =
                shared * 2 > qMin(a.height(), b.height()) && (a.right() < b.left() || b.right() < a.left());
        }
    if (!sideBySide) return false;
    const QStringList lines = layout.lines();
    int code = 0;
    for (const QString &l : lines)
        code += TextLayout::looksLikeCode(l);
    return code * 3 >= lines.size();
}

bool isCjk(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}
} // namespace

QString OcrEngine::tidyLine(const QString &line)
{
    QString out;
    out.reserve(line.size());
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c.isSpace()) {
            int next = i;
            while (next < line.size() && line.at(next).isSpace())
                ++next;
            const bool betweenCjk =
                !out.isEmpty() && isCjk(out.back()) && next < line.size() && isCjk(line.at(next));
            if (!betweenCjk && !out.isEmpty() && next < line.size()) out += QLatin1Char(' ');
            i = next - 1;
            continue;
        }
        out += c;
    }
    return out;
}

OcrEngine::Outcome OcrEngine::recognize(const QImage &prepared, const std::function<bool(int)> &progress)
{
    Outcome outcome;
    if (!api) {
        outcome.error = QCoreApplication::translate("OcrEngine", "文字识别引擎尚未加载。");
        return outcome;
    }
    if (prepared.isNull()) {
        outcome.error = noTextError();
        return outcome;
    }
    const QImage grey = prepared.convertToFormat(QImage::Format_Grayscale8);
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, grey.bytesPerLine());
    api->SetSourceResolution(300);

    Monitor monitor;
    monitor.progress = &progress;
    monitor.desc.cancel = &cancelCheck;
    monitor.desc.cancel_this = &monitor;
    const int status = api->Recognize(&monitor.desc);
    if (progress && !progress(monitor.desc.progress)) {
        outcome.cancelled = true;
        api->Clear();
        return outcome;
    }
    if (status != 0) {
        api->Clear();
        outcome.error = QCoreApplication::translate("OcrEngine", "文字识别失败，请重新操作。");
        return outcome;
    }

    outcome.layout = readLayout(api.get());
    if (splitColumnsOfCode(outcome.layout)) {
        // Terminal output with aligned columns: the page analysis cuts the columns into blocks of
        // their own and reads them one after the other. Read as one block, the rows stay rows.
        api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
        Monitor again;
        again.desc.cancel = &cancelCheck;
        again.desc.cancel_this = &again;
        const std::function<bool(int)> goOn = [&progress](int) { return !progress || progress(100); };
        again.progress = &goOn;
        if (api->Recognize(&again.desc) == 0) outcome.layout = readLayout(api.get());
        api->SetPageSegMode(tesseract::PSM_AUTO);
    }
    outcome.lines = outcome.layout.lines();
    api->Clear();
    if (outcome.lines.isEmpty()) outcome.error = noTextError();
    return outcome;
}
