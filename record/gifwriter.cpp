/*
 * Decodes a recorded video twice and encodes it as a GIF with a single palette. The first pass
 * feeds each decoded frame to a palettegen graph, which yields its palette once its input is
 * closed. The second sends the frames and that palette through paletteuse, then through the
 * encoder and the muxer. Both passes share one decoding loop that takes a callback, and the
 * callbacks build their graph on the first frame, because size and pixel format are known only
 * then. At the end the stages are flushed in the order of the data: filter, encoder, file.
 */
#include "record/gifwriter.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <cerrno>
#include <functional>
#include <memory>

namespace
{
QString avError(int code)
{
    if (code == AVERROR(ENOSPC)) return QStringLiteral("the disk is full");
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// av_frame_free wants the address of a pointer; the by-value parameter supplies one.
struct FrameDeleter {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Decodes every frame of the recording's video stream, in order.
bool forEachFrame(const QString &source, const std::function<bool(AVFrame *)> &use, AVRational *timeBase,
                  QString *error)
{
    AVFormatContext *format = nullptr;
    const QByteArray path = QFile::encodeName(source);
    int rc = avformat_open_input(&format, path.constData(), nullptr, nullptr);
    // A failed open leaves no context behind, so nothing has to be freed on this path.
    if (rc < 0) {
        *error = avError(rc);
        return false;
    }
    const AVCodec *decoder = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool ok = false;
    int index = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0 &&
        (index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)) >= 0 &&
        (codec = avcodec_alloc_context3(decoder)) &&
        avcodec_parameters_to_context(codec, format->streams[index]->codecpar) >= 0 &&
        avcodec_open2(codec, decoder, nullptr) >= 0) {
        *timeBase = format->streams[index]->time_base;
        ok = true;
        // One packet may give no frame or several, so frames are taken until the decoder has none
        // ready or the callback returns false.
        auto drain = [&] {
            while (ok && avcodec_receive_frame(codec, frame) >= 0) {
                // The timestamp is in the stream's time base, the one handed out through timeBase
                // and used to set up the filter graphs.
                frame->pts = frame->best_effort_timestamp;
                ok = use(frame);
                // The same frame is reused for the next picture, so a callback that needs the data
                // longer must take its own reference.
                av_frame_unref(frame);
            }
        };
        while (ok && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0) drain();
            av_packet_unref(packet);
        }
        if (ok) {
            // A null packet puts the decoder into draining mode; without it, frames it still holds
            // back would be lost.
            avcodec_send_packet(codec, nullptr);
            drain();
        }
    } else {
        *error = QStringLiteral("the recorded frames cannot be read back");
    }
    // Reached after success and after a failed setup alike; these calls accept pointers that are
    // still null.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return ok;
}

// Owns the filter graph. The three contexts belong to it and are freed with it, so they must not
// be freed or used on their own afterwards.
struct Graph {
    AVFilterGraph *graph = avfilter_graph_alloc();
    AVFilterContext *in = nullptr;
    AVFilterContext *palette = nullptr; // the second input of paletteuse
    AVFilterContext *out = nullptr;
    ~Graph() { avfilter_graph_free(&graph); }

