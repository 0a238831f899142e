// Prints the time from a capture request to the end of the overlay's first paint, the memory the
// frozen desktop takes and the time a full-screen copy takes to render.
// Run on an X display of the size to measure (see run.sh), with QT_SCREEN_SCALE_FACTORS for a
// high-density screen.
#include "capture/capturewidget.h"
#include "platform/screengrab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QTextStream>
#include <algorithm>

class TimedCapture : public CaptureWidget
{
public:
    QElapsedTimer clock;
    qint64 paintedAt = -1;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        CaptureWidget::paintEvent(e);
        if (paintedAt < 0 && clock.isValid()) paintedAt = clock.nsecsElapsed();
    }
};

// Resident memory of this process in MB.
static double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

static double waitForPaint(TimedCapture &w)
{
    QElapsedTimer guard;
    guard.start();
    while (w.paintedAt < 0 && guard.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return w.paintedAt / 1e6;
}

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? QString(argv[1]).toInt() : 30;
    QTextStream out(stdout);

    QElapsedTimer startup;
    startup.start();
    TimedCapture *w = nullptr;
    {
        // The constructor's own capture is the first one after start-up.
        w = new TimedCapture;
        w->clock = startup;
    }
    const double first = waitForPaint(*w);

    QVector<double> times, syncTimes;
    for (int i = 0; i < runs; ++i) {
        w->endCapture();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 60)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        w->paintedAt = -1;
        w->clock.start();
        w->startCapture();
        syncTimes << w->clock.nsecsElapsed() / 1e6;
        times << waitForPaint(*w);
    }
    const double rssOpen = residentMb();
    // Read now: the overlay's picture is gone once the capture below ends.
    const QSize frozenSize = w->frozenScreen().size();
    const double frozenMb =
        double(frozenSize.width()) * frozenSize.height() * w->frozenScreen().depth() / 8 / (1024.0 * 1024.0);

    // A full-screen copy: the whole desktop rendered at the screens' density, as an image.
    QVector<double> renders;
    w->startFullScreenCapture();
    QSize rendered;
    for (int i = 0; i < qMax(5, runs / 3); ++i) {
        QElapsedTimer t;
        t.start();
        const QImage image = w->renderSelection().toImage();
        renders << t.nsecsElapsed() / 1e6;
        rendered = image.size();
    }
    std::sort(renders.begin(), renders.end());
    w->endCapture();

    const double firstRequested = times.first();
    std::sort(times.begin(), times.end());
    std::sort(syncTimes.begin(), syncTimes.end());
    const QSize size = QGuiApplication::primaryScreen()->size();
    out << QStringLiteral("scale %1: ").arg(QGuiApplication::primaryScreen()->devicePixelRatio());
    out << QStringLiteral(
               "screen %1x%2 (logical): start-up capture (construction included) %3 ms; median %4 ms, min "
               "%5 ms, max %6 ms over %7 captures\n")
               .arg(size.width())
               .arg(size.height())
               .arg(first, 0, 'f', 1)
               .arg(times[times.size() / 2], 0, 'f', 1)
               .arg(times.first(), 0, 'f', 1)
               .arg(times.last(), 0, 'f', 1)
               .arg(times.size());
    out << QStringLiteral("  first requested capture after start-up: %1 ms\n").arg(firstRequested, 0, 'f', 1);
    out << QStringLiteral("  of which inside startCapture (grab and show): median %1 ms\n")
               .arg(syncTimes[syncTimes.size() / 2], 0, 'f', 1);
    out << QStringLiteral("  frozen desktop %1x%2 px, %3 MB; VmRSS with the overlay open %4 MB\n")
               .arg(frozenSize.width())
               .arg(frozenSize.height())
               .arg(frozenMb, 0, 'f', 1)
               .arg(rssOpen, 0, 'f', 1);
    out << QStringLiteral("  full-screen copy rendered %1x%2: median %3 ms, max %4 ms\n")
               .arg(rendered.width())
               .arg(rendered.height())
               .arg(renders[renders.size() / 2], 0, 'f', 1)
               .arg(renders.last(), 0, 'f', 1);
    // Under Wayland: which way the last grab took (a failed grab would leave a black overlay).
    const ScreenGrab::Method method = ScreenGrab::lastScreenGrabMethod();
    if (method == ScreenGrab::Method::ScreenCopy)
        out << "  screen read through wlroots screen-copy\n";
    else if (method == ScreenGrab::Method::KWin)
        out << "  screen read through KWin's screenshot interface\n";
    else if (method == ScreenGrab::Method::Portal)
        out << "  screen read through the desktop portal\n";
    delete w;
    return 0;
}
