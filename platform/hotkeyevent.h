#pragma once

#include <QEvent>

// Posted to the owner of a global hotkey when its combination is pressed anywhere.
class HotkeyEvent : public QEvent
{
public:
    explicit HotkeyEvent(int id);

    int id() const { return hotkeyId; }

    static QEvent::Type eventType();

private:
    int hotkeyId;
};
