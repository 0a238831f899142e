/*
 * Runs a command server inside the test process and talks to it over a local socket, checking both
 * what the client reads back and what the handler was given. ServerRig holds the listening side
 * and Client the asking side; both are made on the test's thread, so the QTRY macros and signal
 * waits must keep the event loop turning for either to get on. A request goes framed from
 * Client::send to the rig's handler, which keeps the replier, and the answer returns as frames
 * that Client::reply decodes. The rig has to be started before a client connects.
 */
#include "command/commandprotocol.h"
#include "command/commandserver.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// The instance's side of the command socket, with a handler that keeps what it was given.
struct ServerRig {
    // Declared ahead of the server, so it is destroyed after it: the folder that holds the socket
    // outlives the listener.
    QTemporaryDir folder;
    QList<CaptureRequest> requests;
    QList<CommandReplierPtr> repliers;
    // When false, the handler only stores the replier, and the test answers later through
    // repliers, or not at all.
    bool answerAtOnce = true;
    CommandServer server{[this](const CaptureRequest &r, const CommandReplierPtr &replier) {
        requests << r;
        repliers << replier;
        if (answerAtOnce) replier->send(CommandReply());
    }};
    QString path() const { return folder.filePath(QStringLiteral("snipora.sock")); }
    // Also false when the temporary folder could not be made; listen() is then not tried.
    bool start()
    {
        QString error;
        return folder.isValid() && server.listen(path(), &error);
    }
};

// The baseline that should be accepted: the path stays at its default and the folder is absolute.
// Tests about files overwrite both.
static CaptureRequest fullRequest()
{
    CaptureRequest r;
    r.kind = CommandKind::Full;
    r.clipboard = true;
    r.folder = QStringLiteral("/");
    return r;
}

// A command: sends the request and collects the frames of the answer.
struct Client {
    QLocalSocket socket;
    FrameReader reader{1 << 20};
    QList<QByteArray> frames;
    Client()
    {
        // One read may bring several frames or only part of one, so each whole frame is taken out
        // in the loop and the reader is kept between reads for the rest.
        QObject::connect(&socket, &QLocalSocket::readyRead, [this] {
            reader.append(socket.readAll());
            QByteArray f;
            while (reader.next(&f))
                frames << f;
        });
    }
    bool connectTo(const QString &path)
    {
        socket.connectToServer(path);
        // This works without the server's event loop running, because a Unix socket connects as
        // soon as it is queued at the listener, before it is accepted.
        return socket.waitForConnected(2000);
    }
    void send(const CaptureRequest &r)
    {
        // The write is buffered; the bytes go out once the event loop runs, which the QTRY checks
        // of the callers see to.
        socket.write(CommandProtocol::frame(CommandProtocol::encodeRequest(r)));
    }
    // The reply, once its two frames are in, after any alive frames.
    bool reply(CommandReply *out) const
    {
        // Alive frames are empty, so the first frame with content starts the reply. With frames
        // "", "", A, B the index stops at 2 and A and B are decoded; with only A in, 3 < 3 fails
        // and the caller's QTRY asks again.
        int i = 0;
        while (i < frames.size() && frames[i].isEmpty())
            ++i;
        return i + 1 < frames.size() && CommandReply::decode(frames[i], frames[i + 1], out);
    }
};

class CommandServerTest : public QObject
{
    Q_OBJECT
private slots:
    void answersARequest();
    void instanceChecksFiles_data();
    void instanceChecksFiles();
    void silentConnectionIsClosed();
    void floodOfSilentConnectionsLeavesRoom();
    void listensAgainAfterAFailedAccept();
    void waitingCommandHearsThatTheInstanceIsAlive();
    void commandThatGoesAwayIsTold();
};

