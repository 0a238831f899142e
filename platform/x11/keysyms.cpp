/*
 * Maps virtual-key codes to X keysyms, by offset for letters, digits and function keys and by a
 * switch for a few others.
 */
#include "platform/x11/keysyms.h"

#include "platform/hotkeyparse.h"

#include <X11/keysym.h>

quint32 keysymForVirtualKey(unsigned virtualKey)
{
    // Lowercase, the keysym a letter key gives without Shift: 'C' becomes XK_a + 2, which is XK_c.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return XK_0 + (virtualKey - '0');
    if (virtualKey >= VirtualKey::F1 && virtualKey <= VirtualKey::F24)
        return XK_F1 + (virtualKey - VirtualKey::F1);
    switch (virtualKey) {
    case VirtualKey::Print:
        return XK_Print;
    case VirtualKey::Space:
        return XK_space;
    case VirtualKey::Escape:
        return XK_Escape;
    case VirtualKey::OemPlus:
        return XK_equal;
    case VirtualKey::Add:
        return XK_KP_Add;
    case VirtualKey::OemMinus:
        return XK_minus;
    case VirtualKey::Subtract:
        return XK_KP_Subtract;
    default:
        return 0;
    }
}
