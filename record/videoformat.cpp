#include "record/videoformat.h"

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
    return false;
}

QString videoFormatName(VideoFormat format)
{
    return format == VideoFormat::WebM ? QStringLiteral("webm") : QStringLiteral("mp4");
}

QString videoFormatSuffix(VideoFormat format)
{
    return videoFormatName(format);
}
