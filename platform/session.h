#pragma once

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
};

// Wayland when Qt runs on its Wayland platform plugin (QT_QPA_PLATFORM=wayland, or Qt's own
// choice in a Wayland session); X11 otherwise, also for X11 programs inside a Wayland session.
Kind kind();
bool isWayland();
// Global hotkeys on Wayland: when the desktop portal offers GlobalShortcuts.
bool has(Capability capability);

// What the windowing system allows by itself, without a desktop service.
bool has(Capability capability, Kind kind);
Kind kindForPlatform(const char *qtPlatformName);
} // namespace Session
