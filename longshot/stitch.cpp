#include "longshot/stitch.h"

#include <QVector>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

constexpr int StripHeight = 50;
// Offsets up to this many rows count as "not scrolled".
constexpr int MinScrollOffset = 5;

struct Row {
    const uchar *bits;
    int width;
};

// Both formats keep 0xAARRGGBB per pixel, so their scan lines can be read and copied as they are.
QImage as32Bit(const QImage &frame)
{
    if (frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32) return frame;
    return frame.convertToFormat(QImage::Format_ARGB32);
}

// Every fourth pixel of a row with alpha cleared, so a byte-wise difference sums only R, G and B.
// Columns beyond the row (a narrower frame) read as zero.
void sampleRow(const Row &row, int columns, quint32 *out)
{
    const auto *px = reinterpret_cast<const quint32 *>(row.bits);
    for (int i = 0; i < columns; ++i) {
        const int x = i * 4;
        out[i] = x < row.width ? (px[x] & 0x00ffffffu) : 0u;
    }
}

// Sum of |dR| + |dG| + |dB| over n sampled pixels; n is a multiple of 4 and the padding is zero.
inline quint64 rowDifference(const quint32 *a, const quint32 *b, int n)
{
#ifdef __SSE2__
    __m128i acc = _mm_setzero_si128();
    for (int i = 0; i < n; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        acc = _mm_add_epi64(acc, _mm_sad_epu8(va, vb));
    }
    const quint64 lo = quint64(_mm_cvtsi128_si64(acc));
    const quint64 hi = quint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
    return lo + hi;
#else
    quint64 sum = 0;
    for (int i = 0; i < n; ++i) {
        const quint32 p = a[i], q = b[i];
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int((p >> shift) & 0xff) - int((q >> shift) & 0xff);
            sum += quint64(d < 0 ? -d : d);
        }
    }
    return sum;
#endif
}

quint64 offsetDifference(const QVector<quint32> &strip, const QVector<quint32> &sampled, int j, int stride,
                         quint64 limit)
{
    const quint32 *stripRows = strip.constData();
    const quint32 *frameRows = sampled.constData() + j * stride;
    quint64 d = 0;
    for (int t = 0; t < StripHeight && d <= limit; t += 2)
        d += rowDifference(stripRows + t / 2 * stride, frameRows + t * stride, stride);
    return d;
}

// Best offset of the 25 sampled strip rows in the sampled frame rows: the first smallest difference.
// The hinted offsets (last scroll step, no scroll) are measured first, so that most offsets of the
// exhaustive pass are abandoned after a row or two; the result is the same as without them.
int findOffset(const QVector<quint32> &strip, const QVector<quint32> &sampled, int frameHeight, int stride,
               int hint)
{
    const int last = frameHeight - StripHeight;
    quint64 best = quint64(std::numeric_limits<qint32>::max());
    int bestOffset = -1;
    for (int j : {hint, last}) {
        if (j < 0 || j > last) continue;
        const quint64 d = offsetDifference(strip, sampled, j, stride, ~quint64(0));
        if (d < best || (d == best && j < bestOffset)) {
            best = d;
            bestOffset = j;
        }
    }
    for (int j = 0; j <= last; ++j) {
        if (j == bestOffset) continue;
        // An earlier offset wins a tie, a later one must be strictly better.
        const bool earlier = j < bestOffset;
        const quint64 limit = earlier ? best : best - 1;
        if (!earlier && best == 0) continue;
        const quint64 d = offsetDifference(strip, sampled, j, stride, limit);
        if (d < best || (earlier && d == best)) {
            best = d;
            bestOffset = j;
        }
    }
    return bestOffset < 0 ? 0 : bestOffset;
}

void sampleStrip(const QVector<Row> &rows, int columns, int stride, QVector<quint32> &strip)
{
    strip.fill(0u, StripHeight / 2 * stride);
    const int top = rows.size() - StripHeight;
    for (int t = 0; t < StripHeight; t += 2)
        sampleRow(rows.at(top + t), columns, strip.data() + t / 2 * stride);
}

void sampleFrame(const QImage &frame, int columns, int stride, QVector<quint32> &sampled)
{
    sampled.fill(0u, frame.height() * stride);
    for (int y = 0; y < frame.height(); ++y)
        sampleRow({frame.constScanLine(y), frame.width()}, columns, sampled.data() + y * stride);
}

} // namespace

int stitchOffset(const QImage &built, const QImage &frame)
{
    if (built.height() < StripHeight || frame.height() < StripHeight) return 0;
    const QImage r = as32Bit(built);
    const QImage f = as32Bit(frame);
    const int columns = (r.width() + 3) / 4;
    const int stride = (columns + 3) & ~3;
    QVector<Row> rows;
    for (int y = r.height() - StripHeight; y < r.height(); ++y)
        rows.append({r.constScanLine(y), r.width()});
    QVector<quint32> strip, sampled;
    sampleStrip(rows, columns, stride, strip);
    sampleFrame(f, columns, stride, sampled);
    return findOffset(strip, sampled, f.height(), stride, -1);
}

QImage stitchFrames(const QList<QImage> &frames)
{
    if (frames.isEmpty()) return QImage();
    const QImage &first = frames.first();
    if (frames.size() == 1 || first.height() < StripHeight) return first;

    const int width = first.width();
    const int columns = (width + 3) / 4;
    const int stride = (columns + 3) & ~3;

    // The image built so far is kept as a list of rows pointing into the frames, and copied once at
    // the end; the frames below stay alive for that.
    QVector<QImage> kept;
    kept.reserve(frames.size());
    kept.append(as32Bit(first));
    QVector<Row> rows;
    rows.reserve(first.height() * 2);
    for (int y = 0; y < first.height(); ++y)
        rows.append({kept.first().constScanLine(y), width});

    QVector<quint32> strip;
    QVector<quint32> sampled;
    bool grown = false;
    int hint = -1;

    for (int k = 1; k < frames.size(); ++k) {
        const int frameHeight = frames.at(k).height();
        if (frameHeight < StripHeight) continue; // no offset to examine: best offset 0, skipped
        const QImage frame = as32Bit(frames.at(k));
        const int frameWidth = frame.width();
        sampleStrip(rows, columns, stride, strip);
        sampleFrame(frame, columns, stride, sampled);
        const int bestOffset = findOffset(strip, sampled, frameHeight, stride, hint);
        hint = bestOffset;

        if (bestOffset <= MinScrollOffset) continue;
        const int from = bestOffset + StripHeight;
        const int count = frameHeight - from;
        if (count <= 0) continue;
        kept.append(frame);
        for (int y = from; y < frameHeight; ++y)
            rows.append({kept.last().constScanLine(y), frameWidth});
        grown = true;
    }

    if (!grown) return first;

    QImage result(width, rows.size(), QImage::Format_ARGB32);
    if (result.isNull()) return result;
    const int rowBytes = width * 4;
    for (int y = 0; y < rows.size(); ++y) {
        uchar *dst = result.scanLine(y);
        const int copied = qMin(rows.at(y).width, width) * 4;
        std::memcpy(dst, rows.at(y).bits, size_t(copied));
        if (copied < rowBytes) std::memset(dst + copied, 0, size_t(rowBytes - copied));
    }
    return result;
}
