#pragma once

#include <QString>

class QWidget;

// System-wide hotkeys. A press of a registered combination, wherever the focus is,
// posts a HotkeyEvent with the id to the owner. Modifiers and key are the values of
// hotkeyparse.h. An owner may hold several ids; a combination can be held only once.
class GlobalHotkeys
{
public:
    // False when the key has no equivalent here, another program holds the
    // combination, or the platform offers no global hotkeys. Where the desktop owns the
    // shortcuts (Wayland's portal) the description names the action in its settings; there a
    // combination without one, meant for a moment only, is not offered and gives false.
    static bool registerHotkey(QWidget *owner, int id, unsigned modifiers, unsigned virtualKey,
                               const QString &description = QString());
    // Withdrawing an id that is not registered is no error.
    static void unregisterHotkey(QWidget *owner, int id);

    enum class Availability {
        Available,     // free, or held by this program
        NoSuchKey,     // the key has no equivalent here: it can never be a hotkey
        HeldElsewhere, // another program holds the combination: pressing it would not reach us
        Unknown,       // the platform cannot tell (the desktop owns the shortcuts)
    };
    // Whether registering the combination now would work, without keeping it.
    static Availability availability(unsigned modifiers, unsigned virtualKey);
};
