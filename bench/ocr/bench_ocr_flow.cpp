// Click to text on screen through the local engine: TextServicesFlow::recognize (what the toolbar's
// OCR button calls with the rendered selection) until the results window shows the text, for an
// 800x300 text selection and a full 1920x1080 screen of text, first use (engine loading) and warm.
// Also resident memory: idle before the first use, peak, and after the idle release.
#include "services/libretranslateapi.h"
#include "services/localocrapi.h"
#include "services/resultwindow.h"
#include "services/textservicesflow.h"
#include "services/trwebocrapi.h"
#include "tests/support/ocrfixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTextEdit>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>

static long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// Lines of UI text at 13 px filling the picture, in columns 600 px wide.
static QImage textScreen(const QSize &size)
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
    for (int x = 8; x + 200 < size.width(); x += 640)
        for (int y = 20; y < size.height() - 4; y += 20)
            p.drawText(x, y, lines.at(i++ % lines.size()));
    return image;
}

static ResultWindow *openWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<ResultWindow *>(w))
            if (window->isVisible()) return window;
    return nullptr;
}

static double lastCpuMs = 0;

// Milliseconds from the request to the painted text; lastCpuMs gets the process CPU time it took
// (all threads), which on a loaded machine says more than the wall time.
static double clickToText(TextServicesFlow &flow, const QImage &image)
{
    const std::clock_t cpuStart = std::clock();
    QElapsedTimer timer;
    timer.start();
    flow.recognize(image, false);
    ResultWindow *window = openWindow();
    while (window && window->isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!window) return -1;
    window->repaint();
    const double ms = timer.nsecsElapsed() / 1e6;
    lastCpuMs = double(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC;
    if (window->editor()->toPlainText().isEmpty()) std::fprintf(stderr, "warning: no text recognised\n");
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int warmRuns = argc > 1 ? atoi(argv[1]) : 3;
    TrWebOcrAPI ocr;
    ocr.setApiUrl(QString());
    LibreTranslateAPI translator;
    LocalOcrAPI local;
    local.setIdleReleaseMs(1500);
    TextServicesFlow flow(&ocr, &translator);
    flow.setLocalEngine(&local);

    const long idleBefore = statusKb("VmRSS:");
    std::printf("idle before first use: RSS %ld KiB\n", idleBefore);
    for (const QSize size : {QSize(800, 300), QSize(1920, 1080)}) {
        const QImage image = textScreen(size);
        // First use: the engine loads inside this request.
        while (local.isLoaded())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        const double first = clickToText(flow, image);
        const double firstCpu = lastCpuMs;
        QVector<double> warm, warmCpu;
        for (int i = 0; i < warmRuns; ++i) {
            warm << clickToText(flow, image);
            warmCpu << lastCpuMs;
        }
        std::sort(warm.begin(), warm.end());
        std::sort(warmCpu.begin(), warmCpu.end());
        std::printf("%dx%d: first use %.0f ms; warm median %.0f ms (min %.0f, max %.0f, %d runs)\n",
                    size.width(), size.height(), first, warm.at(warm.size() / 2), warm.first(), warm.last(),
                    int(warm.size()));
        std::printf("  CPU time: first use %.0f ms; warm median %.0f ms\n", firstCpu,
                    warmCpu.at(warmCpu.size() / 2));
        std::printf("  peak RSS so far %ld KiB\n", statusKb("VmHWM:"));
        std::fflush(stdout);
    }
    QElapsedTimer waited;
    waited.start();
    while (local.isLoaded() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    std::printf("after idle release: RSS %ld KiB (engine loaded: %s)\n", statusKb("VmRSS:"),
                local.isLoaded() ? "yes" : "no");
    return 0;
}
