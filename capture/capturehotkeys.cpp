// System-wide hotkeys of the controller and what each mode does on arrival.
#include "capture/capturewidget.h"
#include "magnifier/magnifierwidget.h"
#include "pin/pinwidget.h"
#include "platform/globalhotkeys.h"
#include "platform/hotkeyevent.h"
#include "platform/hotkeyparse.h"
#include "platform/session.h"
#include "settings/settingsstore.h"
#include "shell/floatwindow.h"
#include "shell/shellprompts.h"

#include <QApplication>
#include <QSettings>
#include <cstdlib>

namespace
{
enum HotkeyId {
    IdCapture = 101,
    IdFreeCapture = 102,
    IdQuit = 104,
    IdClearCapture = 105,
    IdLongCapture = 106,
    IdFullScreenEdit = 107,
    IdMagnify = 108,
};
} // namespace

void CaptureWidget::registerHotkeys()
{
    auto store = SettingsStore::open();
    auto text = [&](SettingKey k) { return SettingsStore::read(*store, k).toString(); };
    const Hotkey capture = parseHotkey(text(SettingKey::HotkeyCapture));
    const Hotkey fullScreen = parseHotkey(text(SettingKey::HotkeyFullScreenEdit));
    const Hotkey freeCapture = parseHotkey(text(SettingKey::HotkeyFreeCapture));
    const Hotkey magnify = parseHotkey(text(SettingKey::HotkeyMagnify));
    const Hotkey clear = parseHotkey(text(SettingKey::HotkeyClearCapture));
    const Hotkey longCapture = parseHotkey(text(SettingKey::HotkeyLongCapture));
    const Hotkey quit = parseHotkey(text(SettingKey::HotkeyQuit));

    // A combination held by another program, or a key with no equivalent, silently gives no hotkey.
    // The description names the action where the desktop lists the shortcuts (Wayland's portal);
    // the magnifier is left out where it cannot work.
    struct Registration {
        int id;
        Hotkey hotkey;
        QString description;
    };
    const bool lens = Session::has(Session::Capability::GlobalPointer);
    const Registration order[] = {{IdCapture, capture, tr("快速截图")},
                                  {IdFullScreenEdit, fullScreen, tr("全屏截图")},
                                  {IdFreeCapture, freeCapture, tr("任意截图")},
                                  {IdMagnify, lens ? magnify : Hotkey(), tr("放大镜")},
                                  {IdQuit, quit, tr("关闭退出")},
                                  {IdClearCapture, clear, tr("清除画布")},
                                  {IdLongCapture, longCapture, tr("长截图")}};
    for (const auto &entry : order) {
        if (entry.hotkey.virtualKey == 0) continue;
        if (GlobalHotkeys::registerHotkey(this, entry.id, entry.hotkey.modifiers, entry.hotkey.virtualKey,
                                          entry.description))
            continue;
        // The settings dialog names these too; the log says it from the first start.
        if (GlobalHotkeys::availability(entry.hotkey.modifiers, entry.hotkey.virtualKey) ==
            GlobalHotkeys::Availability::HeldElsewhere)
            qWarning("snipora: the hotkey of \"%s\" is held by another program and will not work",
                     qUtf8Printable(entry.description));
    }
}

void CaptureWidget::unregisterHotkeys()
{
    for (int id :
         {IdCapture, IdFreeCapture, IdQuit, IdClearCapture, IdLongCapture, IdFullScreenEdit, IdMagnify})
        GlobalHotkeys::unregisterHotkey(this, id);
}

bool CaptureWidget::event(QEvent *e)
{
    if (e->type() == HotkeyEvent::eventType()) {
        handleHotkey(static_cast<HotkeyEvent *>(e)->id());
        return true;
    }
    // Qt posts a whole-window update with every show, handled after the expose. When the expose has
    // already painted the whole overlay it would paint the same pixels again, and the server copy
    // them again: at 4K some 5 ms of work and 33 MB, just as the user starts to move.
    if (e->type() == QEvent::UpdateLater && showUpdatePending) {
        showUpdatePending = false;
        // Unless the window's density has changed since: its buffer is a new, empty one.
        if (paintedWholeSinceShow && density.current()) return true;
    }
    return QWidget::event(e);
}

void CaptureWidget::handleHotkey(int id)
{
    // A modal dialog (the save dialog of this capture, the quit question) runs its own loop: a
    // capture started inside it froze the dialog into its picture and left the new overlay without
    // the keyboard once the dialog closed. The dialog comes to the front instead.
    const bool startsCapture = id == IdCapture || id == IdFreeCapture || id == IdFullScreenEdit || id == IdLongCapture;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && startsCapture) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    switch (id) {
    case IdCapture:
        startCaptureMode(CaptureMode::Region);
        break;
    case IdFreeCapture:
        startCaptureMode(CaptureMode::FreeForm);
        break;
    case IdFullScreenEdit:
        // Unlike the other full-screen entries this hotkey leaves the free-form request as it is,
        // for the tray's next single click.
        startFullScreenCapture();
        break;
    case IdClearCapture:
        // The hotkey's grab keeps the key from the pin the user is working on: it clears that one.
        if (auto *pin = qobject_cast<PinWidget *>(QApplication::activeWindow()); pin && !isVisible())
            pin->clearAnnotations();
        else
            clearItemsAndHistory();
        break;
    case IdLongCapture:
        // Outside a capture there is no selection yet: one is made first.
        if (!isVisible())
            startCaptureMode(CaptureMode::LongShot);
        else if (hasSelection())
            startLongCapture();
        else
            longShotRequested = true; // the selection being made starts it
        break;
    case IdMagnify:
        // Over an open overlay it would cover the toolbar and loupe: it comes when the capture ends.
        if (MagnifierWidget *lens = MagnifierWidget::openMagnifier(); lens && isVisible())
            keepLensAside(lens);
        break;
    case IdQuit:
        confirmQuit();
        break;
    default:
        break;
    }
}

void CaptureWidget::confirmQuit()
{
    switch (askQuitFromFloat(this, PinWidget::quitLosses())) {
    case FloatQuitChoice::Quit:
        std::exit(0);
    case FloatQuitChoice::Hide:
        // Hidden until the next capture ends.
        if (floatWindow) floatWindow->hide();
        break;
    default:
        break;
    }
}
