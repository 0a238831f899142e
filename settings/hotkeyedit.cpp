#include "settings/hotkeyedit.h"

#include "platform/globalhotkeys.h"
#include "platform/hotkeyparse.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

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

bool hotkeyKeyAllowed(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return true;
    switch (key) {
    case Qt::Key_Print:
    case Qt::Key_SysReq:
    case Qt::Key_Pause:
    case Qt::Key_ScrollLock:
        return true;
    default:
        // Media, browser and launch keys type nothing.
        return key >= Qt::Key_Back && key < Qt::Key_unknown;
    }
}

QString HotkeyEdit::refusalMessage()
{
    return tr("请配合 Ctrl、Alt 或 Win 键（F1–F24、Print 等功能键可单独使用）");
}

HotkeyEdit::HotkeyEdit(QWidget *parent) : QKeySequenceEdit(parent)
{
    setStyleSheet(QString::fromLatin1(idleStyle));
    // The inner line edit's context menu edits only the shown text: make its Delete (or Cut)
    // clear the hotkey, and undo any other edit of the text.
    if (auto *line = findChild<QLineEdit *>()) {
        connect(line, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (text.isEmpty())
                clear();
            else
                setKeySequence(keySequence());
        });
    }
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

void HotkeyEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_AltGr:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        // The base editor would start a new recording here and blank the field, so Shift+Tab
        // through the fields, or a modifier pressed and let go, would wipe them.
        event->accept();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (modifiers == Qt::NoModifier) {
            clear();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Left to the dialog (close, save) rather than recorded.
        if (modifiers == Qt::NoModifier) {
            event->ignore();
            return;
        }
        break;
    default:
        break;
    }
    if (!hotkeyKeyAllowed(key, modifiers)) {
        refuse(event, refusalMessage());
        return;
    }
    // A key the system cannot grab (keypad plus, a shifted symbol) would be shown and saved and
    // then never fire.
    const Hotkey hotkey = parseHotkey(QKeySequence(key | int(modifiers)).toString(QKeySequence::NativeText));
    if (hotkey.virtualKey == 0 || GlobalHotkeys::availability(hotkey.modifiers, hotkey.virtualKey) ==
                                      GlobalHotkeys::Availability::NoSuchKey) {
        refuse(event, noSuchKeyMessage());
        return;
    }
    QKeySequenceEdit::keyPressEvent(event);
    // One combination only: the base editor would go on recording up to four ("Alt+W, Alt+E"),
    // shown in full but stored as the first. Recording ends here, and the next press starts anew.
    if (!keySequence().isEmpty()) {
        setKeySequence(QKeySequence(keySequence()[0]));
        emit editingFinished();
    }
}

void HotkeyEdit::refuse(QKeyEvent *event, const QString &message)
{
    event->accept();
    QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this, QRect(), 4000);
    emit keyRefused();
}

QString HotkeyEdit::noSuchKeyMessage()
{
    return tr("这个键不能用作全局快捷键，请换用字母、数字、F1–F24、Print 或空格键");
}
