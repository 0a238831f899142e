#include "platform/session.h"

#include "platform/wayland/dialogfocus.h"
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
    // Qt's grab of a Wayland screen is black: the compositor keeps the pixels to itself.
    case Capability::ToolkitGrab:
        return false;
    }
    return false;
}

QByteArray platformPluginsFor(const QByteArray &qpaPlatform, const QByteArray &waylandDisplay,
                              const QStringList &arguments)
{
    if (!qpaPlatform.isEmpty() || waylandDisplay.isEmpty()) return QByteArray();
    for (const QString &a : arguments)
        if (a == QLatin1String("-platform") || a == QLatin1String("--platform") ||
            a.startsWith(QLatin1String("-platform=")) || a.startsWith(QLatin1String("--platform=")))
            return QByteArray();
    return QByteArrayLiteral("wayland;xcb");
}

void choosePlatformPlugin(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QByteArray plugins =
        platformPluginsFor(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), arguments);
    if (!plugins.isEmpty()) qputenv("QT_QPA_PLATFORM", plugins);
}

void adaptToolkit()
{
    // The desktop's own file and colour dialogs (GTK's, the portal's) cannot be tied to our windows
    // on Wayland: a compositor then shows them behind the full-screen overlay, without the
    // keyboard. Qt's own dialogs are children of the window that opens them.
    if (!isWayland()) return;
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    DialogFocus::install(QCoreApplication::instance());
}

bool desktopLeftHotkeysUnbound()
{
    return isWayland() && PortalShortcuts::binding() == PortalShortcuts::Binding::NotBound;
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
