/*
 * Encodes images to a video file through FFmpeg: open() sets up container, encoder and one
 * reusable frame, addFrame() converts an image into that frame, sendFrame() moves packets from the
 * encoder to the file, and finish() drains and closes. A GIF is first recorded as lossless
 * Matroska and converted in finish(). The first error is kept in failure, which makes addFrame()
 * refuse further images, while finish() still closes the file. A non-null format means that a file
 * is open.
 */
#include "record/videoencoder.h"

#include "record/gifwriter.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cerrno>

namespace
{
QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}
} // namespace

// Gif shares the lossless encoder because its first pass must keep the exact pixels for the
// conversion.
QString videoEncoderName(VideoFormat format)
{
    switch (format) {
    case VideoFormat::WebM:
        return QStringLiteral("libvpx-vp9");
    case VideoFormat::Gif:
    case VideoFormat::Lossless:
        return QStringLiteral("ffv1");
    case VideoFormat::Mp4:
        break;
    }
    return QStringLiteral("libx264");
}

// A file still open is finished, not discarded. finish() has then released everything already, and
// the second release() finds only null pointers.
VideoEncoder::~VideoEncoder()
{
    if (format) finish(nullptr);
    release();
}

// Keeps only the first reason, since later errors are often its consequences. Code 0 means that no
// library error belongs to it. The result is false in every case, so callers can return it
// directly.
bool VideoEncoder::fail(const QString &why, int code)
{
    if (failure.isEmpty()) {
        if (code == AVERROR(ENOSPC))
            failure = QStringLiteral("the disk is full");
        else
            failure = code ? QStringLiteral("%1: %2").arg(why, avError(code)) : why;
    }
    return false;
}

