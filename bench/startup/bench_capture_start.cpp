// Prints the time from a capture request to the end of the overlay's first paint.
// Run on an X display of the size to measure (see run.sh).
#include "capture/capturewidget.h"
#include "platform/screengrab.h"

#include <QApplication>
#include <QElapsedTimer>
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
    const double firstRequested = times.first();
    std::sort(times.begin(), times.end());
    std::sort(syncTimes.begin(), syncTimes.end());
    const QSize size = QGuiApplication::primaryScreen()->size();
    out << QStringLiteral("screen %1x%2: start-up capture (construction included) %3 ms; median %4 ms, min "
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
    // Under Wayland: which way the last grab took (a failed grab would leave a black overlay).
    const ScreenGrab::Method method = ScreenGrab::lastScreenGrabMethod();
    if (method == ScreenGrab::Method::ScreenCopy)
        out << "  screen read through wlroots screen-copy\n";
    else if (method == ScreenGrab::Method::Portal)
        out << "  screen read through the desktop portal\n";
    delete w;
    return 0;
}
