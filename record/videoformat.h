#pragma once

#include <QString>

// The containers a recording can be written to. Lossless (FFV1 in Matroska) keeps every pixel: the
// GIF's first pass, and the tests'.
enum class VideoFormat { Mp4, WebM, Gif, Lossless };

// "mp4", "webm", "gif" or "mkv" (lossless) to a format; false for anything else.
bool parseVideoFormat(const QString &name, VideoFormat *format);
QString videoFormatName(VideoFormat format);
// The file suffix without the dot.
QString videoFormatSuffix(VideoFormat format);
