// Encoding cost of a recording: a changing desktop-like picture (a window moving, a terminal
// typing, a clock) encoded as MP4 and WebM at 30 fps, as fast as the encoder goes. Prints per
// format and size: CPU cores used on average per second of video (user + system over the video's
// length), wall time against the video's length (below 1.0: keeps up), and bytes per second. With
// an X display, also the time of one shared-memory grab of the same size.
// Usage: bench_record_encode [SECONDS] (default 10)
#include "platform/screengrab.h"
#include "record/videoencoder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace
{
// Encodes prepared pictures as fast as VideoEncoder accepts them and relates CPU time, wall time
// and file size to the length of the video. desktopFrames draws its pictures before the clocks
// start, so painting is not charged to the encoder. For each screen size main runs the formats in
// turn, then times screen grabs if they are available. A separate GIF of terminal typing follows
// at the end. An encoder that cannot be opened ends the program with exit code 1.
double cpuSeconds()
{
    // RUSAGE_SELF sums all threads of this process, encoder threads included, but not child
    // processes. Seconds and microseconds are added separately: 2 s + 1 s and 300000 + 200000 us
    // give 3.5.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// All frames are held uncompressed at 4 bytes per pixel. Sixty at 3840x2160 take about 2 GB, so
// raising count is costly.
QVector<QImage> desktopFrames(const QSize &size, int count)
{
    QImage desktop(size, QImage::Format_RGB32);
    {
        QPainter p(&desktop);
        QLinearGradient g(0, 0, size.width(), size.height());
        g.setColorAt(0, QColor(40, 70, 120));
        g.setColorAt(1, QColor(120, 40, 90));
        p.fillRect(desktop.rect(), g);
        p.fillRect(0, size.height() - 40, size.width(), 40, QColor(30, 30, 30));
        for (int i = 0; i < 12; ++i)
            p.fillRect(20, 20 + i * 90, 64, 64, QColor::fromHsv(i * 30, 160, 220));
    }
    QVector<QImage> frames;
    const QString line =
        QStringLiteral("$ make -j4 && ./scripts/test -R record  # typing along at a steady pace ");
    for (int n = 0; n < count; ++n) {
        // Starting from a fresh copy of the background removes the window drawn in the previous
        // frame.
        QImage f = desktop.copy();
        QPainter p(&f);
        // The window moves 7 px right and 3 px down per frame. At 1920x1080 the 60th frame is
        // offset by 413 and 177, below the limits of 640 and 270, so it jumps back only when the
        // frame list starts over.
        const QRect window(200 + n * 7 % (size.width() / 3), 150 + n * 3 % (size.height() / 4),
                           size.width() / 2, size.height() / 2);
        p.fillRect(window, QColor(24, 24, 24));
        p.setPen(QColor(200, 230, 200));
        p.setFont(QFont(QStringLiteral("monospace"), 11));
        // Each row shows three more characters per frame, is 11 ahead of the row above, and wraps
        // to empty at the end of the line. Frame 2, row 1 shows 17 characters.
        for (int row = 0; row < 20; ++row)
            p.drawText(window.x() + 10, window.y() + 24 + row * 20,
                       line.left((n * 3 + row * 11) % line.size()));
        p.drawText(size.width() - 120, size.height() - 14,
                   QStringLiteral("08:%1").arg(n % 60, 2, 10, QLatin1Char('0')));
        frames << f;
    }
    return frames;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // A minimum of one second keeps the divisions by seconds below valid.
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    const int fps = 30;
    QTemporaryDir dir;
    std::printf("%-6s %-10s %8s %8s %10s %8s\n", "format", "size", "cores", "wall/len", "KB/s", "repeats");
    for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)}) {
        const QVector<QImage> frames = desktopFrames(size, 60);
        for (const VideoFormat format : {VideoFormat::Mp4, VideoFormat::WebM, VideoFormat::Gif}) {
            if (format == VideoFormat::Gif && size.width() > 1920) continue;
            const QString file = dir.filePath(QStringLiteral("bench.") + videoFormatSuffix(format));
            VideoEncoder encoder;
            QString error;
            if (!encoder.open(file, {format, size, fps}, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            const double cpu0 = cpuSeconds();
            QElapsedTimer wall;
            wall.start();
            // The 60 pictures repeat every two seconds of video while the frame number keeps
            // rising, so ten seconds are 300 frames, each picture used five times.
            for (int n = 0; n < seconds * fps; ++n)
                encoder.addFrame(frames[n % frames.size()], n);
            // Finishing belongs inside the measured span, so work left until the end is counted,
            // and it must come before the file size is read.
            encoder.finish(nullptr);
            const double cpu = cpuSeconds() - cpu0;
            const double elapsed = wall.elapsed() / 1000.0;
            // CPU seconds per second of video are the cores used: 15 CPU seconds for a 10 second
            // video print as 1.50.
            std::printf("%-6s %-10s %8.2f %8.2f %10.0f %8lld\n", qPrintable(videoFormatName(format)),
                        qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())),
                        cpu / seconds, elapsed / seconds, QFileInfo(file).size() / 1024.0 / seconds,
                        qlonglong(encoder.repeatedFrames()));
        }
        if (ScreenGrab::isAvailable()) {
            QElapsedTimer t;
            // Warming up before the timer starts keeps its cost out of the average.
            ScreenGrab::warmUp(size);
            t.start();
            int grabs = 0;
            // grabs counts successful grabs only, since a null picture breaks out before the
            // increment. If the first one fails it stays 0, and the output below avoids dividing
            // by it.
            for (; grabs < 60; ++grabs)
                if (ScreenGrab::grabDesktopArea(QRect(QPoint(0, 0), size)).isNull()) break;
            std::printf("grab   %dx%d: %.2f ms each (%d grabs)\n", size.width(), size.height(),
                        grabs ? t.nsecsElapsed() / 1e6 / grabs : 0.0, grabs);
        }
    }
    // A GIF of a terminal being typed in, 800 x 600: the size a user shares.
    {
        const QSize size(800, 600);
        QVector<QImage> frames;
        // One page is kept across frames, so typed text accumulates. A copy is stored for every
        // frame, about 1.9 MB each, so memory grows with the requested seconds.
        QImage page(size, QImage::Format_RGB32);
        page.fill(QColor(30, 30, 30));
        const QString text =
            QStringLiteral("$ git log --oneline | head -n 20 && make check 2>&1 | tee build.log ");
        for (int n = 0; n < seconds * fps; ++n) {
            // Eight characters a second, a line break every 60.
            const int typed = n * 8 / fps;
            QPainter p(&page);
            p.setPen(QColor(210, 230, 210));
            p.setFont(QFont(QStringLiteral("monospace"), 11));
            // Frame 225 gives typed = 60, hence row 1, column 0. Three or four successive frames
            // share one value of typed.
            const int row = typed / 60, col = typed % 60;
            // Clearing the cell keeps frames with the same character identical, where drawing over
            // it would thicken its smoothed edges. It also removes old text once the rows wrap to
            // the top after 30.
            p.fillRect(10 + col * 9, 10 + (row % 30) * 19, 9, 17, QColor(30, 30, 30));
            p.drawText(10 + col * 9, 24 + (row % 30) * 19, text.mid(typed % text.size(), 1));
            frames << page.copy();
        }
        const QString file = dir.filePath(QStringLiteral("terminal.gif"));
        VideoEncoder encoder;
        // Taken before open, unlike in the loop above, so these cores include setting up the
        // encoder.
        const double cpu0 = cpuSeconds();
        if (!encoder.open(file, {VideoFormat::Gif, size, fps}, nullptr)) return 1;
        for (int n = 0; n < frames.size(); ++n)
            encoder.addFrame(frames[n], n);
        encoder.finish(nullptr);
        std::printf("gif    800x600 terminal: %.0f KB for %d s (%.0f KB/s), %.2f cores\n",
                    QFileInfo(file).size() / 1024.0, seconds, QFileInfo(file).size() / 1024.0 / seconds,
                    (cpuSeconds() - cpu0) / seconds);
    }
    return 0;
}
