#include "command/commandprotocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

QByteArray CommandProtocol::frame(const QByteArray &payload)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    return out + payload;
}

bool FrameReader::next(QByteArray *payload)
{
    if (tooLarge || buffer.size() < 4) return false;
    const quint32 size = qFromBigEndian<quint32>(buffer.constData());
    if (qint64(size) > maxBytes) {
        tooLarge = true;
        return false;
    }
    if (buffer.size() < 4 + qint64(size)) return false;
    *payload = buffer.mid(4, int(size));
    buffer.remove(0, 4 + int(size));
    return true;
}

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
    o[QStringLiteral("format")] = r.format;
    o[QStringLiteral("fps")] = r.fps;
    o[QStringLiteral("duration")] = r.durationMs;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool CommandProtocol::decodeRequest(const QByteArray &payload, CaptureRequest *r, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &parseError);
    if (!doc.isObject()) return fail(QStringLiteral("malformed request"));
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("version")).toInt(-1) != kVersion)
        return fail(QStringLiteral("the running instance speaks another version; restart it"));
    const QString name = o.value(QStringLiteral("command")).toString();
    CaptureRequest req;
    bool known = false;
    for (CommandKind k :
         {CommandKind::Gui, CommandKind::Full, CommandKind::Screen, CommandKind::Region, CommandKind::Pin,
          CommandKind::Record})
        if (commandName(k) == name) {
            req.kind = k;
            known = true;
        }
    if (!known) return fail(QStringLiteral("unknown command '%1'").arg(name));
    req.freeForm = o.value(QStringLiteral("freeform")).toBool();
    req.delayMs = o.value(QStringLiteral("delay")).toInt(-1);
    if (req.delayMs < 0 || req.delayMs > kMaxDelayMs) return fail(QStringLiteral("bad delay"));
    req.path = o.value(QStringLiteral("path")).toString();
    req.clipboard = o.value(QStringLiteral("clipboard")).toBool();
    req.pin = o.value(QStringLiteral("pin")).toBool();
    req.raw = o.value(QStringLiteral("raw")).toBool();
    req.screen = o.value(QStringLiteral("screen")).toInt(-1);
    const QJsonArray region = o.value(QStringLiteral("region")).toArray();
    if (region.size() != 4) return fail(QStringLiteral("bad region"));
    req.region = QRect(region[0].toInt(), region[1].toInt(), region[2].toInt(), region[3].toInt());
    req.file = o.value(QStringLiteral("file")).toString();
    req.format = o.value(QStringLiteral("format")).toString();
    req.fps = o.value(QStringLiteral("fps")).toInt(0);
    req.durationMs = o.value(QStringLiteral("duration")).toInt(-1);
    if (req.kind == CommandKind::Record) {
        if (req.format != QLatin1String("mp4") && req.format != QLatin1String("webm") &&
            req.format != QLatin1String("gif"))
            return fail(QStringLiteral("bad video format"));
        if (req.fps < 1 || req.fps > kMaxRecordFps) return fail(QStringLiteral("bad frame rate"));
        if (req.durationMs < 0 || req.durationMs > kMaxRecordSeconds * 1000)
            return fail(QStringLiteral("bad duration"));
    }
    *r = req;
    return true;
}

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
    const QJsonDocument doc = QJsonDocument::fromJson(header);
    if (!doc.isObject()) return false;
    const QJsonObject o = doc.object();
    const int status = o.value(QStringLiteral("status")).toInt(-1);
    if (status < CommandDone || status > CommandUsage) return false;
    reply->status = status;
    reply->message = o.value(QStringLiteral("message")).toString();
    reply->path = o.value(QStringLiteral("path")).toString();
    reply->raw = rawBytes;
    return true;
}
