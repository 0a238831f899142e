#pragma once

#include "record/videoformat.h"

#include <QImage>
#include <QSize>
#include <QString>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

struct VideoSettings {
    VideoFormat format = VideoFormat::Mp4;
    QSize size; // the frames' size in pixels; odd sides lose their last row or column (4:2:0)
    int fps = 30;
};

// Writes frames to a video file with FFmpeg's libraries. Not bound to a thread, but used from one
// at a time. The file is written in pieces that play on their own (fragmented MP4, WebM clusters),
// so a write that fails midway leaves what came before it playable.
class VideoEncoder
{
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder &) = delete;
    VideoEncoder &operator=(const VideoEncoder &) = delete;

    bool open(const QString &fileName, const VideoSettings &settings, QString *error);
    // The frame shown from frame number `index` (at the settings' rate) on. Frames that were skipped
    // since the last one repeat it, so the timing stays true. False once writing has failed.
    bool addFrame(const QImage &image, qint64 index);
    // Flushes the encoder and closes the file; also after a failure, keeping what was written.
    bool finish(QString *error);
    // Closes and removes what was written (a cancelled recording).
    void discard();

    bool isOpen() const { return format != nullptr; }
    // The name of the file being written: a GIF's lossless first pass until finish().
    QString writtenFileName() const { return fileName; }
    bool failed() const { return !failure.isEmpty(); }
    QString errorString() const { return failure; }
    qint64 framesWritten() const { return frames; }
    qint64 repeatedFrames() const { return repeated; }
    qint64 bytesWritten() const;
    QSize frameSize() const { return size; }

private:
    bool sendFrame(AVFrame *f);
    bool fail(const QString &why, int code);
    void release();

    VideoSettings settings;
    QSize size;
    // A GIF is recorded losslessly into `fileName` first and made from it when finished.
    QString gifName;
    QString fileName;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    SwsContext *scaler = nullptr;
    qint64 lastIndex = -1;
    qint64 frames = 0;
    qint64 repeated = 0;
    QString failure;
};

// The encoder FFmpeg is asked for, and the Debian package that brings it.
QString videoEncoderName(VideoFormat format);
