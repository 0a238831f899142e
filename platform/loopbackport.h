#pragma once

#include <QByteArray>
#include <QtGlobal>

// Who listens on a TCP port of 127.0.0.1. Any local user may take a free port, so a client
// sending secrets to a fixed loopback port first asks whose listener it would reach.
namespace LoopbackPort
{
enum class Owner { Nobody, CurrentUser, OtherUser, Unknown };
Owner listenerOwner(quint16 port);
// The same from the kernel's socket tables (/proc/net/tcp and tcp6) as text, for the user uid.
Owner listenerOwner(const QByteArray &tcp, const QByteArray &tcp6, quint16 port, uint uid);
} // namespace LoopbackPort
