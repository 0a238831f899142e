#pragma once

#include "command/commandline.h"

#include <QByteArray>
#include <QString>

// The messages between a command and the running instance: length-prefixed frames (4 bytes, big
// endian). A request is one JSON frame. The answer is any number of empty frames, sent while the
// request waits to show that the instance is alive, then a JSON frame and a frame with the PNG
// for --raw (empty otherwise).
namespace CommandProtocol
{
constexpr int kVersion = 3;
constexpr int kMaxRequestBytes = 64 * 1024;
// A PNG of the largest desktop the grab allows stays well below this.
constexpr qint64 kMaxReplyBytes = qint64(1) << 30;
constexpr int kAliveIntervalMs = 3000;
// A command gives up on an instance that has been silent this long (stopped, hung).
constexpr int kSilenceLimitMs = 15000;

QByteArray frame(const QByteArray &payload);
inline QByteArray aliveFrame()
{
    return frame(QByteArray());
}
QByteArray encodeRequest(const CaptureRequest &request);
// False with a reason for anything that is not a well-formed request of this version.
bool decodeRequest(const QByteArray &payload, CaptureRequest *request, QString *error);
} // namespace CommandProtocol

// Exit statuses of a command.
enum CommandStatus { CommandDone = 0, CommandFailed = 1, CommandUsage = 2 };

struct CommandReply {
    int status = CommandDone;
    QString message; // one line, for standard error
    QString path;    // the file written, for standard output
    QByteArray raw;  // PNG for --raw

    QByteArray encode() const;
    // From the two frames' payloads.
    static bool decode(const QByteArray &header, const QByteArray &raw, CommandReply *reply);
};

// Collects frames from a byte stream.
class FrameReader
{
public:
    explicit FrameReader(qint64 maxFrameBytes) : maxBytes(maxFrameBytes) {}
    void append(const QByteArray &bytes) { buffer += bytes; }
    // Takes the next whole frame; false when none is complete yet or the stream is broken.
    bool next(QByteArray *payload);
    // A frame announced a size above the limit.
    bool broken() const { return tooLarge; }

private:
    QByteArray buffer;
    qint64 maxBytes;
    bool tooLarge = false;
};
