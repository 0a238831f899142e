#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Global hotkeys through the desktop portal's GlobalShortcuts interface
// (org.freedesktop.portal.GlobalShortcuts). The portal lets the desktop decide: our combination is
// only the preferred trigger, and the desktop may ask the user or let them change it. Every
// registration made in one pass of the event loop goes to the portal as one set (a new session,
// then BindShortcuts), since a desktop may show a dialog for each bind.
namespace PortalShortcuts
{
// The combination in the notation of the desktop's shortcut settings ("CTRL+ALT+a", "LOGO+Print"):
// modifiers SHIFT, CTRL, ALT, LOGO, then the key's keysym name. Empty for a key with no name.
QString preferredTrigger(unsigned modifiers, unsigned virtualKey);
// The shortcut's name towards the portal; stable, so the desktop keeps the user's trigger across
// runs. hotkeyId is its inverse (-1 for a name that is not ours).
QString shortcutId(int id);
int hotkeyId(const QString &shortcutId);

// True when the session bus has a portal offering GlobalShortcuts (asked once, then remembered).
bool isAvailable();

// How the desktop took the set last offered.
enum class Binding { NotOffered, Pending, Bound, NotBound };
Binding binding();
// From the desktop's answer to a bind: its response code and the ids of the shortcuts its answer
// lists. A desktop that answers success but binds nothing (KDE's portal without an application
// id opens its settings and leaves it there) has not bound them.
Binding bindingFrom(uint code, const QStringList &boundIds);

// False when the combination has no trigger notation, the description is empty (combinations that
// only make sense for a moment, such as Esc during a long screenshot, are not offered to the
// desktop), another owner holds the id, or there is no portal to ask. True means the set is
// being offered; the desktop may still bind it to another combination or not at all.
bool registerHotkey(QWidget *owner, int id, unsigned modifiers, unsigned virtualKey,
                    const QString &description);
void unregisterHotkey(QWidget *owner, int id);
} // namespace PortalShortcuts
