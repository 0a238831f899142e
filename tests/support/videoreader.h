/*
 * Collects the codec, pixel format, average frame rate and timed frames of a file's best video
 * stream in one DecodedVideo. decodeVideo() opens the container, sets up the decoder, drains it
 * after each packet, flushes it at the end and frees everything in one place. A failure up to
 * opening the decoder sets the error text and leaves the frame list empty.
 */
#pragma once

// Decodes a video file with FFmpeg's libraries, frame by frame, into RGB32 pictures: what the
// recording tests check the written files with.

#include <QImage>
#include <QString>
#include <QVector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

struct DecodedFrame {
    double seconds = 0; // presentation time
    QImage picture;
};

struct DecodedVideo {
    QString error;
    QString codec;
    QString pixelFormat;
    double frameRate = 0;
    QVector<DecodedFrame> frames;
};

// keepEvery: keep the picture of every n-th frame only (0: none), to save memory.
inline DecodedVideo decodeVideo(const QString &fileName, int keepEvery = 1)
{
    DecodedVideo out;
    AVFormatContext *format = nullptr;
    const QByteArray path = fileName.toLocal8Bit();
    if (avformat_open_input(&format, path.constData(), nullptr, nullptr) < 0) {
        out.error = QStringLiteral("cannot open");
        return out;
    }
    AVCodecContext *codec = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    SwsContext *scaler = nullptr;
    int index = -1;
    AVStream *stream = nullptr;
    const AVCodec *decoder = nullptr;
    if (avformat_find_stream_info(format, nullptr) < 0 ||
        (index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)) < 0) {
        out.error = QStringLiteral("no video stream");
    } else {
        stream = format->streams[index];
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, stream->codecpar);
        if (avcodec_open2(codec, decoder, nullptr) < 0) out.error = QStringLiteral("no decoder");
        out.codec = QString::fromLatin1(decoder->name);
        out.pixelFormat = QString::fromLatin1(av_get_pix_fmt_name(AVPixelFormat(stream->codecpar->format)));
        out.frameRate = av_q2d(stream->avg_frame_rate);
    }
    auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) >= 0) {
            DecodedFrame f;
            const int64_t pts = frame->best_effort_timestamp;
            // Timestamps count ticks of the stream's time base: 45 at 1/30 is 1.5 seconds. A frame
            // without one gets -1.
            f.seconds = pts == AV_NOPTS_VALUE ? -1 : pts * av_q2d(stream->time_base);
            // The list holds only the earlier frames, so its size is this frame's index: with
            // keepEvery at 3, frames 0, 3 and 6 get a picture, the others just a time and a null
            // image.
            if (keepEvery > 0 && out.frames.size() % keepEvery == 0) {
                QImage image(frame->width, frame->height, QImage::Format_RGB32);
                // Reuses the scaler while size and format stay the same and replaces it when a
                // frame differs.
                scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                              AVPixelFormat(frame->format), frame->width, frame->height,
                                              AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr);
                uint8_t *dst[1] = {image.bits()};
                const int stride[1] = {int(image.bytesPerLine())};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, stride);
                f.picture = image;
            }
            out.frames.push_back(f);
            av_frame_unref(frame);
        }
    };
    if (out.error.isEmpty()) {
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0) drain();
            av_packet_unref(packet);
        }
        // A null packet marks the end of the input; without it the frames the decoder still holds
        // back would be missing from the list.
        avcodec_send_packet(codec, nullptr);
        drain();
    }
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return out;
}
