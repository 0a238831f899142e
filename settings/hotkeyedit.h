#pragma once

#include <QKeySequenceEdit>

// Whether a key may be a global hotkey with only these modifiers. A key that types or edits in
// other programs (letters, digits, space, arrows...) needs Ctrl, Alt or Win; function keys, Print
// and the like may stand alone. Shift alone does not count: Shift+K types a capital K.
bool hotkeyKeyAllowed(int key, Qt::KeyboardModifiers modifiers);

// Key-combination editor of the settings dialog. It restyles itself while it has the focus,
// refuses keys that would take typing away from other programs or that the system cannot grab,
// records one combination, and clears on Backspace or Delete (or the Delete of its context menu).
class HotkeyEdit : public QKeySequenceEdit
{
    Q_OBJECT
public:
    explicit HotkeyEdit(QWidget *parent = nullptr);

    static const char *const idleStyle;
    static const char *const focusedStyle;
    static const char *const blurredStyle;
    static QString refusalMessage();
    static QString noSuchKeyMessage();

signals:
    void keyRefused();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refuse(QKeyEvent *event, const QString &message);
};