bool VideoEncoder::open(const QString &name, const VideoSettings &s, QString *error)
{
    auto refuse = [this, error](const QString &why, int code = 0) {
        fail(why, code);
        if (error) *error = failure;
        release();
        return false;
    };
    // Frees what an earlier open() may have left, so that the object can be used again.
    release();
    failure.clear();
    gifName.clear();
    fileName = name;
    if (s.format == VideoFormat::Gif) {
        gifName = name;
        const QFileInfo target(name);
        // The first pass lies hidden beside the target: clip.gif is recorded into
        // .clip.gif.frames.mkv.
        fileName =
            target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".frames.mkv");
    }
    const bool lossless = s.format == VideoFormat::Gif || s.format == VideoFormat::Lossless;
    // Reasons are reported through errorString(); the libraries' chatter is not for the user.
    av_log_set_level(AV_LOG_ERROR);
    settings = s;
    // 4:2:0 needs even sides.
    size = lossless ? s.size : QSize(s.size.width() & ~1, s.size.height() & ~1);
    // Checked after the rounding: a side of 1 has become 0 for the 4:2:0 formats, while 641 x 481
    // has become 640 x 480.
    if (size.width() < 2 || size.height() < 2)
        return refuse(QStringLiteral("the area is too small to record"));
    if (s.fps < 1 || s.fps > 120) return refuse(QStringLiteral("the frame rate must be 1 to 120"));

    const QByteArray encoderName = videoEncoderName(s.format).toLatin1();
    const AVCodec *encoder = avcodec_find_encoder_by_name(encoderName.constData());
    if (!encoder)
        return refuse(QStringLiteral("this system's FFmpeg has no %1 encoder (Debian's libavcodec59 has it)")
                          .arg(QString::fromLatin1(encoderName)));

    const QByteArray path = QFile::encodeName(fileName);
    const char *container = lossless ? "matroska" : s.format == VideoFormat::WebM ? "webm" : "mp4";
    // The container is given by name, so the file's suffix does not decide it.
    int rc = avformat_alloc_output_context2(&format, nullptr, container, path.constData());
    if (rc < 0 || !format) return refuse(QStringLiteral("cannot set up the %1 file").arg(container), rc);

    codec = avcodec_alloc_context3(encoder);
    if (!codec) return refuse(QStringLiteral("out of memory"));
    codec->width = size.width();
    codec->height = size.height();
    // One tick is one frame, so a frame's index serves directly as its pts.
    codec->time_base = AVRational{1, s.fps};
    codec->framerate = AVRational{s.fps, 1};
    // BGR0 stores the screen's colours without conversion; YUV420P halves the colour resolution
    // both ways.
    codec->pix_fmt = lossless ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_YUV420P;
    codec->gop_size = s.fps; // a fragment a second: at most that is lost when writing fails
    if (!lossless) {
        // What swscale converts with by default, declared so that players convert back the same way.
        codec->colorspace = AVCOL_SPC_SMPTE170M;
        codec->color_primaries = AVCOL_PRI_SMPTE170M;
        codec->color_trc = AVCOL_TRC_SMPTE170M;
        codec->color_range = AVCOL_RANGE_MPEG;
    }
    codec->thread_count = 0;
    // Some containers want the codec headers once in the file header instead of in the stream. The
    // flag has to be set before the encoder is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary *codecOptions = nullptr;
    if (s.format == VideoFormat::Mp4) {
        av_dict_set(&codecOptions, "preset", "veryfast", 0);
        av_dict_set(&codecOptions, "crf", "23", 0);
        // Fragmented MP4 has no edit list to hide B-frame delay: the first frame would start late.
        codec->max_b_frames = 0;
    } else if (s.format == VideoFormat::WebM) {
        av_dict_set(&codecOptions, "deadline", "realtime", 0);
        av_dict_set(&codecOptions, "cpu-used", "8", 0);
        av_dict_set(&codecOptions, "row-mt", "1", 0);
        av_dict_set(&codecOptions, "crf", "32", 0);
        // With a crf set, a bit rate of 0 makes VP9 aim at constant quality instead of a target
        // rate.
        codec->bit_rate = 0;
    }
    rc = avcodec_open2(codec, encoder, &codecOptions);
    // The encoder leaves options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&codecOptions);
    if (rc < 0)
        return refuse(QStringLiteral("the %1 encoder refused to start").arg(QString::fromLatin1(encoderName)),
                      rc);

    stream = avformat_new_stream(format, nullptr);
    if (!stream) return refuse(QStringLiteral("out of memory"));
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    // Done after avcodec_open2(), which fills in the codec headers copied here.
    rc = avcodec_parameters_from_context(stream->codecpar, codec);
    if (rc < 0) return refuse(QStringLiteral("cannot describe the video stream"), rc);

    rc = avio_open(&format->pb, path.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) return refuse(QStringLiteral("cannot write %1").arg(name), rc);
    AVDictionary *muxOptions = nullptr;
    // Without samples in the opening moov, the file does not depend on an index written at the
    // end; each key frame starts a new fragment.
    if (s.format == VideoFormat::Mp4)
        av_dict_set(&muxOptions, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    rc = avformat_write_header(format, &muxOptions);
    av_dict_free(&muxOptions);
    if (rc < 0) return refuse(QStringLiteral("cannot write %1").arg(name), rc);

    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet) return refuse(QStringLiteral("out of memory"));
    frame->format = codec->pix_fmt;
    frame->width = size.width();
    frame->height = size.height();
    rc = av_frame_get_buffer(frame, 0);
    if (rc < 0) return refuse(QStringLiteral("out of memory"), rc);
    lastIndex = -1;
    frames = repeated = 0;
    return true;
}

// Passes one frame in and writes every packet that is ready, which may be none or several. A null
// frame starts the draining at the end.
bool VideoEncoder::sendFrame(AVFrame *f)
{
    int rc = avcodec_send_frame(codec, f);
    if (rc < 0 && rc != AVERROR_EOF) return fail(QStringLiteral("the encoder failed"), rc);
    for (;;) {
        rc = avcodec_receive_packet(codec, packet);
        // EAGAIN means that the encoder wants more input first, EOF that it is fully drained.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
        if (rc < 0) return fail(QStringLiteral("the encoder failed"), rc);
        // Writing the header may have changed the stream's time base. With a base of 1/1000, index
        // 45 at 30 fps becomes 1500.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        rc = av_interleaved_write_frame(format, packet);
        // Output is buffered, so a failed write can show up here although the call itself
        // succeeded.
        if (rc >= 0 && format->pb->error < 0) rc = format->pb->error;
        if (rc < 0) return fail(QStringLiteral("writing the video failed"), rc);
    }
    return true;
}

