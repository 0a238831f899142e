/*
 * Checks how the owner of a listener on a loopback port is found. One overload of listenerOwner()
 * gets the texts of the IPv4 and IPv6 socket tables, the port and the user id, so made-up tables
 * can cover other users without needing their processes. The other gets just the port and is tried
 * on a real socket, first open and then closed.
 */
#include "platform/loopbackport.h"

#include <QTcpServer>
#include <QtTest>

#include <unistd.h>

// Lets the enum travel through QVariant, which addColumn() and QFETCH rely on.
Q_DECLARE_METATYPE(LoopbackPort::Owner)

static const QByteArray head4 =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n";
static const QByteArray head6 =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// One socket table line: address:port (hex, as the kernel writes it), state, uid.
static QByteArray line(const QByteArray &local, const char *state, int uid)
{
    return "   0: " + local + " 00000000:0000 " + state + " 00000000:00000000 00:00000000 00000000  " +
           QByteArray::number(uid) + "        0 12345 1 0000000000000000 100 0 0 10 0\n";
}

class LoopbackPortTest : public QObject
{
    Q_OBJECT
private slots:
    void fromTables_data();
    void fromTables();
    void realListenerIsOurs();
};

void LoopbackPortTest::fromTables_data()
{
    QTest::addColumn<QByteArray>("tcp");
    QTest::addColumn<QByteArray>("tcp6");
    QTest::addColumn<LoopbackPort::Owner>("owner");
    using O = LoopbackPort::Owner;
    // 8199 is 2007 in hex; 127.0.0.1 is 0100007F.
    QTest::newRow("nobody") << head4 << head6 << O::Nobody;
    // State 0A is a listening socket, and 1000 is the id that fromTables() passes as the current
    // user.
    QTest::newRow("ours on 127.0.0.1")
        << head4 + line("0100007F:2007", "0A", 1000) << head6 << O::CurrentUser;
    QTest::newRow("another user's on 127.0.0.1")
        << head4 + line("0100007F:2007", "0A", 1001) << head6 << O::OtherUser;
    QTest::newRow("another user's on every address")
        << head4 + line("00000000:2007", "0A", 0) << head6 << O::OtherUser;
    // A listener on the IPv6 wildcard address can take IPv4 connections too, so the second table
    // matters even when the first is empty.
    QTest::newRow("another user's dual-stack")
        << head4 << head6 + line("00000000000000000000000000000000:2007", "0A", 1001) << O::OtherUser;
    QTest::newRow("another address does not count")
        << head4 + line("0200007F:2007", "0A", 1001) << head6 << O::Nobody;
    QTest::newRow("a connection is no listener")
        << head4 + line("0100007F:2007", "01", 1001) << head6 << O::Nobody;
    QTest::newRow("another port") << head4 + line("0100007F:2008", "0A", 1001) << head6 << O::Nobody;
    // One foreign listener is enough: it outweighs the user's own on the same port.
    QTest::newRow("ours and another's")
        << head4 + line("0100007F:2007", "0A", 1000) + line("00000000:2007", "0A", 7) << head6
        << O::OtherUser;
    // Tables without even a header were not readable, which differs from tables that list no
    // listener.
    QTest::newRow("no tables") << QByteArray() << QByteArray() << O::Unknown;
}

void LoopbackPortTest::fromTables()
{
    QFETCH(QByteArray, tcp);
    QFETCH(QByteArray, tcp6);
    QFETCH(LoopbackPort::Owner, owner);
    QCOMPARE(LoopbackPort::listenerOwner(tcp, tcp6, 8199, 1000), owner);
}

void LoopbackPortTest::realListenerIsOurs()
{
    QTcpServer server;
    // Port 0 lets the system pick a free one, so the test cannot collide with a running service.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QCOMPARE(LoopbackPort::listenerOwner(server.serverPort()), LoopbackPort::Owner::CurrentUser);
    // Has to be read before close(), after which serverPort() returns 0.
    const quint16 port = server.serverPort();
    server.close();
    QCOMPARE(LoopbackPort::listenerOwner(port), LoopbackPort::Owner::Nobody);
}

QTEST_GUILESS_MAIN(LoopbackPortTest)
#include "tst_loopbackport.moc"
