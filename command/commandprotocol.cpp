/*
 * Turns requests and replies into length-prefixed JSON frames and back, and refuses whatever does
 * not fit the protocol. A request goes through encodeRequest, which returns a bare payload that
 * still has to be passed to frame; the receiving side feeds the bytes to a FrameReader and hands
 * the payload it yields to decodeRequest. A reply differs: CommandReply::encode returns both of
 * its frames ready to write, and decode takes their two payloads. The member names are spelled out
 * on both the writing and the reading side, so the two must change together.
 */
#include "command/commandprotocol.h"
#include "command/strictjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QtEndian>

// The length counts the payload alone, not its own four bytes: a payload of 5 bytes becomes 00 00
// 00 05 and those 5 bytes, 9 in all. An empty payload gives just four zero bytes.
QByteArray CommandProtocol::frame(const QByteArray &payload)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    return out + payload;
}

// One append may bring part of a frame or several frames, so what is left over stays in the buffer
// for the next call. On false the payload is not touched.
bool FrameReader::next(QByteArray *payload)
{
    if (tooLarge || buffer.size() < 4) return false;
    const quint32 size = qFromBigEndian<quint32>(buffer.constData());
    // Judged from the four length bytes alone, so an oversized frame is refused without being
    // collected first. The comparison is in 64 bits because a length of 2^31 or more would turn
    // negative as an int. The flag is never cleared: the frame is not skipped, so no later frame
    // boundary can be found.
    if (qint64(size) > maxBytes) {
        tooLarge = true;
        return false;
    }
    if (buffer.size() < 4 + qint64(size)) return false;
    *payload = buffer.mid(4, int(size));
    buffer.remove(0, 4 + int(size));
    return true;
}

