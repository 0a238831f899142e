#pragma once

#include <QByteArray>

class QImage;

// The image as a baseline JPEG at the given quality (1-100) with full-resolution colour (4:4:4):
// Qt's own writer always halves the colour resolution, which smears coloured text and thin lines
// at any quality. Transparent pixels must have been flattened first. Empty on failure.
QByteArray encodeJpeg(const QImage &image, int quality);
