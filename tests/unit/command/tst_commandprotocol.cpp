/*
 * Checks the messages by which a capture request and its reply travel as bytes. Requests are
 * encoded to JSON and decoded back, and tables of single payloads show what the decoder accepts
 * and refuses. Beneath that, the strict JSON parser must reject repeated names, and FrameReader
 * must cut a byte stream into frames however the bytes arrive. Most bad payloads are one valid
 * request with a single member changed, so a refusal can be put down to that member.
 */
#include "command/commandprotocol.h"
#include "command/strictjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QtTest>

class CommandProtocolTest : public QObject
{
    Q_OBJECT
private slots:
    void requestRoundTrip();
    void goodRequestsDecode_data();
    void goodRequestsDecode();
    void strictJson_data();
    void strictJson();
    void aliveFramesAreEmpty();
    void badRequests_data();
    void badRequests();
    void replyRoundTripInPieces();
    void oversizedFrameBreaksTheStream();
};

// A well-formed full request with one member replaced (or, with an empty value, removed).
static QByteArray fullRequestWith(const char *member, const QByteArray &value)
{
    // A complete request that decodes as it stands: the clipboard is its one output, and members
    // that do not apply to "full" hold their neutral values, such as screen -1 and an empty
    // format.
    QByteArray base =
        R"({"version":3,"command":"full","freeform":false,"delay":0,"path":"","clipboard":true,)"
        R"("pin":false,"raw":false,"screen":-1,"region":[0,0,0,0],"file":"","folder":"/tmp","format":"",)"
        R"("fps":0,"duration":0})";
    QJsonObject o = QJsonDocument::fromJson(base).object();
    if (value.isEmpty())
        o.remove(QLatin1String(member));
    else
        o[QLatin1String(member)] = QJsonDocument::fromJson("[" + value + "]").array().at(0);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

static QByteArray recordRequestWith(const char *member, const QByteArray &value)
{
    // The clipboard is switched off first, since a recording that asks for it is refused and every
    // row would then fail for that reason. The chosen member is set last so that it can override
    // the format and rate given here.
    QJsonObject o = QJsonDocument::fromJson(fullRequestWith("clipboard", "false")).object();
    o[QStringLiteral("command")] = QStringLiteral("record");
    o[QStringLiteral("format")] = QStringLiteral("mp4");
    o[QStringLiteral("fps")] = 30;
    o[QLatin1String(member)] = QJsonDocument::fromJson("[" + value + "]").array().at(0);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void CommandProtocolTest::requestRoundTrip()
{
    CaptureRequest r;
    r.kind = CommandKind::Region;
    r.delayMs = 1234;
    // A path with non-ASCII characters and a space must come back unchanged.
    r.path = QString::fromUtf8("/tmp/截图 1.png");
    r.clipboard = true;
    r.pin = true;
    r.raw = true;
    r.region = QRect(-5, 7, 30, 40);
    r.folder = "/home/u";
    // The same object receives all five decoded requests, so decoding must overwrite every member.
    // Clipboard and raw are true after the first request and would make the gui comparison fail if
    // they were left over.
    CaptureRequest back;
    QString error;
    QVERIFY2(CommandProtocol::decodeRequest(CommandProtocol::encodeRequest(r), &back, &error),
             qPrintable(error));
    QVERIFY(back == r);

    CaptureRequest gui;
    gui.kind = CommandKind::Gui;
    gui.freeForm = true;
    gui.path = "/tmp";
    QVERIFY2(CommandProtocol::decodeRequest(CommandProtocol::encodeRequest(gui), &back, &error),
             qPrintable(error));
    QVERIFY(back == gui);

    CaptureRequest screen;
    screen.kind = CommandKind::Screen;
    screen.screen = 2;
    screen.pin = true;
    QVERIFY2(CommandProtocol::decodeRequest(CommandProtocol::encodeRequest(screen), &back, &error),
             qPrintable(error));
    QVERIFY(back == screen);

    CaptureRequest pin;
    pin.kind = CommandKind::Pin;
    pin.file = "/x/y.jpg";
    QVERIFY2(CommandProtocol::decodeRequest(CommandProtocol::encodeRequest(pin), &back, &error),
             qPrintable(error));
    QVERIFY(back == pin);

    CaptureRequest record;
    record.kind = CommandKind::Record;
    record.region = QRect(1, 2, 3, 4);
    record.format = "webm";
    record.fps = 24;
    // The message carries milliseconds, unlike the command line, where a duration is typed in
    // seconds.
    record.durationMs = 7000;
    record.path = "/tmp/v";
    QVERIFY2(CommandProtocol::decodeRequest(CommandProtocol::encodeRequest(record), &back, &error),
             qPrintable(error));
    QVERIFY(back == record);
}

void CommandProtocolTest::goodRequestsDecode_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("full to the clipboard") << fullRequestWith("clipboard", "true");
    QTest::newRow("delay as 5.0") << fullRequestWith("delay", "5.0");
    // The upper limit itself is allowed; 3600001 is among the bad requests.
    QTest::newRow("the longest delay") << fullRequestWith("delay", "3600000");
    // An empty region is acceptable for a command that does not use it, and a far negative corner
    // is still within the limit that -20000000 exceeds below.
    QTest::newRow("region at a negative corner") << fullRequestWith("region", "[-1280,-16777216,0,0]");
    QTest::newRow("record a screen for a minute") << recordRequestWith("duration", "60000");
}

void CommandProtocolTest::goodRequestsDecode()
{
    QFETCH(QByteArray, payload);
    CaptureRequest r;
    QString error;
    // Only acceptance is tested here; that the members keep their values is the business of the
    // round trip.
    QVERIFY2(CommandProtocol::decodeRequest(payload, &r, &error), qPrintable(error));
}

void CommandProtocolTest::strictJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QByteArray(R"({"a":[1],"b":{"a":2}})") << true;
    // Names must be unique within one object only, so separate or nested objects may reuse them.
    QTest::newRow("same name in two objects") << QByteArray(R"([{"a":1},{"a":1}])") << true;
    QTest::newRow("name as a value") << QByteArray(R"({"a":"a","b":"a"})") << true;
    QTest::newRow("repeated") << QByteArray(R"({"a":[1],"a":[1]})") << false;
    QTest::newRow("repeated deeper") << QByteArray(R"([{"x":{"a":{},"b":1,"a":{}}}])") << false;
    QTest::newRow("repeated through an escape") << QByteArray(R"({"a":1,"\u0061":2})") << false;
    // The escaped quote does not end the name; a scan that stopped there would misread where the
    // name ends.
    QTest::newRow("quote in a name") << QByteArray(R"({"a\"b":1,"a":2})") << true;
    // The outer object's names must still be remembered after the inner object has closed.
    QTest::newRow("repeated after a nested object") << QByteArray(R"({"a":{"b":1},"a":2})") << false;
    QTest::newRow("broken") << QByteArray(R"({"a":)") << false;
    QTest::newRow("unterminated name") << QByteArray(R"({"a)") << false;
}

