#pragma once

#include <QString>

// Turns a lossless recording into a GIF in two passes: a palette made from the whole recording
// (weighted towards what changes), then every frame mapped onto it with ordered dithering, each
// written as the rectangle that changed since the frame before.
bool writeGifFromRecording(const QString &source, const QString &gif, int fps, QString *error);
