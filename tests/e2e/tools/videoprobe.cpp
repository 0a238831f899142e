// Reads a recording back with FFmpeg's libraries for the recording tests. Prints a header line
// "codec C format F fps R frames N" and then one line per frame:
// "T COUNTER R,G,B MAXDIFF" - its time in seconds, the number colorclock wrote in its squares, the
// background colour at the frame's centre, and how far any sampled background pixel is from it.
#include "tests/support/videoreader.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: videoprobe FILE\n");
        return 2;
    }
    const DecodedVideo video = decodeVideo(QString::fromLocal8Bit(argv[1]));
    if (!video.error.isEmpty()) {
        std::fprintf(stderr, "videoprobe: %s\n", qPrintable(video.error));
        return 1;
    }
    std::printf("codec %s format %s fps %.3f frames %d\n", qPrintable(video.codec),
                qPrintable(video.pixelFormat), video.frameRate, int(video.frames.size()));
    for (const DecodedFrame &f : video.frames) {
        const QImage &img = f.picture;
        int counter = 0;
        for (int bit = 0; bit < 12; ++bit)
            if (qGray(img.pixel(8 + bit * 20 + 8, 16)) > 128) counter |= 1 << bit;
        const QRgb c = img.pixel(img.width() / 2, img.height() / 2);
        int worst = 0;
        // Everything below the squares is background: corners, edges and the middle.
        for (int y = 40; y < img.height() - 2; y += 7)
            for (int x = 2; x < img.width() - 2; x += 7) {
                const QRgb p = img.pixel(x, y);
                worst = qMax(worst, qMax(qAbs(qRed(p) - qRed(c)),
                                         qMax(qAbs(qGreen(p) - qGreen(c)), qAbs(qBlue(p) - qBlue(c)))));
            }
        std::printf("%.4f %d %d,%d,%d %d\n", f.seconds, counter, qRed(c), qGreen(c), qBlue(c), worst);
    }
    return 0;
}