void CommandProtocolTest::strictJson()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, accepted);
    QString error;
    const QJsonDocument doc = parseJsonStrictly(json, &error);
    // A null document and a non-empty error have to go together: a row passes only if both agree
    // with the accepted column.
    QCOMPARE(!doc.isNull(), accepted);
    QCOMPARE(error.isEmpty(), accepted);
}

void CommandProtocolTest::aliveFramesAreEmpty()
{
    // Three frames arrive in a single append and must come out one at a time, in order.
    FrameReader reader(100);
    reader.append(CommandProtocol::aliveFrame() + CommandProtocol::aliveFrame() +
                  CommandProtocol::frame("x"));
    QByteArray f;
    // An empty frame still counts as a frame: next() returns true and leaves the array empty.
    // Callers must therefore go by the return value, not by whether any bytes came out.
    QVERIFY(reader.next(&f));
    QVERIFY(f.isEmpty());
    QVERIFY(reader.next(&f));
    QVERIFY(f.isEmpty());
    QVERIFY(reader.next(&f));
    QCOMPARE(f, QByteArray("x"));
}

void CommandProtocolTest::badRequests_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("not json") << QByteArray("full please");
    QTest::newRow("array") << QByteArray("[1,2]");
    QTest::newRow("other version") << fullRequestWith("version", "2");
    // Types are strict: a number written as text is refused even when its digits are right.
    QTest::newRow("version as text") << fullRequestWith("version", "\"3\"");
    QTest::newRow("unknown command") << fullRequestWith("command", "\"rm\"");
    QTest::newRow("start is no command") << fullRequestWith("command", "\"\"");
    QTest::newRow("negative delay") << fullRequestWith("delay", "-3");
    QTest::newRow("fractional delay") << fullRequestWith("delay", "1.5");
    QTest::newRow("delay past the maximum") << fullRequestWith("delay", "3600001");
    // Far outside the range of int, so it has to be refused before any conversion to one.
    QTest::newRow("delay beyond int") << fullRequestWith("delay", "1e300");
    QTest::newRow("delay as text") << fullRequestWith("delay", "\"5\"");
    QTest::newRow("short region") << fullRequestWith("region", "[0,0]");
    QTest::newRow("region as text") << fullRequestWith("region", "\"0,0,1,1\"");
    // Written out in full because two members differ from the base, command and region, and the
    // helper changes only one. Here x plus width is 4294967294, which no int can hold.
    QTest::newRow("region past int") << QByteArray(
        R"({"version":3,"command":"region","freeform":false,"delay":0,"path":"","clipboard":true,"pin":false,)"
        R"("raw":false,"screen":-1,"region":[2147483647,0,2147483647,1],"file":"","folder":"/tmp",)"
        R"("format":"","fps":0,"duration":0})");
    QTest::newRow("region corner beyond any desktop") << fullRequestWith("region", "[-20000000,0,1,1]");
    QTest::newRow("negative region size") << fullRequestWith("region", "[0,0,-1,5]");
    QTest::newRow("empty region for region") << QByteArray(
        R"({"version":3,"command":"region","freeform":false,"delay":0,"path":"","clipboard":true,"pin":false,)"
        R"("raw":false,"screen":-1,"region":[0,0,0,5],"file":"","folder":"/tmp",)"
        R"("format":"","fps":0,"duration":0})");
    QTest::newRow("screen number as text") << fullRequestWith("screen", "\"0\"");
    // A screen number belongs to another command; a full capture has to carry -1.
    QTest::newRow("screen for full") << fullRequestWith("screen", "1");
    QTest::newRow("screen below -1") << fullRequestWith("screen", "-2");
    QTest::newRow("flag as number") << fullRequestWith("clipboard", "1");
    // The empty value removes the member, so this row shows that members may not be left out.
    QTest::newRow("flag missing") << fullRequestWith("pin", "");
    QTest::newRow("path with NUL") << fullRequestWith("path", "\"/tmp/a.png\\u0000.txt\"");
    QTest::newRow("path as number") << fullRequestWith("path", "5");
    QTest::newRow("folder with NUL") << fullRequestWith("folder", "\"/tmp\\u0000x\"");
    QTest::newRow("unknown member")
        << QByteArray(fullRequestWith("raw", "false")).replace("\"raw\"", "\"rew\"");
    // The text is edited after encoding because a QJsonObject holds each name once. Renaming "pin"
    // to "raw" gives two members called raw.
    QTest::newRow("member twice")
        << QByteArray(fullRequestWith("raw", "false")).replace("\"pin\"", "\"raw\"");
    QTest::newRow("freeform for full") << fullRequestWith("freeform", "true");
    QTest::newRow("file for full") << fullRequestWith("file", "\"/tmp/a.png\"");
    // With the clipboard off, the base request has no path, pin or raw either, so nothing would
    // receive the picture. The command line fills in the clipboard in this case, but the decoder
    // does not.
    QTest::newRow("no output") << fullRequestWith("clipboard", "false");
    QTest::newRow("pin without file") << QByteArray(
        R"({"version":3,"command":"pin","freeform":false,"delay":0,"path":"","clipboard":false,"pin":false,)"
        R"("raw":false,"screen":-1,"region":[0,0,0,0],"file":"","folder":"/tmp",)"
        R"("format":"","fps":0,"duration":0})");
    // The clipboard is off as well, leaving raw as the member that does not fit this command.
    QTest::newRow("raw for gui") << QByteArray(
        R"({"version":3,"command":"gui","freeform":false,"delay":0,"path":"","clipboard":false,"pin":false,)"
        R"("raw":true,"screen":-1,"region":[0,0,0,0],"file":"","folder":"/tmp",)"
        R"("format":"","fps":0,"duration":0})");
    QTest::newRow("record without a format") << recordRequestWith("format", "\"\"");
    QTest::newRow("record in another format") << recordRequestWith("format", "\"avi\"");
    QTest::newRow("record at 0 fps") << recordRequestWith("fps", "0");
    // The same limit as on the command line: 60 passes and 61 does not.
    QTest::newRow("record past the fastest rate") << recordRequestWith("fps", "61");
    QTest::newRow("record for a negative time") << recordRequestWith("duration", "-1");
    QTest::newRow("record with a delay") << recordRequestWith("delay", "1000");
    QTest::newRow("record to the clipboard") << recordRequestWith("clipboard", "true");
    QTest::newRow("format for full") << fullRequestWith("format", "\"mp4\"");
    QTest::newRow("fps for full") << fullRequestWith("fps", "30");
}

