#include "settings/hotkeyedit.h"

const char *const HotkeyEdit::idleStyle =
    "QKeySequenceEdit { background-color: #f9f9f9; border: 1px dashline #D24373; border-radius: 3px; "
    "padding: 2px; }QKeySequenceEdit[active=\"true\"] { background-color: #D24373; border: 1px solid "
    "#ffaa00; }";
const char *const HotkeyEdit::focusedStyle =
    "QKeySequenceEdit { background-color: #fffacd; border: 2px solid #ff9900; border-radius: 3px; "
    "padding: 2px; color: red; font-weight: bold; }";
const char *const HotkeyEdit::blurredStyle =
    "QKeySequenceEdit { background-color: #f9f9f9; border: 1px dashline #D24373; border-radius: 3px; "
    "padding: 2px; }";

HotkeyEdit::HotkeyEdit(QWidget *parent) : QKeySequenceEdit(parent)
{
    setStyleSheet(QString::fromLatin1(idleStyle));
}

void HotkeyEdit::focusInEvent(QFocusEvent *event)
{
    setStyleSheet(QString::fromLatin1(focusedStyle));
    update();
    QKeySequenceEdit::focusInEvent(event);
}

void HotkeyEdit::focusOutEvent(QFocusEvent *event)
{
    setStyleSheet(QString::fromLatin1(blurredStyle));
    update();
    QKeySequenceEdit::focusOutEvent(event);
}
