#include "annotate/imageload.h"

#include "platform/safefile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>

#include <cerrno>

bool imageSizeAllowed(const QSize &size, QImage::Format format, const ImageLimits &limits)
{
    if (size.width() <= 0 || size.height() <= 0) return false;
    if (size.width() > limits.maxSide || size.height() > limits.maxSide) return false;
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > limits.maxPixels) return false;
    const int depth =
        format == QImage::Format_Invalid ? 32 : qMax(32, int(QImage::toPixelFormat(format).bitsPerPixel()));
    return pixels * (depth / 8) <= limits.maxPixels * 4;
}

// A GIF decodes to its logical screen, whose size its first bytes give apart from the frame size
// the reader reports.
static QSize gifScreenSize(QIODevice *device)
{
    const QByteArray head = device->peek(10);
    if (head.size() < 10 || !head.startsWith("GIF")) return QSize();
    auto u16 = [&head](int i) { return int(uchar(head[i])) | int(uchar(head[i + 1])) << 8; };
    return QSize(u16(6), u16(8));
}

QImage readImageChecked(QIODevice *device, const ImageLimits &limits, const QByteArray &format)
{
    const QSize gifScreen = gifScreenSize(device);
    if (gifScreen.isValid() && !imageSizeAllowed(gifScreen, QImage::Format_ARGB32, limits)) return QImage();
    QImageReader reader(device, format);
    // A size the header does not give cannot be checked, so such a picture is not decoded.
    if (!reader.canRead() || !reader.supportsOption(QImageIOHandler::Size)) return QImage();
    if (!imageSizeAllowed(reader.size(), reader.imageFormat(), limits)) return QImage();
    const QImage image = reader.read();
    // Whatever a decoder makes beyond what its header said is not kept either.
    return imageSizeAllowed(image.size(), image.format(), limits) ? image : QImage();
}

QImage readImageData(const QByteArray &data, const ImageLimits &limits)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    return readImageChecked(&buffer, limits);
}

QImage readImageFile(const QString &path, const ImageLimits &limits, ImageFileRefusal *refusal)
{
    ImageFileRefusal ignored;
    ImageFileRefusal &why = refusal ? *refusal : ignored;
    why = ImageFileRefusal();
    QFile file;
    int error = 0;
    // A FIFO named in pasted text would block the reader for good.
    if (!SafeRead::openRegularFile(file, path, &error)) {
        why.reason = error == ENXIO || error == EISDIR ? ImageFileRefusal::NotRegularFile
                                                       : ImageFileRefusal::Unreadable;
        return QImage();
    }
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    const QImage image = readImageChecked(&file, limits, suffix);
    if (image.isNull()) {
        file.seek(0);
        QImageReader reader(&file, suffix);
        why.size = reader.size();
        why.reason = reader.canRead() && why.size.isValid() &&
                             !imageSizeAllowed(why.size, reader.imageFormat(), limits)
                         ? ImageFileRefusal::TooLarge
                         : ImageFileRefusal::NotAnImage;
    }
    return image;
}

bool pastedImage(const QMimeData *mime, const ImageLimits &limits, QImage *image)
{
    if (!mime || !mime->hasImage()) return false;
    bool encoded = false;
    for (const QString &format : mime->formats()) {
        if (!format.startsWith(QLatin1String("image/"))) continue;
        QBuffer buffer;
        buffer.setData(mime->data(format));
        if (buffer.data().isEmpty() || !buffer.open(QIODevice::ReadOnly)) continue;
        encoded = true;
        if (!QImageReader(&buffer).canRead()) continue;
        buffer.seek(0);
        *image = readImageChecked(&buffer, limits);
        return true;
    }
    // Bytes in no format we can read are never handed to a decoder unchecked.
    *image = encoded ? QImage() : qvariant_cast<QImage>(mime->imageData());
    return true;
}