void CommandProtocolTest::badRequests()
{
    QFETCH(QByteArray, payload);
    CaptureRequest r;
    QString error;
    // Refusal must come with a reason, though its wording is left open.
    QVERIFY(!CommandProtocol::decodeRequest(payload, &r, &error));
    QVERIFY(!error.isEmpty());
}

void CommandProtocolTest::replyRoundTripInPieces()
{
    CommandReply reply;
    reply.status = CommandFailed;
    reply.message = "the capture was cancelled";
    reply.path = "/a/b.png";
    // Large enough that the reply needs at least 129 pieces of 777 bytes, so frames are split
    // across many appends.
    reply.raw = QByteArray(100000, 'x');
    const QByteArray bytes = reply.encode();
    FrameReader reader(1 << 20);
    QList<QByteArray> frames;
    for (int i = 0; i < bytes.size(); i += 777) {
        reader.append(bytes.mid(i, 777));
        QByteArray f;
        // A piece may complete no frame or more than one, so the reader is drained after each
        // append.
        while (reader.next(&f))
            frames << f;
    }
    // One reply is sent as two frames, and decode() takes both. The count is checked before they
    // are indexed.
    QCOMPARE(frames.size(), 2);
    CommandReply back;
    QVERIFY(CommandReply::decode(frames[0], frames[1], &back));
    QCOMPARE(back.status, reply.status);
    QCOMPARE(back.message, reply.message);
    QCOMPARE(back.path, reply.path);
    QCOMPARE(back.raw, reply.raw);
}

void CommandProtocolTest::oversizedFrameBreaksTheStream()
{
    FrameReader reader(CommandProtocol::kMaxRequestBytes);
    // One byte over the limit given to the reader; frame() itself still builds it.
    reader.append(CommandProtocol::frame(QByteArray(CommandProtocol::kMaxRequestBytes + 1, 'a')));
    QByteArray f;
    QVERIFY(!reader.next(&f));
    // next() also returns false while a frame is merely incomplete, so broken() is what tells a
    // stream that has failed from one that needs more bytes.
    QVERIFY(reader.broken());
}

QTEST_GUILESS_MAIN(CommandProtocolTest)
#include "tst_commandprotocol.moc"