bool VideoEncoder::addFrame(const QImage &image, qint64 index)
{
    // Timestamps must rise, so a repeated or older index is refused without marking the recording
    // as failed.
    if (!format || failed() || index <= lastIndex) return false;
    // A larger image is accepted: only its top left part of the encoder's size is read, which
    // drops the odd row or column.
    if (image.width() < size.width() || image.height() < size.height() ||
        (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
         image.format() != QImage::Format_ARGB32_Premultiplied))
        return fail(QStringLiteral("a frame of the wrong size or format"), 0);
    if (lastIndex >= 0) {
        // The frame still holds the previous picture. After index 4, an image for 7 first sends
        // that picture as 5 and 6. Before the first image there is nothing to repeat.
        for (qint64 i = lastIndex + 1; i < index; ++i) {
            frame->pts = i;
            if (!sendFrame(frame)) return false;
            ++frames;
            ++repeated;
        }
    }
    // The encoder may still hold the last frame's buffers.
    int rc = av_frame_make_writable(frame);
    if (rc < 0) return fail(QStringLiteral("out of memory"), rc);
    // Source and target have the same size, so this converts pixels without scaling. The context
    // is reused as long as the parameters stay the same.
    scaler = sws_getCachedContext(scaler, size.width(), size.height(), AV_PIX_FMT_RGB32, size.width(),
                                  size.height(), codec->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler) return fail(QStringLiteral("cannot convert the frames"), 0);
    const uint8_t *src[1] = {image.constBits()};
    const int stride[1] = {int(image.bytesPerLine())};
    sws_scale(scaler, src, stride, 0, size.height(), frame->data, frame->linesize);
    frame->pts = index;
    lastIndex = index;
    if (!sendFrame(frame)) return false;
    // Repeats and new pictures both count, so this is the number of frames sent, not of images
    // received.
    ++frames;
    return true;
}

qint64 VideoEncoder::bytesWritten() const
{
    // The position in the open file; for a GIF that is the first pass, and without an open file it
    // is 0.
    return format && format->pb ? avio_tell(format->pb) : 0;
}

// Without an open file it only reports the stored outcome, so a second call does no harm.
bool VideoEncoder::finish(QString *error)
{
    if (!format) {
        if (error) *error = failure;
        return !failed();
    }
    // The encoder may still hold frames; their packets have to be written before the trailer.
    if (codec && packet) sendFrame(nullptr);
    int rc = av_write_trailer(format);
    if (rc >= 0 && format->pb && format->pb->error < 0) rc = format->pb->error;
    if (rc < 0) fail(QStringLiteral("closing the video failed"), rc);
    if (format->pb) {
        // The last bytes may reach the disk only with this flush, so the error is checked again
        // after it.
        avio_flush(format->pb);
        if (format->pb->error < 0) fail(QStringLiteral("closing the video failed"), format->pb->error);
        avio_closep(&format->pb);
    }
    release();
    if (!gifName.isEmpty()) {
        // Also after a failure: what was recorded becomes the GIF.
        QString why;
        if (!writeGifFromRecording(fileName, gifName, settings.fps, &why)) fail(why, 0);
        QFile::remove(fileName);
        fileName = gifName;
        gifName.clear();
    }
    if (error) *error = failure;
    return !failed();
}

// With gifName cleared, finish() skips the conversion and fileName still names the first pass,
// which is then the file removed.
void VideoEncoder::discard()
{
    gifName.clear(); // no GIF to make
    if (format) finish(nullptr);
    QFile::remove(fileName);
}

// Works from any stage of open(), since the free functions accept null. The output is closed
// separately because freeing the format context does not do it.
void VideoEncoder::release()
{
    sws_freeContext(scaler);
    scaler = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format) {
        if (format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
        format = nullptr;
    }
    // The stream belonged to the format context and went with it.
    stream = nullptr;
}
