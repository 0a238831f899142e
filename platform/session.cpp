#include "platform/session.h"

#include "platform/wayland/portalshortcuts.h"

#include <QByteArray>
#include <QGuiApplication>

namespace Session
{
Kind kindForPlatform(const char *qtPlatformName)
{
    // "wayland", "wayland-egl" and "wayland-brcm" are all the Wayland plugin.
    return QByteArray(qtPlatformName).startsWith("wayland") ? Kind::Wayland : Kind::X11;
}

Kind kind()
{
    return kindForPlatform(QGuiApplication::platformName().toLatin1().constData());
}

bool isWayland()
{
    return kind() == Kind::Wayland;
}

bool has(Capability capability, Kind kind)
{
    if (kind == Kind::X11) return true;
    // A Wayland client sees neither keys nor the pointer outside its own surfaces, and its
    // toplevels are stacked by the compositor alone.
    switch (capability) {
    case Capability::GlobalHotkeys:
    case Capability::GlobalPointer:
    case Capability::AlwaysOnTop:
        return false;
    }
    return false;
}

bool has(Capability capability)
{
    const Kind current = kind();
    // Global hotkeys on Wayland are the desktop's to give, through its portal.
    if (current == Kind::Wayland && capability == Capability::GlobalHotkeys)
        return PortalShortcuts::isAvailable();
    return has(capability, current);
}
} // namespace Session
