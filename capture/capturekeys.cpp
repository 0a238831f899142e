// Overlay keys and the event filter on the text editor and dialogs.
#include "annotate/pixelscale.h"
#include "capture/capturewidget.h"

#include "platform/windowhelpers.h"
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QKeyEvent>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <utility>

void CaptureWidget::keyPressEvent(QKeyEvent *event)
{
    // Typing meant for an open text editor never reaches the overlay's shortcuts; keys the
    // editor itself leaves alone (Esc, Ctrl+S) come back here from it and act as usual.
    static bool forwarding = false;
    if (textEditor && textEditor->isVisible() && !forwarding) {
        forwarding = true;
        textEditor->setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendEvent(textEditor, event);
        forwarding = false;
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Shift switches the colour code only when pressed and released alone (see keyReleaseEvent).
    shiftAlone = key == Qt::Key_Shift && !(mods & Qt::ControlModifier);
    if (key == Qt::Key_Shift) return;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & Qt::ControlModifier)) {
        if (itemEditor.selection().size() == 1) editTextItem(itemEditor.selection().first());
        return;
    }
    if (key == Qt::Key_Escape) {
        endCapture();
    } else if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        deleteSelectedItems();
    } else if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_C:
            copySelection();
            break;
        case Qt::Key_D:
            pinSelection();
            break;
        case Qt::Key_S:
            saveSelection();
            break;
        case Qt::Key_V:
            pasteFromClipboard();
            break;
        case Qt::Key_Y:
            redo();
            break;
        case Qt::Key_Z:
            undo();
            break;
        default:
            break;
        }
    } else if (mods & Qt::ShiftModifier) {
        // Shift with another key is neither a colour copy nor a switch of the colour code.
    } else if (key == Qt::Key_C && !typingText) {
        if (logicalRect(screenImage).contains(currentPos)) {
            copyColorCode(true);
            endCapture();
        }
    }
}

void CaptureWidget::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Shift || event->isAutoRepeat()) return;
    // Shift while typing is for capitals.
    const bool typing = textEditor && textEditor->isVisible();
    if (std::exchange(shiftAlone, false) && !typing) {
        rgbFormat = !rgbFormat;
        update();
    }
}

bool CaptureWidget::textEditorKey(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // The first Esc ends the typing and keeps the text; the next one leaves the capture.
        commitText();
        typingText = false;
        return true;
    }
    if (!(event->modifiers() & Qt::ControlModifier)) return false;
    // The capture's own Ctrl shortcuts take the text as typed so far; the editor keeps the rest
    // (its undo, selecting all).
    switch (key) {
    case Qt::Key_C:
        copySelection();
        return true;
    case Qt::Key_D:
        pinSelection();
        return true;
    case Qt::Key_S:
        saveSelection();
        return true;
    case Qt::Key_V:
        commitText();
        pasteFromClipboard();
        return true;
    default:
        return false;
    }
}

void CaptureWidget::reclaimKeyboard()
{
    if (!isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
    if (windowHandle() && QGuiApplication::focusWindow() == windowHandle()) return;
    WindowHelpers::takeFocus(this, 200);
    if (QApplication::activeWindow() != this) QApplication::setActiveWindow(this);
}

bool CaptureWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The overlay is above every managed window; a dialog opened over it must show and get
    // the keyboard, and the overlay comes back on top when it closes.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched != this && isVisible()) {
        auto *window = qobject_cast<QWidget *>(watched);
        if (window && window->isWindow() && window->windowType() == Qt::Dialog) {
            if (event->type() == QEvent::Show) {
                QPointer<QWidget> dialog(window);
                QTimer::singleShot(0, this, [this, dialog] {
                    if (dialog && dialog->isVisible() && isVisible())
                        WindowHelpers::stackBelow(this, dialog, 1000);
                });
            } else if (QWidget *modal = QApplication::activeModalWidget();
                       modal && modal != window && modal->isVisible()) {
                // A dialog of the dialog closed (a message box over the settings): the first one
                // is still open and takes every input, so the overlay stays below it, not over it.
                WindowHelpers::stackBelow(this, modal, 1000);
                modal->activateWindow();
            } else {
                raise();
                activateWindow();
                // Once the dialog is gone the window manager gives the keyboard to a window of its
                // choosing (the unmanaged overlay is none): take it back after it has.
                for (const int ms : {50, 250})
                    QTimer::singleShot(ms, this, [this] { reclaimKeyboard(); });
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == textEditor && event->type() == QEvent::KeyPress) {
        shiftAlone = false;
        if (textEditorKey(static_cast<QKeyEvent *>(event))) return true;
    }
    if (watched == textEditor && event->type() == QEvent::FocusOut) {
        // A popup or a dialog of ours, or another window, has the keyboard for a while: the
        // editor gets it back with the overlay's window and keeps its text meanwhile.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return QWidget::eventFilter(watched, event);
        const int session = textSession;
        if (reason == Qt::MouseFocusReason && QApplication::focusWidget() == this) {
            // A click on a toolbar control (none takes the focus) hands it to the overlay: the
            // editor takes it back. A click on the canvas commits the text itself.
            QTimer::singleShot(0, this, [this, session] {
                if (session == textSession && textEditor->isVisible() && QApplication::focusWidget() == this)
                    textEditor->setFocus(Qt::OtherFocusReason);
            });
            return QWidget::eventFilter(watched, event);
        }
        // Only for this editor: a click elsewhere has committed it and may have opened the next.
        QTimer::singleShot(0, this, [this, session] {
            if (session == textSession) commitText();
        });
    }
    return QWidget::eventFilter(watched, event);
}
