/*
 * Translates between the recording formats and their short names, which also serve as file
 * suffixes.
 */
#include "record/videoformat.h"

// The comparison is case-sensitive, and an unknown name leaves the caller's format untouched.
bool parseVideoFormat(const QString &name, VideoFormat *format)
{
    if (name == QLatin1String("mp4")) {
        *format = VideoFormat::Mp4;
        return true;
    }
    if (name == QLatin1String("webm")) {
        *format = VideoFormat::WebM;
        return true;
    }
    if (name == QLatin1String("gif")) {
        *format = VideoFormat::Gif;
        return true;
    }
    if (name == QLatin1String("mkv")) {
        *format = VideoFormat::Lossless;
        return true;
    }
    return false;
}

QString videoFormatName(VideoFormat format)
{
    switch (format) {
    case VideoFormat::WebM:
        return QStringLiteral("webm");
    case VideoFormat::Gif:
        return QStringLiteral("gif");
    case VideoFormat::Lossless:
        return QStringLiteral("mkv");
    // Leaves the switch for the return below, so the function also ends with a value for a number
    // outside the enum.
    case VideoFormat::Mp4:
        break;
    }
    return QStringLiteral("mp4");
}

QString videoFormatSuffix(VideoFormat format)
{
    return videoFormatName(format);
}
