#include "imagefile/pngencoder.h"

#include <QImage>
#include <QThread>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Runs work(0..count-1) on up to count threads, the calling one included.
void runParallel(int count, const std::function<void(int)> &work)
{
    std::vector<std::thread> others;
    others.reserve(count > 0 ? count - 1 : 0);
    for (int i = 1; i < count; ++i)
        others.emplace_back(work, i);
    if (count > 0) work(0);
    for (std::thread &t : others)
        t.join();
}

void appendBigEndian(QByteArray &out, quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

// A chunk whose data comes in pieces, so IDAT slices are not copied together first.
void appendChunk(QByteArray &out, const char type[4], std::initializer_list<QByteArray> pieces)
{
    quint32 length = 0;
    for (const QByteArray &p : pieces)
        length += quint32(p.size());
    appendBigEndian(out, length);
    out.append(type, 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(type), 4);
    for (const QByteArray &p : pieces) {
        out.append(p);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(p.constData()), uInt(p.size()));
    }
    appendBigEndian(out, quint32(crc));
}

// One row of the picture as PNG samples: R, G, B (and A, not premultiplied).
void rowSamples(const QImage &image, int y, bool alpha, uchar *out)
{
    const QRgb *px = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    const int w = image.width();
    if (alpha) {
        for (int x = 0; x < w; ++x, out += 4) {
            out[0] = uchar(qRed(px[x]));
            out[1] = uchar(qGreen(px[x]));
            out[2] = uchar(qBlue(px[x]));
            out[3] = uchar(qAlpha(px[x]));
        }
    } else {
        for (int x = 0; x < w; ++x, out += 3) {
            out[0] = uchar(qRed(px[x]));
            out[1] = uchar(qGreen(px[x]));
            out[2] = uchar(qBlue(px[x]));
        }
    }
}

// Residuals read as signed bytes: the smallest sum usually deflates best.
inline unsigned cost(uchar v) { return v < 128 ? v : 256u - v; }

// Writes filter type + filtered row to out; cur and prev are rowBytes samples (prev zero above
// the first row). scratch holds 4 * rowBytes.
void filterRow(const uchar *cur, const uchar *prev, int rowBytes, int bpp, uchar *scratch, uchar *out)
{
    uchar *sub = scratch, *up = scratch + rowBytes, *avg = scratch + 2 * rowBytes,
          *paeth = scratch + 3 * rowBytes;
    unsigned sums[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < rowBytes; ++i) {
        const int a = i >= bpp ? cur[i - bpp] : 0;
        const int b = prev[i];
        const int c = i >= bpp ? prev[i - bpp] : 0;
        const int x = cur[i];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        sub[i] = uchar(x - a);
        up[i] = uchar(x - b);
        avg[i] = uchar(x - ((a + b) >> 1));
        paeth[i] = uchar(x - predictor);
        sums[0] += cost(uchar(x));
        sums[1] += cost(sub[i]);
        sums[2] += cost(up[i]);
        sums[3] += cost(avg[i]);
        sums[4] += cost(paeth[i]);
    }
    const int best = int(std::min_element(sums, sums + 5) - sums);
    out[0] = uchar(best);
    const uchar *chosen = best == 0 ? cur : scratch + (best - 1) * rowBytes;
    std::memcpy(out + 1, chosen, size_t(rowBytes));
}

struct Slice {
    qsizetype begin = 0, end = 0;
    QByteArray deflated;
    uLong adler = 1;
    bool ok = false;
};

// Raw deflate of one slice. Every slice but the last ends with a sync flush, on a byte boundary
// with no final block, so the slices concatenate into one valid stream; each starts with the
// previous 32 KB as its dictionary so the cut costs little. Z_FILTERED, as libpng uses for
// filtered rows: about 10 % smaller than the default strategy on desktop pictures.
void deflateSlice(const uchar *data, Slice &slice, bool last, int level)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_FILTERED) != Z_OK) return;
    const qsizetype dictionary = std::min<qsizetype>(32768, slice.begin);
    if (dictionary > 0)
        deflateSetDictionary(&z, data + slice.begin - dictionary, uInt(dictionary));
    const qsizetype length = slice.end - slice.begin;
    slice.deflated.resize(int(deflateBound(&z, uLong(length)) + 16));
    z.next_in = const_cast<Bytef *>(data + slice.begin);
    z.avail_in = uInt(length);
    z.next_out = reinterpret_cast<Bytef *>(slice.deflated.data());
    z.avail_out = uInt(slice.deflated.size());
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0);
    slice.deflated.resize(int(z.total_out));
    deflateEnd(&z);
    slice.adler = adler32(1L, data + slice.begin, uInt(length));
    slice.ok = done;
}

} // namespace