void CommandServerTest::answersARequest()
{
    ServerRig rig;
    QVERIFY(rig.start());
    Client c;
    QVERIFY(c.connectTo(rig.path()));
    c.send(fullRequest());
    CommandReply reply;
    QTRY_VERIFY(c.reply(&reply));
    QCOMPARE(reply.status, int(CommandDone));
    QCOMPARE(rig.requests.size(), 1);
}

void CommandServerTest::instanceChecksFiles_data()
{
    // The refusal is a piece of text expected somewhere in the message, not the whole message. The
    // resolved path is compared only in rows that are accepted.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<QString>("resolved");
    const QString tmp = QDir::tempPath();
    QTest::newRow("relative name against the command's folder")
        << "shot.png" << tmp << QString() << QDir(tmp).filePath("shot.png");
    QTest::newRow("relative name without a folder")
        << "shot.png" << QString() << "relative name" << QString();
    QTest::newRow("relative name against a relative folder") << "shot.png"
                                                             << "x"
                                                             << "relative name" << QString();
    // The path is already absolute, so the ending is the only thing left to object to.
    QTest::newRow("bmp is refused as by the command")
        << tmp + "/shot.bmp" << tmp << ".png, .jpg or .jpeg" << QString();
    QTest::newRow("missing folder") << tmp + "/no-such-folder/a.png" << tmp << "does not exist" << QString();
}

void CommandServerTest::instanceChecksFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, refusal);
    QFETCH(QString, resolved);
    ServerRig rig;
    QVERIFY(rig.start());
    Client c;
    QVERIFY(c.connectTo(rig.path()));
    CaptureRequest r = fullRequest();
    r.path = path;
    r.folder = folder;
    c.send(r);
    CommandReply reply;
    QTRY_VERIFY(c.reply(&reply));
    if (refusal.isEmpty()) {
        QCOMPARE(reply.status, int(CommandDone));
        QCOMPARE(rig.requests.size(), 1);
        QCOMPARE(rig.requests.first().path, resolved);
    } else {
        // A refusal must come from the server itself: the client gets the usage status and the
        // handler is never called.
        QCOMPARE(reply.status, int(CommandUsage));
        QVERIFY2(reply.message.contains(refusal), qPrintable(reply.message));
        QCOMPARE(rig.requests.size(), 0);
    }
}

void CommandServerTest::silentConnectionIsClosed()
{
    ServerRig rig;
    QVERIFY(rig.start());
    Client c;
    QVERIFY(c.connectTo(rig.path()));
    QSignalSpy closed(&c.socket, &QLocalSocket::disconnected);
    // The client sends nothing, so only the server's own timeout can end the connection. The extra
    // five seconds allow for a slow machine, and wait() returns false if no signal came.
    QVERIFY(closed.wait(CommandServer::kRequestTimeoutMs + 5000));
}

