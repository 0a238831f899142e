/*
 * Lets QKeySequence read the text, then maps the modifiers and the key of its first combination
 * separately; an early return leaves both values at 0.
 */
#include "platform/hotkeyparse.h"

#include <QKeySequence>

Hotkey parseHotkey(const QString &text)
{
    Hotkey result;
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::NativeText);
    if (sequence.isEmpty()) return result;

    const int combination = sequence[0];
    const int key = combination & ~int(Qt::KeyboardModifierMask);
    if (key == 0 || key == Qt::Key_unknown) return result;

    if (combination & Qt::ShiftModifier) result.modifiers |= MOD_SHIFT;
    if (combination & Qt::ControlModifier) result.modifiers |= MOD_CONTROL;
    if (combination & Qt::AltModifier) result.modifiers |= MOD_ALT;
    if (combination & Qt::MetaModifier) result.modifiers |= MOD_WIN;

    // Qt numbers F1 to F24 consecutively, as the virtual keys are, so an offset suffices: F5 is 4
    // past F1, giving 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        result.virtualKey = VirtualKey::F1 + unsigned(key - Qt::Key_F1);
    else if (key == Qt::Key_Print)
        result.virtualKey = VirtualKey::Print;
    else
        result.virtualKey = unsigned(key); // letters, digits and space coincide with the virtual keys
    return result;
}
