#pragma once

#include <QString>

// The containers a recording can be written to.
enum class VideoFormat { Mp4, WebM };

// "mp4" or "webm" to a format; false for anything else.
bool parseVideoFormat(const QString &name, VideoFormat *format);
QString videoFormatName(VideoFormat format);
// The file suffix without the dot.
QString videoFormatSuffix(VideoFormat format);