void CommandServerTest::floodOfSilentConnectionsLeavesRoom()
{
    ServerRig rig;
    QVERIFY(rig.start());
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    // Three times the limit, so the server has to turn away or drop silent connections to stay
    // within it.
    for (int i = 0; i < CommandServer::kMaxConnections * 3; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(rig.path());
        QVERIFY(silent.back()->waitForConnected(2000));
        // Lets the server accept while the flood goes on; otherwise the connections would pile up
        // in the listen queue.
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    Client c;
    QVERIFY(c.connectTo(rig.path()));
    c.send(fullRequest());
    CommandReply reply;
    QTRY_VERIFY_WITH_TIMEOUT(c.reply(&reply), 5000);
    QCOMPARE(reply.status, int(CommandDone));
    int stillOpen = 0;
    for (const auto &s : silent) {
        // The state changes only when the socket notices that the other end has closed, so a zero
        // wait makes it look. It is asked only while connected, as Qt warns about waiting on an
        // unconnected socket.
        if (s->state() == QLocalSocket::ConnectedState) s->waitForDisconnected(0);
        if (s->state() == QLocalSocket::ConnectedState) ++stillOpen;
    }
    QVERIFY2(stillOpen <= CommandServer::kMaxConnections, qPrintable(QString::number(stillOpen)));
}

void CommandServerTest::listensAgainAfterAFailedAccept()
{
    ServerRig rig;
    QVERIFY(rig.start());
    rlimit saved;
    QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
    // Use up every descriptor with connections the server has not accepted yet, so its accept
    // fails: Qt then closes the listener and removes the socket.
    const int probe = dup(0);
    QVERIFY(probe >= 0);
    rlimit low = saved;
    // dup() returns the lowest free number, so this leaves about eight descriptors. If probe is 20
    // the limit is 28, and the highest number that can still be opened is 27.
    low.rlim_cur = rlim_t(probe + 8);
    ::close(probe);
    QVERIFY(setrlimit(RLIMIT_NOFILE, &low) == 0);
    std::vector<int> fds;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(rig.path()).constData(), sizeof(address.sun_path));
    // Ends when no descriptor is left or the connection is refused. Each descriptor is stored
    // before connecting, so the last one is closed below in both cases.
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) break;
        fds.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) break;
    }
    // The server gets its turn while the descriptors are still used up; closing them first would
    // let the accept succeed.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    for (int fd : fds)
        ::close(fd);
    QVERIFY(setrlimit(RLIMIT_NOFILE, &saved) == 0);

    // Whether or not this run made the accept fail, a command gets through in the end.
    Client c;
    // After a failed accept the socket file is gone until the server listens again, so connecting
    // waits for the file to be there.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(rig.path()), 5000);
    QVERIFY(c.connectTo(rig.path()));
    c.send(fullRequest());
    CommandReply reply;
    QTRY_VERIFY_WITH_TIMEOUT(c.reply(&reply), 5000);
    QCOMPARE(reply.status, int(CommandDone));
}

void CommandServerTest::waitingCommandHearsThatTheInstanceIsAlive()
{
    ServerRig rig;
    rig.answerAtOnce = false;
    QVERIFY(rig.start());
    Client c;
    QVERIFY(c.connectTo(rig.path()));
    c.send(fullRequest());
    QTRY_COMPARE(rig.requests.size(), 1);
    // No answer has been sent, so whatever arrives now can only be an alive frame, which is empty.
    QTRY_VERIFY(c.frames.size() >= 1);
    QVERIFY(c.frames.first().isEmpty());
    // A second one shows that the signal repeats; three intervals leave room for a late timer.
    QTRY_VERIFY_WITH_TIMEOUT(c.frames.size() >= 2, CommandProtocol::kAliveIntervalMs * 3);
    QVERIFY(c.frames.at(1).isEmpty());
    // The reply now follows at least two empty frames, so this also covers their being skipped in
    // Client::reply.
    rig.repliers.first()->send(CommandReply());
    CommandReply reply;
    QTRY_VERIFY(c.reply(&reply));
    QCOMPARE(reply.status, int(CommandDone));
}

void CommandServerTest::commandThatGoesAwayIsTold()
{
    ServerRig rig;
    rig.answerAtOnce = false;
    QVERIFY(rig.start());
    Client c;
    QVERIFY(c.connectTo(rig.path()));
    c.send(fullRequest());
    QTRY_COMPARE(rig.repliers.size(), 1);
    int told = 0;
    rig.repliers.first()->onGone([&told] { ++told; });
    QVERIFY(!rig.repliers.first()->gone());
    // Drops the connection at once, as a killed command would, with no closing exchange.
    c.socket.abort();
    QTRY_VERIFY(rig.repliers.first()->gone());
    // Checked as soon as gone() turns true, so the callback must have run by then, and once only.
    QCOMPARE(told, 1);
    rig.repliers.first()->send(CommandReply()); // dropped
    QCOMPARE(told, 1);
}

// Sockets and timers need only an event loop, so the test runs without a display.
QTEST_GUILESS_MAIN(CommandServerTest)
#include "tst_commandserver.moc"
