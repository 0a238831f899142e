#pragma once

#include <QImage>
#include <QString>
#include <QVector>

// One QR code or barcode found in an image.
struct DecodedCode {
    QString format; // "QRCode", "Code128", ...
    QString text;
};

namespace CodeReader
{
// Every code in the image, each payload once, in the order found (light-on-dark codes included).
QVector<DecodedCode> decode(const QImage &image);
// A payload the results window may offer to open: an absolute http or https address with a host.
bool isWebAddress(const QString &payload);
} // namespace CodeReader
