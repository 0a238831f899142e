#pragma once

#include <QImage>

// How a screen grab is prepared before recognition. The defaults are the variant that measured best
// on rendered screen text (bench/ocr/bench_ocr_prep): scaling lines to about 24 px took 10 px grey
// text from 95.8 % to 100 % character accuracy; taller targets were no more accurate and cost up to
// 1.6 times the engine time (bench/ocr/bench_ocr_speed). Inverting a dark selection here halved the
// engine time on light-on-dark text; the engine's own per-line inversion stays on for selections
// that mix both (a whole screen). Bitmap terminal fonts too read best scaled smoothly: whole-number
// factors by nearest pixels lost 1 to 4 points of accuracy at 11 to 16 px; what spoiled them was the
// page analysis cutting aligned columns apart (see OcrEngine::recognize).
struct OcrPrep {
    bool invertDark = true;
    // Scale so that a text line is about this many pixels tall; 0 keeps the size.
    int targetLineHeight = 24;
    double maxScale = 4.0;
    // Upper bound of the prepared image's pixel count; a full screen of small text stays affordable.
    qint64 maxPixels = 12'000'000;
    int margin = 12;
};

namespace OcrImagePrep
{
// Grey, light background, small text scaled up, a blank margin around it.
QImage prepare(const QImage &source, const OcrPrep &prep = {});
// Median luminance below the middle: light text on a dark background.
bool hasDarkBackground(const QImage &grey);
// Median height of the runs of rows that hold ink, in pixels; 0 when there is none.
int estimateLineHeight(const QImage &grey);
double scaleFor(int lineHeight, const QSize &size, const OcrPrep &prep);
} // namespace OcrImagePrep
