#include "command/commandprotocol.h"

#include <QtTest>

class CommandProtocolTest : public QObject
{
    Q_OBJECT
private slots:
    void requestRoundTrip();
    void badRequests_data();
    void badRequests();
    void replyRoundTripInPieces();
    void oversizedFrameBreaksTheStream();
};

void CommandProtocolTest::requestRoundTrip()
{
    CaptureRequest r;
    r.kind = CommandKind::Region;
    r.freeForm = true;
    r.delayMs = 1234;
    r.path = QString::fromUtf8("/tmp/截图 1.png");
    r.clipboard = true;
    r.pin = true;
    r.raw = true;
    r.screen = 2;
    r.region = QRect(-5, 7, 30, 40);
    r.file = "/x/y.jpg";
    CaptureRequest back;
    QString error;
    QVERIFY(CommandProtocol::decodeRequest(CommandProtocol::encodeRequest(r), &back, &error));
    QVERIFY(back == r);

    CaptureRequest record;
    record.kind = CommandKind::Record;
    record.region = QRect(1, 2, 3, 4);
    record.format = "webm";
    record.fps = 24;
    record.durationMs = 7000;
    record.path = "/tmp/v";
    QVERIFY(CommandProtocol::decodeRequest(CommandProtocol::encodeRequest(record), &back, &error));
    QVERIFY(back == record);
}

void CommandProtocolTest::badRequests_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("not json") << QByteArray("full please");
    QTest::newRow("array") << QByteArray("[1,2]");
    QTest::newRow("other version") << QByteArray(
        R"({"version":2,"command":"full","delay":0,"region":[0,0,0,0]})");
    QTest::newRow("unknown command") << QByteArray(
        R"({"version":1,"command":"rm","delay":0,"region":[0,0,0,0]})");
    QTest::newRow("start is no command")
        << QByteArray(R"({"version":1,"command":"","delay":0,"region":[0,0,0,0]})");
    QTest::newRow("negative delay") << QByteArray(
        R"({"version":1,"command":"full","delay":-3,"region":[0,0,0,0]})");
    QTest::newRow("short region") << QByteArray(R"({"version":1,"command":"full","delay":0,"region":[0,0]})");
    QTest::newRow("record without a format") << QByteArray(
        R"({"version":1,"command":"record","delay":0,"region":[0,0,0,0],"fps":30,"duration":0})");
    QTest::newRow("record at 0 fps") << QByteArray(
        R"({"version":1,"command":"record","delay":0,"region":[0,0,0,0],"format":"mp4","fps":0,"duration":0})");
    QTest::newRow("record for a negative time") << QByteArray(
        R"({"version":1,"command":"record","delay":0,"region":[0,0,0,0],"format":"mp4","fps":30,"duration":-1})");
}

void CommandProtocolTest::badRequests()
{
    QFETCH(QByteArray, payload);
    CaptureRequest r;
    QString error;
    QVERIFY(!CommandProtocol::decodeRequest(payload, &r, &error));
    QVERIFY(!error.isEmpty());
}

void CommandProtocolTest::replyRoundTripInPieces()
{
    CommandReply reply;
    reply.status = CommandFailed;
    reply.message = "the capture was cancelled";
    reply.path = "/a/b.png";
    reply.raw = QByteArray(100000, 'x');
    const QByteArray bytes = reply.encode();
    FrameReader reader(1 << 20);
    QList<QByteArray> frames;
    for (int i = 0; i < bytes.size(); i += 777) {
        reader.append(bytes.mid(i, 777));
        QByteArray f;
        while (reader.next(&f))
            frames << f;
    }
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
    reader.append(CommandProtocol::frame(QByteArray(CommandProtocol::kMaxRequestBytes + 1, 'a')));
    QByteArray f;
    QVERIFY(!reader.next(&f));
    QVERIFY(reader.broken());
}

QTEST_GUILESS_MAIN(CommandProtocolTest)
#include "tst_commandprotocol.moc"