    // Creates the end points and links them to the description by label: [in], [palette] and [out]
    // there must match the names given here. Returns false if a filter cannot be created or the
    // graph cannot be configured.
    bool build(const QString &description, const AVFrame *like, AVRational timeBase, bool withPalette)
    {
        // The source must be told exactly what the frames look like. A 640x480 recording with time
        // base 1/1000 starts with video_size=640x480 and has time_base=1/1000; the pixel format is
        // passed as its number.
        const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=1/1")
                                    .arg(like->width)
                                    .arg(like->height)
                                    .arg(like->format)
                                    .arg(timeBase.num)
                                    .arg(timeBase.den)
                                    .toLatin1();
        const AVFilter *buffer = avfilter_get_by_name("buffer");
        if (avfilter_graph_create_filter(&in, buffer, "in", args.constData(), nullptr, graph) < 0)
            return false;
        if (withPalette) {
            // palettegen delivers its 256 colours as one 16x16 picture, hence the fixed size.
            if (avfilter_graph_create_filter(&palette, buffer, "palette",
                                             "video_size=16x16:pix_fmt=bgra:time_base=1/1:pixel_aspect=1/1",
                                             nullptr, graph) < 0)
                return false;
        }
        if (avfilter_graph_create_filter(&out, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                         graph) < 0)
            return false;
        // The names are seen from the existing filters: the open outputs of the sources feed the
        // description's inputs, and its output goes to the sink's open input.
        AVFilterInOut *outputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = in;
        if (palette) {
            AVFilterInOut *second = avfilter_inout_alloc();
            second->name = av_strdup("palette");
            second->filter_ctx = palette;
            outputs->next = second;
        }
        AVFilterInOut *inputs = avfilter_inout_alloc();
        inputs->name = av_strdup("out");
        inputs->filter_ctx = out;
        const QByteArray text = description.toLatin1();
        int rc = avfilter_graph_parse_ptr(graph, text.constData(), &inputs, &outputs, nullptr);
        // The parser updates both lists, so whatever it leaves in them is freed here, also after
        // an error.
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        return rc >= 0 && avfilter_graph_config(graph, nullptr) >= 0;
    }
};
} // namespace

