// Memory and time of a long-screenshot recording, through the real LongShotSession with a page drawn
// on demand (so that the page itself takes no memory):
//   idle      the region left unchanged while recording, 860x640 and 1280x960: VmRSS growth
//   scroll    a 40,000-px page at 860 px wide scrolled by automatic scrolling: peak VmRSS over the
//             start (VmHWM, reset at the start), against the picture's own pixels
//   stop      the time from the last grab (the one that found the page at rest) to the preview shown
//   closed    VmRSS once the preview has closed
// Run: QT_QPA_PLATFORM=offscreen build-rel/bench/longshot/bench_longshot_recording [idle seconds]
#include "longshot/longshotsession.h"
#include "longshot/previewdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <cstdio>

namespace
{

qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

quint32 mix(quint32 v)
{
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// A text page: lines of dark word boxes every 22 rows, blank gaps between paragraphs.
QImage pageRows(int width, int top, int height, int pageHeight)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int r = 0; r < height; ++r) {
        const int y = top + r;
        auto *px = reinterpret_cast<quint32 *>(image.scanLine(r));
        std::fill(px, px + width, 0xffffffffu);
        if (y >= pageHeight) continue;
        const int line = y / 22, inLine = y % 22;
        if (inLine >= 14 || mix(quint32(line / 6)) % 7 == 0) continue;
        int x = 16;
        quint32 h = mix(quint32(line) * 2654435761U);
        while (x < width - 30) {
            h = mix(h);
            const int w = 12 + int(h % 60);
            const quint32 colour = 0xff000000u | (mix(h + quint32(inLine)) & 0x3f3f3f);
            for (int i = x; i < qMin(width - 30, x + w); ++i)
                px[i] = colour;
            x += w + 8;
        }
    }
    return image;
}

// Closes the preview as soon as it shows, noting when.
struct PreviewWatch {
    QElapsedTimer *clock;
    qint64 shownAt = -1;
    QSize shown;
    QTimer timer;
    explicit PreviewWatch(QElapsedTimer *c) : clock(c)
    {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<PreviewDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            timer.stop();
            shownAt = clock->elapsed();
            shown = dialog->findChild<QLabel *>()->pixmap(Qt::ReturnByValue).size();
            dialog->accept();
        });
        timer.start();
    }
};

void idle(const QSize &size, int seconds)
{
    LongShotSession session;
    const QImage still = pageRows(size.width(), 0, size.height(), 100000);
    session.setGrabFunction([&](const QRect &) { return still.copy(); });
    session.start(QRect(QPoint(0, 0), size));
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 before = statusKb("VmRSS:");
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 after = statusKb("VmRSS:");
    std::printf("idle   %dx%d, %d s, %d frames grabbed: VmRSS %lld -> %lld kB (%+lld kB), held %lld kB\n",
                size.width(), size.height(), seconds, session.frameCount(), before, after, after - before,
                session.bytesHeld() / 1024);
    delete session.panel();
}

void scroll(int width, int viewHeight, int pageHeight)
{
    int top = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastGrab = 0;
    LongShotSession session;
    session.setHeightLimit(1000000);
    session.setGrabFunction([&](const QRect &) {
        lastGrab = clock.elapsed();
        return pageRows(width, top, viewHeight, pageHeight);
    });
    session.setWheelFunction([&](const QPoint &, int notches) {
        top = qBound(0, top + notches * 53, pageHeight - viewHeight);
        return true;
    });
    const qint64 base = statusKb("VmRSS:");
    resetPeak();
    qint64 peakHeld = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peakHeld = qMax(peakHeld, session.bytesHeld()); });
    sampler.start(50);
    PreviewWatch watch(&clock);
    QEventLoop loop;
    QObject::connect(&session, &LongShotSession::finished, &loop, &QEventLoop::quit);
    session.start(QRect(0, 0, width, viewHeight));
    session.startAutoScroll();
    loop.exec();
    const qint64 peak = statusKb("VmHWM:");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 closed = statusKb("VmRSS:");
    const qint64 pictureKb = qint64(watch.shown.width()) * watch.shown.height() * 4 / 1024;
    std::printf("scroll %dx%d page %d px, %d frames: picture %dx%d = %lld kB; peak VmRSS %+lld kB over the "
                "start (%.2f x the picture), peak held %lld kB\n",
                width, viewHeight, pageHeight, session.frameCount(), watch.shown.width(),
                watch.shown.height(), pictureKb, peak - base,
                double(peak - base) / qMax<qint64>(1, pictureKb), peakHeld / 1024);
    std::printf("stop   last grab -> preview shown: %lld ms\n", watch.shownAt - lastGrab);
    std::printf("closed VmRSS %lld kB (%+lld kB over the start), held %lld kB\n", closed, closed - base,
                session.bytesHeld() / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 20;
    idle(QSize(860, 640), seconds);
    idle(QSize(1280, 960), seconds);
    scroll(860, 640, 40000);
    scroll(860, 640, 40885);
    return 0;
}
