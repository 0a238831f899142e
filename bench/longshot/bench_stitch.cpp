// Stitching a recording of 40 frames of 1920 x 1000 scrolled by 150 px, as the stop handler does.
#include "longshot/stitch.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>
#include <ctime>

namespace
{

const int Width = 1920, Height = 1000, Frames = 40, Step = 150;

// "noise": every row different. "text": a white page with sparse grey lines of small noisy marks,
// where many offsets differ only a little and the search cannot give up early.
QImage makePage(bool text)
{
    QImage page(Width, Height + (Frames - 1) * Step, QImage::Format_RGB32);
    QRandomGenerator gen(1);
    for (int y = 0; y < page.height(); ++y) {
        auto *px = reinterpret_cast<quint32 *>(page.scanLine(y));
        const bool inked = (y % 24) < 14;
        for (int x = 0; x < Width; ++x) {
            if (!text)
                px[x] = 0xff000000u | (gen.generate() & 0xffffffu);
            else
                px[x] =
                    inked && gen.bounded(8) == 0 ? 0xff000000u | (0x10101u * gen.bounded(160)) : 0xffffffffu;
        }
    }
    return page;
}

void run(const char *name, bool text)
{
    const QImage page = makePage(text);
    QList<QImage> list;
    for (int k = 0; k < Frames; ++k)
        list.append(page.copy(0, k * Step, Width, Height));

    // CPU time as well as wall time: on a shared machine the wall time mostly measures the others.
    const int runs = 5;
    qint64 best = -1, total = 0, bestCpu = -1;
    QImage result;
    for (int r = 0; r < runs; ++r) {
        timespec c0, c1;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
        QElapsedTimer timer;
        timer.start();
        result = stitchFrames(list);
        const qint64 ns = timer.nsecsElapsed();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
        const qint64 cpu = (c1.tv_sec - c0.tv_sec) * 1000000000LL + (c1.tv_nsec - c0.tv_nsec);
        total += ns;
        best = best < 0 ? ns : qMin(best, ns);
        bestCpu = bestCpu < 0 ? cpu : qMin(bestCpu, cpu);
    }
    const bool exact = result.convertToFormat(QImage::Format_RGB32) == page;
    const double bestMs = best / 1e6, meanMs = total / 1e6 / runs;
    std::printf(
        "%-5s %d frames %dx%d step %d -> %dx%d (%s): wall %.1f ms best, %.1f ms mean of %d; cpu %.1f ms "
        "best\n",
        name, Frames, Width, Height, Step, result.width(), result.height(), exact ? "exact" : "MISMATCH",
        bestMs, meanMs, runs, bestCpu / 1e6);
}

} // namespace

int main()
{
    run("noise", false);
    run("text", true);
    return 0;
}
