// Accuracy and time of each image preparation on the rendered fixtures: the measurement behind
// OcrPrep's defaults. Prints one row per variant and fixture.
#include "services/ocrengine.h"
#include "services/ocrimageprep.h"
#include "tests/support/ocrfixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <cstdio>
#include <ctime>

// Measures how image preparation changes recognition: main draws text with known content into one
// scene, then crops each fixture, prepares it as the Variant says, recognises it and scores the
// result against the drawn lines. All variants share one OcrEngine, loaded once, so engine
// settings have to be set again for each of them. The first argument selects the languages and the
// second filters variants by name. A load failure ends the run with exit code 1 before anything is
// measured.
struct Variant {
    const char *name;
    bool prepare;
    // Read only when prepare is true; otherwise the crop goes to the engine unchanged.
    OcrPrep prep;
    bool engineInverts = true; // Tesseract's own retry of each line inverted
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QVector<OcrFixtures::Fixture> fixtures;
    QImage scene = OcrFixtures::scene(QSize(1280, 800), &fixtures);
    // Harder screen text than the test fixtures, below them on the same picture: small low-contrast
    // grey, light grey on dark grey, link blue on pale blue, small Chinese.
    {
        // The enclosing block ends this painter before the scene is cropped for recognition.
        QPainter p(&scene);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        const QStringList english = OcrFixtures::englishLines().mid(0, 4);
        const QStringList chinese = OcrFixtures::chineseLines().mid(0, 3);
        struct Hard {
            const char *name;
            QRect rect;
            QStringList lines;
            QString family;
            int size;
            QColor ink, background;
        };
        // The rectangles fill two columns below y = 480 without overlapping. Their heights only
        // reserve room and are replaced once the lines are drawn, so a new entry needs a free area
        // of the 1280 x 800 scene.
        const QVector<Hard> hard = {
            {"hard-grey-10px", QRect(20, 480, 560, 90), english, "DejaVu Sans", 10, QColor(0x80, 0x80, 0x80),
             Qt::white},
            {"hard-dark-11px", QRect(20, 590, 560, 100), english, "DejaVu Sans", 11, QColor(0x9a, 0x9a, 0x9a),
             QColor(0x2b, 0x2b, 0x2b)},
            {"hard-link-12px", QRect(600, 480, 600, 100), english, "DejaVu Sans", 12,
             QColor(0x1a, 0x5f, 0xb4), QColor(0xe8, 0xf0, 0xfe)},
            {"hard-chinese-13px", QRect(600, 600, 600, 90), chinese, "Noto Sans CJK SC", 13,
             QColor(0x55, 0x55, 0x55), QColor(0xfa, 0xfa, 0xfa)},
        };
        for (const Hard &h : hard) {
            QRect r = h.rect;
            // The height returned by drawLines replaces the reserved one, and the fixture stores
            // that same rectangle, so the later crop matches it.
            r.setHeight(OcrFixtures::drawLines(p, r, h.lines, h.family, {h.size}, h.ink, h.background));
            fixtures << OcrFixtures::Fixture{QString::fromLatin1(h.name), r, h.lines, QString(),
                                             h.lines.join(QLatin1Char('\n'))};
        }
    }

    auto prep = [](bool invert, int target, double maxScale = 4.0) {
        OcrPrep p;
        p.invertDark = invert;
        p.targetLineHeight = target;
        p.maxScale = maxScale;
        return p;
    };
    // A target of 0 is used for the rows without line scaling. The "x2 fixed" row asks for 1000 px
    // lines, far above the text drawn here, so its maxScale of 2.0 decides the factor. A trailing
    // false turns off the engine's own inversion.
    const QVector<Variant> variants = {
        {"raw colour image", false, {}},
        {"grey, margin", true, prep(false, 0)},
        {"grey, invert dark", true, prep(true, 0)},
        {"grey, invert, no engine inv", true, prep(true, 0), false},
        {"... line 32px, no engine inv", true, prep(true, 32), false},
        {"... line 40px, no engine inv", true, prep(true, 40), false},
        {"grey, invert, x2 fixed", true, prep(true, 1000, 2.0)},
        {"grey, invert, line 24px", true, prep(true, 24)},
        {"grey, invert, line 28px", true, prep(true, 28)},
        {"grey, invert, line 32px", true, prep(true, 32)},
        {"grey, invert, line 40px", true, prep(true, 40)},
        {"grey, invert, line 48px", true, prep(true, 48)},
        {"grey, invert, line 64px", true, prep(true, 64)},
        {"... line 48px, no engine inv", true, prep(true, 48), false},
        {"... line 64px, no engine inv", true, prep(true, 64), false},
    };
    const QString languages = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("chi_sim+eng");
    OcrEngine engine;
    const QString error = engine.load(languages);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("languages %s\n%-28s %-14s %8s %8s\n", qPrintable(languages), "variant", "fixture", "acc %",
                "ms");
    // An optional second argument picks the variants whose name contains it.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const Variant &v : variants) {
        if (!only.isEmpty() && !QString::fromLatin1(v.name).contains(only)) continue;
        double sum = 0;
        int count = 0;
        // Set for every variant, not just those that switch it off, because the shared engine
        // would otherwise carry "0" from one variant into the next.
        engine.setVariable("tessedit_do_invert", v.engineInverts ? "1" : "0");
        for (const auto &f : fixtures) {
            // Without known lines there is nothing to score, so such a fixture stays out of both
            // the sum and the count.
            if (f.lines.isEmpty()) continue;
            const QImage crop = scene.copy(f.rect);
            QElapsedTimer timer;
            timer.start();
            // Both clocks start after the crop is made and cover preparation plus recognition.
            // std::clock counts the CPU time of the whole process, so with several busy threads it
            // can exceed the wall time.
            const std::clock_t cpuStart = std::clock();
            const QImage input = v.prepare ? OcrImagePrep::prepare(crop, v.prep) : crop;
            const OcrEngine::Outcome outcome = engine.recognize(input);
            const qint64 ms = timer.elapsed();
            const long cpuMs = long((std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC);
            const double acc =
                OcrFixtures::accuracy(f.lines.join(QLatin1Char('\n')), outcome.lines.join(QLatin1Char('\n')));
            sum += acc;
            ++count;
            std::printf("%-28s %-18s %8.2f %8lld %8ld\n", v.name, qPrintable(f.name), acc, ms, cpuMs);
            // Setting the variable is enough, whatever its value. The recognised lines are joined
            // with "|" to stay on one output row.
            if (qEnvironmentVariableIsSet("SHOW_TEXT"))
                std::printf("    %s\n", qPrintable(outcome.lines.join("|")));
        }
        // Each fixture weighs the same however much text it holds: scores of 90 and 100 average to
        // 95 even if one has twice the lines.
        std::printf("%-28s %-18s %8.2f\n", v.name, "MEAN", sum / count);
        std::fflush(stdout);
    }
    return 0;
}
