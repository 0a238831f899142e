#pragma once

#include <QString>

// The modifier bits and virtual-key codes of the Windows hotkey interface: every
// platform implementation takes them as they are and converts them itself.
#ifndef MOD_ALT
enum : unsigned { MOD_ALT = 0x1, MOD_CONTROL = 0x2, MOD_SHIFT = 0x4, MOD_WIN = 0x8 };
#endif

namespace VirtualKey
{
constexpr unsigned Escape = 0x1B;
constexpr unsigned Space = 0x20;
constexpr unsigned Print = 0x2C;
constexpr unsigned Add = 0x6B;      // keypad +
constexpr unsigned Subtract = 0x6D; // keypad -
constexpr unsigned F1 = 0x70;
constexpr unsigned F2 = 0x71;
constexpr unsigned F24 = 0x87;
constexpr unsigned OemPlus = 0xBB;  // the = / + key
constexpr unsigned OemMinus = 0xBD; // the - key
} // namespace VirtualKey

struct Hotkey {
    unsigned modifiers = 0;
    unsigned virtualKey = 0;

    bool operator==(const Hotkey &o) const { return modifiers == o.modifiers && virtualKey == o.virtualKey; }
    bool operator!=(const Hotkey &o) const { return !(*this == o); }
};

// Converts a key-sequence text such as "Ctrl+Alt+X" into modifier bits and a
// virtual-key code; (0, 0) means no hotkey. Only the first combination counts.
Hotkey parseHotkey(const QString &text);