bool writeGifFromRecording(const QString &source, const QString &gifName, int fps, QString *error)
{
    QString why;
    auto fail = [&](const QString &reason) {
        if (error) *error = reason;
        return false;
    };

    // Pass 1: the palette, from every frame.
    Graph first;
    FramePtr palette(av_frame_alloc());
    bool firstBuilt = false;
    // Replaced by the stream's real time base before the first callback runs; the callback
    // captures it by reference and so sees the new value.
    AVRational timeBase{1, fps};
    const bool read = forEachFrame(
        source,
        [&](AVFrame *f) {
            if (!firstBuilt) {
                if (!first.build(QStringLiteral("[in]palettegen=stats_mode=diff[out]"), f, timeBase, false))
                    return false;
                firstBuilt = true;
            }
            // The decoding loop still owns the frame, so the graph takes a reference of its own.
            return av_buffersrc_add_frame_flags(first.in, f, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
        },
        &timeBase, &why);
    if (!read || !firstBuilt) return fail(why.isEmpty() ? QStringLiteral("no frames were recorded") : why);
    // The null frame marks the end of input. palettegen has to see all frames first and only then
    // puts out its palette.
    if (av_buffersrc_add_frame(first.in, nullptr) < 0 ||
        av_buffersink_get_frame(first.out, palette.get()) < 0)
        return fail(QStringLiteral("no palette could be made"));

    // Pass 2: map the frames onto it and write the GIF.
    AVFormatContext *format = nullptr;
    // These stay null until the first frame of the second pass sets them up, and the cleanup at
    // the end relies on that.
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVPacket *packet = av_packet_alloc();
    const QByteArray path = QFile::encodeName(gifName);
    Graph second;
    bool secondBuilt = false;
    int rc = 0;
    // Moves finished packets from the encoder to the file. Needing more input and being fully
    // drained both count as success; rc keeps the code of a real error for the final message.
    auto writePackets = [&]() {
        while ((rc = avcodec_receive_packet(codec, packet)) >= 0) {
            // The muxer may choose its own time base when the header is written. With 25 fps and a
            // stream in hundredths, timestamp 3 becomes 12.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = 0;
            rc = av_interleaved_write_frame(format, packet);
            // Output is buffered, so a failed write can show up in the I/O context rather than in
            // the return value.
            if (rc >= 0 && format->pb->error < 0) rc = format->pb->error;
            if (rc < 0) return false;
        }
        return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
    };
    // Passes each mapped frame that is ready to the encoder and writes the resulting packets
    // before fetching the next.
    auto pull = [&]() {
        FramePtr mapped(av_frame_alloc());
        while ((rc = av_buffersink_get_frame(second.out, mapped.get())) >= 0) {
            // Encoder time counts in frames: at 10 fps, 300 in a 1/1000 time base becomes 3.
            mapped->pts =
                av_rescale_q(mapped->pts, av_buffersink_get_time_base(second.out), codec->time_base);
            rc = avcodec_send_frame(codec, mapped.get());
            av_frame_unref(mapped.get());
            if (rc < 0 || !writePackets()) return false;
        }
        return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
    };
    const bool written = forEachFrame(
        source,
        [&](AVFrame *f) {
            if (!secondBuilt) {
                if (!second.build(
                        QStringLiteral(
                            "[in][palette]paletteuse=dither=bayer:bayer_scale=4:diff_mode=rectangle[out]"),
                        f, timeBase, true))
                    return false;
                secondBuilt = true;
                if (av_buffersrc_add_frame_flags(second.palette, palette.get(), AV_BUFFERSRC_FLAG_KEEP_REF) <
                    0)
                    return false;
                // Closing the palette input tells the graph that no further palette will come, so
                // it need not wait for one.
                if (av_buffersrc_add_frame(second.palette, nullptr) < 0) return false;
                const AVCodec *encoder = avcodec_find_encoder_by_name("gif");
                if (!encoder) {
                    why = QStringLiteral(
                        "this system's FFmpeg has no gif encoder (Debian's libavcodec59 has it)");
                    return false;
                }
                if (avformat_alloc_output_context2(&format, nullptr, "gif", path.constData()) < 0)
                    return false;
                codec = avcodec_alloc_context3(encoder);
                codec->width = f->width;
                codec->height = f->height;
                // paletteuse puts out palette indices, which this format carries along with the
                // colours.
                codec->pix_fmt = AV_PIX_FMT_PAL8;
                codec->time_base = AVRational{1, fps};
                if (avcodec_open2(codec, encoder, nullptr) < 0) return false;
                stream = avformat_new_stream(format, nullptr);
                stream->time_base = codec->time_base;
                avcodec_parameters_from_context(stream->codecpar, codec);
                if ((rc = avio_open(&format->pb, path.constData(), AVIO_FLAG_WRITE)) < 0) {
                    why = QStringLiteral("cannot write %1: %2").arg(gifName, avError(rc));
                    return false;
                }
                if ((rc = avformat_write_header(format, nullptr)) < 0) return false;
            }
            return av_buffersrc_add_frame_flags(second.in, f, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0 && pull();
        },
        &timeBase, &why);
    bool ok = written && secondBuilt;
    if (secondBuilt) {
        // Each stage may hold data back: the filter input is closed and pulled empty first, then
        // the encoder is flushed, and only then can the trailer be written.
        if (av_buffersrc_add_frame(second.in, nullptr) < 0) ok = false;
        if (ok) ok = pull();
        if (codec && codec->codec) {
            avcodec_send_frame(codec, nullptr);
            if (ok) ok = writePackets();
        }
        if (format && format->pb) {
            // Whatever was written is closed as a whole GIF, also after a failed write.
            if (av_write_trailer(format) < 0 && ok) ok = false;
            // Flushing before the close brings out an error in the last buffered bytes while it
            // can still be reported.
            avio_flush(format->pb);
            if (format->pb->error < 0 && ok) {
                rc = format->pb->error;
                ok = false;
            }
            avio_closep(&format->pb);
        }
    }
    // A specific reason set earlier wins over the last error code, which wins over the general
    // text.
    if (!ok && why.isEmpty()) why = rc < 0 ? avError(rc) : QStringLiteral("the GIF could not be written");
    avcodec_free_context(&codec);
    if (format) avformat_free_context(format);
    av_packet_free(&packet);
    if (!ok) return fail(why);
    return true;
}
