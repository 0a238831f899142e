#pragma once

#include <QtGlobal>

class QString;
class QWidget;

// The Wayland side of the platform interfaces. The X11 implementation hands each call here when
// Session::isWayland().
namespace WaylandPlatform
{
// windowhelpers.h
void makeUnmanaged(QWidget *window);
void hideAndWait(QWidget *window);
// Milliseconds since hideAndWait last took one of our windows off the screen; -1 when none was.
qint64 msSinceLastHide();
// globalhotkeys.h, through the desktop portal's GlobalShortcuts
bool registerHotkey(QWidget *owner, int id, unsigned modifiers, unsigned virtualKey,
                    const QString &description);
void unregisterHotkey(QWidget *owner, int id);
} // namespace WaylandPlatform
