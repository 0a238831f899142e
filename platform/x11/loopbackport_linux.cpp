#include "platform/loopbackport.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace
{
// The listeners that take connections to 127.0.0.1 on a port: 127.0.0.1 and 0.0.0.0 in the IPv4
// table; ::, and ::ffff:127.0.0.1 in the IPv6 one (dual-stack sockets).
bool reachesLoopback(const QByteArray &address, bool six)
{
    if (!six) return address == "0100007F" || address == "00000000";
    return address == "00000000000000000000000000000000" || address == "0000000000000000FFFF00000100007F";
}

// Uids of the listening sockets on the port in one table, or false when the text is no such table.
bool listeners(const QByteArray &table, bool six, quint16 port, QList<uint> *uids)
{
    const QList<QByteArray> lines = table.split('\n');
    if (lines.isEmpty() || !lines.first().contains("local_address")) return false;
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        // sl local rem st tx:rx tr:when retrnsmt uid ...
        if (f.size() < 8 || f[3] != "0A") continue;
        const int colon = f[1].indexOf(':');
        if (colon < 0) continue;
        bool ok = false;
        if (f[1].mid(colon + 1).toUInt(&ok, 16) != port || !ok) continue;
        if (!reachesLoopback(f[1].left(colon).toUpper(), six)) continue;
        const uint uid = f[7].toUInt(&ok);
        if (ok) uids->append(uid);
    }
    return true;
}

QByteArray readTable(const char *path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

LoopbackPort::Owner LoopbackPort::listenerOwner(const QByteArray &tcp, const QByteArray &tcp6, quint16 port,
                                                uint uid)
{
    QList<uint> uids;
    const bool four = listeners(tcp, false, port, &uids);
    const bool six = listeners(tcp6, true, port, &uids);
    if (!four && !six) return Owner::Unknown;
    if (uids.isEmpty()) return Owner::Nobody;
    for (uint u : uids)
        if (u != uid) return Owner::OtherUser;
    return Owner::CurrentUser;
}

LoopbackPort::Owner LoopbackPort::listenerOwner(quint16 port)
{
    // /proc files report a size of 0: read to the end rather than by size.
    return listenerOwner(readTable("/proc/net/tcp"), readTable("/proc/net/tcp6"), port, uint(::getuid()));
}
