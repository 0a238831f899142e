#pragma once

#include <QByteArray>

class QImage;

// A PNG encoder for whole pictures that uses every core: rows are filtered in parallel (each row
// with the filter that leaves the smallest residuals) and the filtered data is deflated in
// independent slices joined into one zlib stream, as parallel gzip tools do. The result is an
// ordinary PNG (8-bit RGB, or RGBA when the picture has an alpha channel) that decodes to
// exactly the picture's pixels.
struct PngEncodeOptions {
    int zlibLevel = 4;    // 1..9
    int threads = 0;      // 0: as many as the machine has
    int minSliceBytes = 256 * 1024; // smaller slices lose more to their cut dictionaries
};

// Empty on failure (a null picture, or out of memory).
QByteArray encodePng(const QImage &image, const PngEncodeOptions &options = PngEncodeOptions());
