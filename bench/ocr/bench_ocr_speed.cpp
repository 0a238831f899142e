// Where the time of a warm local recognition goes, and what each speed lever costs in accuracy.
// For every variant: the 800x300 text selection of bench_ocr_flow, stage by stage (code reader,
// preparation, engine), process CPU time and wall time, plus character accuracy on that selection
// and on the e2e fixtures. Thread limits of the engine's OpenMP runtime are set from outside
// (OMP_THREAD_LIMIT=1 bench_ocr_speed) because the runtime reads them when it loads.
#include "services/codereader.h"
#include "services/ocrengine.h"
#include "services/ocrimageprep.h"
#include "tests/support/ocrfixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace
{
// Splits the cost of a warm recognition into code reading, preparation and engine, and sets it
// beside the accuracy of each Variant. The code reader is timed once and its median reused in
// every row. Each variant then loads its own engine, does one untimed recognition, repeats the
// timed stages on the text screen, and finally scores the scene fixtures untimed. The first
// argument sets the number of runs, the second filters variants by name.
struct Variant {
    const char *name;
    const char *languages;
    int lineHeight;
    const char *pageSegMode;
};

// The two differ once threads are involved: four threads busy for 100 ms give a wallMs of about
// 100 and a cpuMs of about 400.
struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

// Runs the callable once and discards any return value, so callers that need a result assign it to
// a captured variable.
template <typename F> Timing timed(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpu = std::clock();
    f();
    return {timer.nsecsElapsed() / 1e6, double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC};
}

// The bench_ocr_flow picture: 13 px UI text every 20 px, one column.
QImage textScreen(const QSize &size, QStringList *truth)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QColor(0x20, 0x20, 0x20));
    const QStringList lines = OcrFixtures::englishLines();
    int i = 0;
    // Collects the expected text column by column, top to bottom. At 800x300 only x = 8 fits,
    // since 648 + 200 exceeds the width, and y runs from 20 to 280, which makes 14 lines.
    for (int x = 8; x + 200 < size.width(); x += 640)
        for (int y = 20; y < size.height() - 4; y += 20)
            *truth << lines.at(i++ % lines.size());
    // Restarting the counter and repeating the same loop bounds keeps the drawn lines equal to
    // truth. A change to one loop must be made in the other.
    i = 0;
    for (int x = 8; x + 200 < size.width(); x += 640)
        for (int y = 20; y < size.height() - 4; y += 20)
            p.drawText(x, y, lines.at(i++ % lines.size()));
    return image;
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it picks the upper
// middle value, the third of four, and the list must not be empty.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // At least one run, even for text that atoi turns into 0, because median needs a value.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QStringList screenTruth;
    const QImage screen = textScreen(QSize(800, 300), &screenTruth);
    QVector<OcrFixtures::Fixture> fixtures;
    const QImage scene = OcrFixtures::scene(QSize(1280, 800), &fixtures);

    const QVector<Variant> variants = {
        {"chi_sim+eng, 40px, auto (before)", "chi_sim+eng", 40, "3"},
        {"chi_sim+eng, 32px, auto", "chi_sim+eng", 32, "3"},
        {"chi_sim+eng, 24px, auto", "chi_sim+eng", 24, "3"},
        {"chi_sim+eng, no scaling, auto", "chi_sim+eng", 0, "3"},
        {"chi_sim+eng, 40px, block", "chi_sim+eng", 40, "6"},
        {"chi_sim+eng, 32px, block", "chi_sim+eng", 32, "6"},
        {"eng+chi_sim, 40px, auto", "eng+chi_sim", 40, "3"},
        {"eng+chi_sim, 32px, auto", "eng+chi_sim", 32, "3"},
        {"eng only, 40px, auto", "eng", 40, "3"},
    };
    std::printf("OMP_THREAD_LIMIT=%s; %d warm runs, medians; CPU = whole process, all threads\n",
                qgetenv("OMP_THREAD_LIMIT").isEmpty() ? "(unset)" : qgetenv("OMP_THREAD_LIMIT").constData(),
                runs);
    std::printf("%-34s %8s %8s %8s %8s %9s | %7s %7s %7s %7s %7s\n", "variant", "codes", "prep", "engine",
                "total", "wall", "screen", "light", "dark", "chinese", "mixed");

    // The code reader does not depend on the variant.
    QVector<double> codeCpu;
    for (int i = 0; i < runs; ++i)
        codeCpu << timed([&] { CodeReader::decode(screen); }).cpuMs;
    const double codes = median(codeCpu);

    for (const Variant &v : variants) {
        if (!only.isEmpty() && !QString::fromLatin1(v.name).contains(only)) continue;
        // A new engine per variant keeps languages and page segmentation mode from leaking into
        // the next row.
        OcrEngine engine;
        const QString error = engine.load(QString::fromLatin1(v.languages));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        engine.setVariable("tessedit_pageseg_mode", v.pageSegMode);
        OcrPrep prep;
        prep.targetLineHeight = v.lineHeight;

        OcrEngine::Outcome outcome = engine.recognize(OcrImagePrep::prepare(screen, prep)); // warm-up
        QVector<double> prepCpu, engineCpu, totalWall;
        for (int i = 0; i < runs; ++i) {
            // Declared outside the lambdas so that the engine stage receives exactly what the
            // preparation stage produced, while each is timed separately.
            QImage prepared;
            const Timing p = timed([&] { prepared = OcrImagePrep::prepare(screen, prep); });
            const Timing e = timed([&] { outcome = engine.recognize(prepared); });
            prepCpu << p.cpuMs;
            engineCpu << e.cpuMs;
            totalWall << p.wallMs + e.wallMs;
        }
        // outcome still holds the last timed run, so the screen score needs no further
        // recognition.
        const double screenAcc =
            OcrFixtures::accuracy(screenTruth.join(QLatin1Char('\n')), outcome.lines.join(QLatin1Char('\n')));
        QVector<double> acc;
        for (const auto &f : fixtures) {
            if (f.lines.isEmpty()) continue;
            const OcrEngine::Outcome o = engine.recognize(OcrImagePrep::prepare(scene.copy(f.rect), prep));
            acc << OcrFixtures::accuracy(f.lines.join(QLatin1Char('\n')), o.lines.join(QLatin1Char('\n')));
        }
        const double p = median(prepCpu), e = median(engineCpu);
        // The total column adds three CPU medians, code reader included. The wall column is the
        // median of per-run sums of preparation and engine only. The last four columns rely on the
        // order of the scene's fixtures that have lines, and value() yields 0 if one is absent.
        std::printf("%-34s %8.0f %8.0f %8.0f %8.0f %9.0f | %7.2f %7.2f %7.2f %7.2f %7.2f\n", v.name, codes, p,
                    e, codes + p + e, median(totalWall), screenAcc, acc.value(0), acc.value(1), acc.value(2),
                    acc.value(3));
        std::fflush(stdout);
    }
    return 0;
}
