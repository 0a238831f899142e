/*
 * Finds QR codes and barcodes in an image and tells whether a payload is a web address. decode
 * works on a greyscale copy and has readInto append to one list; the colours are inverted for a
 * second pass only when the first left that list empty.
 */
#include "services/codereader.h"

#include <QUrl>
#include <algorithm>
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace CodeReader
{

static void readInto(const QImage &grey, QVector<DecodedCode> &found)
{
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setTryDownscale(true);
    // The view borrows grey's pixels, so grey must outlive it. The row stride is passed because
    // QImage pads rows to four bytes: 101 grey pixels take 104.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                grey.bytesPerLine());
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid()) continue;
        DecodedCode code{QString::fromLatin1(ZXing::ToString(result.format())),
                         QString::fromStdString(result.text())};
        // Only the text is compared, so the same payload in two formats keeps the first one's
        // format.
        const bool known = std::any_of(found.cbegin(), found.cend(),
                                       [&](const DecodedCode &c) { return c.text == code.text; });
        if (!known) found << code;
    }
}

QVector<DecodedCode> decode(const QImage &image)
{
    QVector<DecodedCode> found;
    if (image.isNull()) return found;
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    readInto(grey, found);
    if (found.isEmpty()) {
        // Dark themes draw codes light on dark; the reader expects dark modules.
        grey.invertPixels();
        readInto(grey, found);
    }
    return found;
}

bool isWebAddress(const QString &payload)
{
    const QUrl url(payload.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace CodeReader