QByteArray encodePng(const QImage &source, const PngEncodeOptions &options)
{
    if (source.isNull()) return QByteArray();
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return QByteArray();
    const int w = image.width(), h = image.height();
    const int bpp = alpha ? 4 : 3;
    const qsizetype rowBytes = qsizetype(w) * bpp;
    const qsizetype stride = rowBytes + 1;
    const qsizetype total = stride * h;
    // Slices and the output are QByteArrays: beyond 1 GB of samples the caller uses Qt's writer.
    if (total > (qsizetype(1) << 30)) return QByteArray();

    std::vector<uchar> filtered;
    try {
        filtered.resize(size_t(total));
    } catch (const std::bad_alloc &) {
        return QByteArray();
    }
    const int machine = options.threads > 0 ? options.threads : std::max(1, QThread::idealThreadCount());
    const qsizetype wanted = std::max<qsizetype>(1, total / std::max(1, options.minSliceBytes));
    const int slices = int(std::min<qsizetype>({qsizetype(machine), wanted, qsizetype(h), qsizetype(64)}));

    // Filtering: each slice of rows reads the row above its first from the picture itself.
    auto firstRow = [&](int s) { return int(qsizetype(h) * s / slices); };
    runParallel(slices, [&](int s) {
        const int y0 = firstRow(s), y1 = firstRow(s + 1);
        std::vector<uchar> rows(size_t(rowBytes) * 2, 0), scratch(size_t(rowBytes) * 4);
        uchar *prev = rows.data(), *cur = rows.data() + rowBytes;
        if (y0 > 0) rowSamples(image, y0 - 1, alpha, prev);
        for (int y = y0; y < y1; ++y) {
            rowSamples(image, y, alpha, cur);
            filterRow(cur, prev, int(rowBytes), bpp, scratch.data(), filtered.data() + stride * y);
            std::swap(prev, cur);
        }
    });

    std::vector<Slice> parts(static_cast<size_t>(slices));
    for (int s = 0; s < slices; ++s) {
        parts[size_t(s)].begin = stride * firstRow(s);
        parts[size_t(s)].end = stride * firstRow(s + 1);
    }
    const int level = std::clamp(options.zlibLevel, 1, 9);
    runParallel(slices, [&](int s) { deflateSlice(filtered.data(), parts[size_t(s)], s == slices - 1, level); });
    uLong adler = 1;
    for (const Slice &part : parts) {
        if (!part.ok) return QByteArray();
        adler = adler32_combine(adler, part.adler, z_off_t(part.end - part.begin));
    }

    QByteArray out;
    out.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, quint32(w));
    appendBigEndian(header, quint32(h));
    header.append(char(8));                 // bit depth
    header.append(char(alpha ? 6 : 2));     // RGBA or RGB
    header.append(3, char(0));              // deflate, adaptive filtering, no interlace
    appendChunk(out, "IHDR", {header});
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray phys;
        appendBigEndian(phys, quint32(image.dotsPerMeterX()));
        appendBigEndian(phys, quint32(image.dotsPerMeterY()));
        phys.append(char(1)); // per metre
        appendChunk(out, "pHYs", {phys});
    }
    for (const QString &key : image.textKeys()) {
        const QByteArray name = key.toLatin1().left(79);
        if (name.isEmpty()) continue;
        // iTXt, uncompressed, so any text survives as UTF-8.
        QByteArray text = name;
        text.append(char(0)).append(char(0)).append(char(0)).append(char(0)).append(char(0));
        text.append(image.text(key).toUtf8());
        appendChunk(out, "iTXt", {text});
    }
    // 32 KB window; the level field is only a hint for recompressors.
    const int flevel = level == 1 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const int cmf = 0x78, flg0 = flevel << 6;
    const int flg = flg0 + (31 - (cmf * 256 + flg0) % 31) % 31;
    const QByteArray zlibHeader = QByteArray(1, char(cmf)) + QByteArray(1, char(flg));
    QByteArray trailer;
    appendBigEndian(trailer, quint32(adler));
    for (int s = 0; s < slices; ++s) {
        const QByteArray &body = parts[size_t(s)].deflated;
        appendChunk(out, "IDAT",
                    {s == 0 ? zlibHeader : QByteArray(), body, s == slices - 1 ? trailer : QByteArray()});
        parts[size_t(s)].deflated = QByteArray(); // keep the peak low: the output holds it now
    }
    appendChunk(out, "IEND", {});
    return out;
}
