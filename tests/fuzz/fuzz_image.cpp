// Image bytes as a paste offers them (from another program's clipboard) and as a pasted file
// path names them, through the header check and the decoder.
#include "annotate/imageload.h"
#include "fuzzsupport.h"

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

namespace
{
// The clipboard of another program: encoded bytes under an image type.
class ForeignClipboard : public QMimeData
{
public:
    bool hasFormat(const QString &type) const override
    {
        return type == QLatin1String("application/x-qt-image") || QMimeData::hasFormat(type);
    }
};

// Small limits keep every accepted picture cheap; the checks are the same.
ImageLimits fuzzLimits()
{
    ImageLimits limits;
    limits.maxSide = 2048;
    limits.maxPixels = 1024 * 1024;
    return limits;
}

QString folder;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzApplication();
    static QTemporaryDir dir;
    folder = dir.path();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ImageLimits limits = fuzzLimits();
    const QByteArray bytes = fuzzBytes(data, size);
    auto accepted = [&limits](const QImage &image) {
        if (!image.isNull() && !imageSizeAllowed(image.size(), image.format(), limits)) __builtin_trap();
    };

    ForeignClipboard mime;
    mime.setData(QStringLiteral("image/png"), bytes);
    QImage pasted;
    pastedImage(&mime, limits, &pasted);
    accepted(pasted);

    // A file's suffix picks the decoder it is tried with first.
    static const char *const suffixes[] = {"png", "jpg", "bmp", "gif", "ico", "ppm", "xpm", "xbm", "svg"};
    const char *suffix = suffixes[size ? data[size - 1] % 9 : 0];
    const QString path = folder + QStringLiteral("/pasted.") + QLatin1String(suffix);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(bytes);
    }
    accepted(readImageFile(path, limits));
    return 0;
}