// Writes every member even when it holds its default, because decodeRequest refuses a request with
// one missing. A new member has to be added here and to the list there.
QByteArray CommandProtocol::encodeRequest(const CaptureRequest &r)
{
    QJsonObject o;
    o[QStringLiteral("version")] = kVersion;
    o[QStringLiteral("command")] = commandName(r.kind);
    o[QStringLiteral("freeform")] = r.freeForm;
    o[QStringLiteral("delay")] = r.delayMs;
    o[QStringLiteral("path")] = r.path;
    o[QStringLiteral("clipboard")] = r.clipboard;
    o[QStringLiteral("pin")] = r.pin;
    o[QStringLiteral("raw")] = r.raw;
    o[QStringLiteral("screen")] = r.screen;
    o[QStringLiteral("region")] = QJsonArray{r.region.x(), r.region.y(), r.region.width(), r.region.height()};
    o[QStringLiteral("file")] = r.file;
    o[QStringLiteral("folder")] = r.folder;
    o[QStringLiteral("format")] = r.format;
    o[QStringLiteral("fps")] = r.fps;
    o[QStringLiteral("duration")] = r.durationMs;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

namespace
{
// A whole number within [low, high]; JSON numbers are doubles, so 1.5 and 1e300 are refused here.
bool wholeNumber(const QJsonValue &value, int low, int high, int *out)
{
    if (!value.isDouble()) return false;
    const double d = value.toDouble();
    // The range test comes first so that the cast to qint64 only sees values that fit it; written
    // as a negation, it refuses NaN too. The cast then drops any fraction: 1.5 becomes 1, which
    // differs from 1.5, and is refused.
    if (!(d >= low && d <= high) || d != double(qint64(d))) return false;
    *out = int(d);
    return true;
}

bool text(const QJsonValue &value, QString *out)
{
    if (!value.isString()) return false;
    *out = value.toString();
    return !out->contains(QChar(0)); // the file system would cut the name at the first NUL
}
} // namespace

// Works in three steps: the set of members, the type and range of each value, then the
// combinations that make sense for the command. Values are gathered in a local request and copied
// out only at the end, so a refused payload leaves the caller's request as it was.
bool CommandProtocol::decodeRequest(const QByteArray &payload, CaptureRequest *r, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    QString parseError;
    const QJsonDocument doc = parseJsonStrictly(payload, &parseError);
    if (!doc.isObject()) return fail(QStringLiteral("malformed request"));
    const QJsonObject o = doc.object();
    // Comes before the member checks, so a peer with another set of members is told about the
    // version and not about an unknown member.
    if (o.value(QStringLiteral("version")) != QJsonValue(kVersion))
        return fail(QStringLiteral("the running instance speaks another version; restart it"));
    static const QStringList members = {"version", "command", "freeform", "delay", "path",   "clipboard",
                                        "pin",     "raw",     "screen",   "region", "file", "folder",
                                        "format",  "fps",     "duration"};
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!members.contains(it.key())) return fail(QStringLiteral("unknown member '%1'").arg(it.key()));
    for (const QString &m : members)
        if (!o.contains(m)) return fail(QStringLiteral("the member '%1' is missing").arg(m));

    const QString name = o.value(QStringLiteral("command")).toString();
    CaptureRequest req;
    bool known = false;
    // Start and Resident are left out, so their names are refused as unknown commands.
    for (CommandKind k :
         {CommandKind::Gui, CommandKind::Full, CommandKind::Screen, CommandKind::Region, CommandKind::Pin,
          CommandKind::Record})
        if (commandName(k) == name) {
            req.kind = k;
            known = true;
        }
    if (!known) return fail(QStringLiteral("unknown command '%1'").arg(name));
    const bool direct =
        req.kind == CommandKind::Full || req.kind == CommandKind::Screen || req.kind == CommandKind::Region;

    // toBool() gives false for a value of another type, so the type is reported separately; 1 or
    // "true" in place of true is refused.
    const auto flag = [&o](const char *member, bool *out) {
        const QJsonValue v = o.value(QLatin1String(member));
        *out = v.toBool();
        return v.isBool();
    };
    if (!flag("freeform", &req.freeForm) || !flag("clipboard", &req.clipboard) || !flag("pin", &req.pin) ||
        !flag("raw", &req.raw))
        return fail(QStringLiteral("freeform, clipboard, pin and raw must be true or false"));
    if (!wholeNumber(o.value(QStringLiteral("delay")), 0, kMaxDelayMs, &req.delayMs))
        return fail(QStringLiteral("bad delay: whole milliseconds from 0 to %1").arg(kMaxDelayMs));
    if (!wholeNumber(o.value(QStringLiteral("screen")), -1, kMaxScreenNumber, &req.screen))
        return fail(QStringLiteral("bad screen number"));
    const QJsonArray region = o.value(QStringLiteral("region")).toArray();
    int v[4];
    // The size is tested first, so the elements are read only when there are four. Width and
    // height may be 0 here because a request without a region carries [0,0,0,0]; the region
    // command itself is held to at least 1 further down.
    if (region.size() != 4 || !wholeNumber(region[0], -kMaxCoordinate, kMaxCoordinate, &v[0]) ||
        !wholeNumber(region[1], -kMaxCoordinate, kMaxCoordinate, &v[1]) ||
        !wholeNumber(region[2], 0, kMaxCoordinate, &v[2]) ||
        !wholeNumber(region[3], 0, kMaxCoordinate, &v[3]))
        return fail(QStringLiteral("bad region"));
    req.region = QRect(v[0], v[1], v[2], v[3]);
    if (!text(o.value(QStringLiteral("path")), &req.path) ||
        !text(o.value(QStringLiteral("file")), &req.file) ||
        !text(o.value(QStringLiteral("folder")), &req.folder))
        return fail(QStringLiteral("path, file and folder must be names without NUL characters"));
    if (!text(o.value(QStringLiteral("format")), &req.format) ||
        !wholeNumber(o.value(QStringLiteral("fps")), 0, kMaxRecordFps, &req.fps) ||
        !wholeNumber(o.value(QStringLiteral("duration")), 0, kMaxRecordSeconds * 1000, &req.durationMs))
        return fail(QStringLiteral("bad format, frame rate or duration"));

    // What the command line would never send for this command.
    if (req.kind == CommandKind::Region && (v[2] < 1 || v[3] < 1))
        return fail(QStringLiteral("bad region: the width and height must be at least 1"));
    if (req.freeForm && req.kind != CommandKind::Gui) return fail(QStringLiteral("freeform is for gui only"));
    if (req.raw && !direct) return fail(QStringLiteral("raw is for full, screen and region only"));
    // The default of -1 passes for every command; only an explicit index is restricted.
    if (req.screen >= 0 && req.kind != CommandKind::Screen && req.kind != CommandKind::Record)
        return fail(QStringLiteral("screen is for screen and record only"));
    if (req.kind == CommandKind::Record) {
        if (req.format != QLatin1String("mp4") && req.format != QLatin1String("webm") &&
            req.format != QLatin1String("gif"))
            return fail(QStringLiteral("bad video format"));
        // The range check above lets 0 through because the other commands send it, so record needs
        // its own lower bound. A duration of 0 stays valid and means until stopped.
        if (req.fps < 1) return fail(QStringLiteral("bad frame rate"));
        if (req.clipboard || req.pin || req.raw || req.delayMs != 0)
            return fail(QStringLiteral("record takes no clipboard, pin, raw or delay"));
    } else if (!req.format.isEmpty() || req.fps != 0 || req.durationMs != 0) {
        return fail(QStringLiteral("format, fps and duration are for record only"));
    }
    // The pin command shows an existing image file, whereas the pin flag is an output option of a
    // capture, so the two exclude each other.
    if (req.kind == CommandKind::Pin) {
        if (req.file.isEmpty()) return fail(QStringLiteral("pin needs an image file"));
        if (!req.path.isEmpty() || req.clipboard || req.pin || req.delayMs != 0)
            return fail(QStringLiteral("pin takes no output options"));
    } else if (!req.file.isEmpty()) {
        return fail(QStringLiteral("file is for pin only"));
    }
    // Gui and record may arrive without an output; the direct captures must name at least one.
    if (direct && req.path.isEmpty() && !req.clipboard && !req.pin && !req.raw)
        return fail(QStringLiteral("the request names no output"));
    *r = req;
    return true;
}

// Both frames are written even when raw is empty, so the reader can count on a second one. The
// JSON frame is never empty, which sets it apart from the alive frames before it.
QByteArray CommandReply::encode() const
{
    QJsonObject o;
    o[QStringLiteral("status")] = status;
    o[QStringLiteral("message")] = message;
    o[QStringLiteral("path")] = path;
    return CommandProtocol::frame(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
           CommandProtocol::frame(raw);
}

bool CommandReply::decode(const QByteArray &header, const QByteArray &rawBytes, CommandReply *reply)
{
    const QJsonDocument doc = parseJsonStrictly(header, nullptr);
    if (!doc.isObject()) return false;
    const QJsonObject o = doc.object();
    // A missing or non-integer status becomes -1 and falls to the range check. Missing texts
    // merely become empty strings.
    const int status = o.value(QStringLiteral("status")).toInt(-1);
    if (status < CommandDone || status > CommandUsage) return false;
    reply->status = status;
    reply->message = o.value(QStringLiteral("message")).toString();
    reply->path = o.value(QStringLiteral("path")).toString();
    reply->raw = rawBytes;
    return true;
}
