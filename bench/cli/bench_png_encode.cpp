// Encodes a picture as PNG at every quality step Qt offers, then with our parallel encoder on 1,
// 2 and all cores, and prints the median time and size of each.
// Usage: bench_png_encode PICTURE [RUNS]
#include "imagefile/pngencoder.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTextStream>
#include <QThread>
#include <algorithm>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: bench_png_encode PICTURE [RUNS]\n";
        return 2;
    }
    // As grabbed from an X server: 32-bit RGB.
    const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    // An odd default gives the median a true middle run.
    const int runs = argc > 2 ? QString(argv[2]).toInt() : 7;
    out << QStringLiteral("%1x%2, %3 runs each\nquality  median ms  bytes\n")
               .arg(image.width())
               .arg(image.height())
               .arg(runs);
    // PNG is lossless, so quality only trades time for size: 0 compresses hardest, 100 least, and
    // -1 leaves the choice to Qt.
    for (int quality : {-1, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}) {
        QVector<double> times;
        qint64 bytes = 0;
        for (int i = 0; i < runs; ++i) {
            // A fresh memory buffer for each run keeps disk speed out of the figure and stops
            // output from piling up.
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            writer.setQuality(quality);
            QElapsedTimer clock;
            // Started after the writer is set up, so only the encoding is timed.
            clock.start();
            writer.write(image);
            times << clock.nsecsElapsed() / 1e6;
            bytes = data.size();
        }
        // Sorted for the median, which one slow run hardly moves. Seven runs take index 3, the
        // fourth fastest; an even count takes the upper of the two middle values.
        std::sort(times.begin(), times.end());
        out << QStringLiteral("%1  %2  %3\n")
                   .arg(quality, 7)
                   .arg(times[times.size() / 2], 9, 'f', 1)
                   .arg(bytes, 9);
    }
    out << "encoder  threads  median ms  bytes\n";
    // On a two-core machine the last entry is 2 again, so that row appears twice.
    for (int threads : {1, 2, QThread::idealThreadCount()}) {
        QVector<double> times;
        qint64 bytes = 0;
        PngEncodeOptions options;
        options.threads = threads;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer clock;
            clock.start();
            // Only the size is kept; the encoded data is dropped within the timed span.
            bytes = encodePng(image, options).size();
            times << clock.nsecsElapsed() / 1e6;
        }
        std::sort(times.begin(), times.end());
        out << QStringLiteral("parallel  %1  %2  %3\n")
                   .arg(threads, 7)
                   .arg(times[times.size() / 2], 9, 'f', 1)
                   .arg(bytes, 9);
    }
    return 0;
}
