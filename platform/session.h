#pragma once

#include <QByteArray>
#include <QStringList>

// Which windowing system this run talks to, chosen once at start from the session and the Qt
// platform plugin in use, and what that system lets a program do. Menus and settings ask here
// instead of assuming the desktop allows everything.
namespace Session
{
enum class Kind { X11, Wayland };

enum class Capability {
    GlobalHotkeys, // key combinations that reach us whatever window has the focus
    GlobalPointer, // the pointer position outside our own windows
    AlwaysOnTop,   // windows kept above the other programs' windows
    ToolkitGrab,   // Qt's own screen grab reads the screen (elsewhere only the compositor may)
};

// Wayland when Qt runs on its Wayland platform plugin (QT_QPA_PLATFORM=wayland, or Qt's own
// choice in a Wayland session); X11 otherwise, also for X11 programs inside a Wayland session.
Kind kind();
bool isWayland();
// Global hotkeys on Wayland: when the desktop portal offers GlobalShortcuts.
bool has(Capability capability);
// True when the desktop's shortcut service answered our hotkeys without binding them: the user
// then binds the commands in the desktop's own settings.
bool desktopLeftHotkeysUnbound();

// What the windowing system allows by itself, without a desktop service.
bool has(Capability capability, Kind kind);
Kind kindForPlatform(const char *qtPlatformName);

// The Qt platform plugins to try, in order, for a program started with this environment and
// these arguments (without the program name); empty to leave the choice to Qt. A Wayland display
// means Wayland, with X11 behind it should the Wayland plugin fail, unless the user chose
// (QT_QPA_PLATFORM, -platform): a compositor's key binding passes neither QT_QPA_PLATFORM nor
// XDG_SESSION_TYPE, and Qt's own guess would then land on Xwayland, where the screen is black.
QByteArray platformPluginsFor(const QByteArray &qpaPlatform, const QByteArray &waylandDisplay,
                              const QStringList &arguments);
// Applies platformPluginsFor to this process; call before the application object exists.
void choosePlatformPlugin(int argc, char *argv[]);
// Adapts the toolkit to the windowing system in use; call once the application object exists.
void adaptToolkit();
} // namespace Session
