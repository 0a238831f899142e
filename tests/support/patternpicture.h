#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

// A picture in which every pixel differs from its neighbours and from every other pixel of its
// 256 x 256 block, and none is black: a shifted, scaled or changed pixel shows. Red and green
// rise smoothly with x and y; blue names the block.
inline QImage patternImage(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, 128 + (x / 256 * 40 + y / 256 * 90) % 128);
    }
    return image;
}

inline QPixmap patternPicture(const QSize &size)
{
    return QPixmap::fromImage(patternImage(size));
}
