#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;
class QMimeData;

// Pasted and opened images are measured from their header before they are decoded, so a small
// file claiming a huge picture is refused without allocating it.
struct ImageLimits {
    int maxSide = 16384;
    qint64 maxPixels = 256LL * 1024 * 1024;
};

// The pixel size and the decoded byte size (at the header's pixel format, 4 bytes a pixel when it
// names none) both have to fit: maxPixels * 4 bytes at most.
bool imageSizeAllowed(const QSize &size, QImage::Format format, const ImageLimits &limits);

// Reads the header, refuses an unknown or oversized picture, then decodes. A null image means
// refused or unreadable.
// format: the reader's first guess (a file's suffix), as when Qt opens a file by name.
QImage readImageChecked(QIODevice *device, const ImageLimits &limits,
                        const QByteArray &format = QByteArray());
QImage readImageData(const QByteArray &data, const ImageLimits &limits);
// Why a file gave no image; size is what the header claimed for TooLarge.
struct ImageFileRefusal {
    enum Reason { None, Unreadable, NotRegularFile, NotAnImage, TooLarge } reason = None;
    QSize size;
};
// Only a regular file is read (a FIFO never blocks the caller).
QImage readImageFile(const QString &path, const ImageLimits &limits, ImageFileRefusal *refusal = nullptr);

// The clipboard's image: encoded bytes offered by another program are checked and decoded here;
// an image this process put there itself is already decoded and taken as it is. False when the
// clipboard holds no image.
bool pastedImage(const QMimeData *mime, const ImageLimits &limits, QImage *image);
