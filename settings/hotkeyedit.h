#pragma once

#include <QKeySequenceEdit>

// Key-combination editor of the settings dialog; it only restyles itself while it has the focus.
class HotkeyEdit : public QKeySequenceEdit
{
    Q_OBJECT
public:
    explicit HotkeyEdit(QWidget *parent = nullptr);

    static const char *const idleStyle;
    static const char *const focusedStyle;
    static const char *const blurredStyle;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
