/*
 * Carries a hotkey id in an event type registered on first use.
 */
#include "platform/hotkeyevent.h"

HotkeyEvent::HotkeyEvent(int id) : QEvent(eventType()), hotkeyId(id) {}

QEvent::Type HotkeyEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}
