/*
 * Turns a screen grab into an 8-bit grey image, with small text enlarged and a plain margin around
 * it. prepare() converts, inverts a dark background if asked, measures the line height, scales and
 * frames, in that order. The measuring helpers read one byte per pixel, so they need a Grayscale8
 * image.
 */
#include "services/ocrimageprep.h"

#include <QVector>
#include <algorithm>
#include <cmath>

namespace OcrImagePrep
{

// Walks up the histogram until more than half the pixels are counted: with 4 pixels, the level of
// the third darkest. An empty image gives 255.
static int medianLevel(const QImage &grey)
{
    QVector<qint64> histogram(256, 0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[row[x]];
    }
    const qint64 half = qint64(grey.width()) * grey.height() / 2;
    qint64 seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[level];
        if (seen > half) return level;
    }
    return 255;
}

bool hasDarkBackground(const QImage &grey)
{
    return !grey.isNull() && medianLevel(grey) < 128;
}

int estimateLineHeight(const QImage &grey)
{
    if (grey.isNull()) return 0;
    const int background = medianLevel(grey);
    QVector<int> runs;
    int run = 0;
    // The extra pass below the last row counts as blank and closes a run that touches the bottom
    // edge.
    for (int y = 0; y <= grey.height(); ++y) {
        bool ink = false;
        if (y < grey.height()) {
            const uchar *row = grey.constScanLine(y);
            for (int x = 0; x < grey.width() && !ink; ++x)
                ink = std::abs(int(row[x]) - background) > 64;
        }
        if (ink) {
            ++run;
        } else {
            // Runs of one or two rows are rules and underlines, not text.
            if (run > 2) runs << run;
            run = 0;
        }
    }
    if (runs.isEmpty()) return 0;
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    return runs.at(runs.size() / 2);
}

double scaleFor(int lineHeight, const QSize &size, const OcrPrep &prep)
{
    if (prep.targetLineHeight <= 0 || lineHeight <= 0) return 1.0;
    double scale = std::clamp(double(prep.targetLineHeight) / lineHeight, 1.0, prep.maxScale);
    const double pixels = double(size.width()) * size.height();
    // Area grows with the square of the scale: 4000 x 2000 pixels at 2.4 would make 46 million, so
    // a cap of 12 million lowers the scale to about 1.22. A source already above the cap keeps its
    // size.
    if (pixels * scale * scale > double(prep.maxPixels))
        scale = std::max(1.0, std::sqrt(double(prep.maxPixels) / pixels));
    return scale;
}

QImage prepare(const QImage &source, const OcrPrep &prep)
{
    if (source.isNull()) return QImage();
    QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
    if (prep.invertDark && hasDarkBackground(grey)) grey.invertPixels();

    const double scale = scaleFor(estimateLineHeight(grey), grey.size(), prep);
    // Smooth scaling can return a 32-bit image, so the result is made grey again before its bytes
    // are read.
    if (scale > 1.0)
        grey = grey.scaled(qRound(grey.width() * scale), qRound(grey.height() * scale), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_Grayscale8);

    if (prep.margin <= 0) return grey;
    QImage framed(grey.width() + 2 * prep.margin, grey.height() + 2 * prep.margin, QImage::Format_Grayscale8);
    framed.fill(uint(medianLevel(grey)));
    for (int y = 0; y < grey.height(); ++y)
        std::copy_n(grey.constScanLine(y), grey.width(), framed.scanLine(y + prep.margin) + prep.margin);
    return framed;
}

} // namespace OcrImagePrep
