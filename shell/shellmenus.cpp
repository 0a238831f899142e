/*
 * Builds the tray and launcher menus from a set of callbacks and maps tray icon clicks to actions.
 * Both menus get their entries through addItem(), which ties an entry to its callback, and both
 * pass the magnifier entry to limitMagnifier(), which disables it where the session lacks a global
 * pointer position. The tray menu belongs to the caller and is filled in place, while the launcher
 * menu is made afresh for each showing and destroyed afterwards.
 */
#include "shell/shellmenus.h"
#include "platform/session.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMenu>

QString shellMenuStyleSheet()
{
    return QStringLiteral(
        "QMenu { background-color: #ffffff; border: 1px solid #c0c0c0; border-radius: 4px; padding: 5px "
        "0px; }QMenu::item { padding: 5px 20px 5px 20px; font-size: 10pt; color: #333; margin: 2px 5px; "
        "border-radius: 3px; }QMenu::item:selected { background-color: #0078D4; color: white; }QMenu::icon "
        "{ padding-left: 10px; }");
}

// Appends an entry and returns its action for further changes; the menu owns the action.
static QAction *addItem(QMenu *menu, const char *icon, const QString &text, const std::function<void()> &run)
{
    QAction *action = menu->addAction(QIcon(QString::fromLatin1(icon)), text);
    // The callback is copied into the connection, so the ShellActions it came from may go away
    // before the menu does. An empty callback is not connected, since calling it would throw; its
    // entry shows but does nothing.
    if (run) QObject::connect(action, &QAction::triggered, menu, [run] { run(); });
    return action;
}

// The lens follows the pointer across the whole desktop: where the system does not tell us
// where the pointer is, the entry stays but cannot be chosen, and says why.
static void limitMagnifier(QMenu *menu, QAction *action)
{
    // Where the pointer position is available, the entry and the menu's style stay as they were.
    if (Session::has(Session::Capability::GlobalPointer)) return;
    action->setEnabled(false);
    // The items' own colour would otherwise make it look as available as the rest.
    menu->setStyleSheet(menu->styleSheet() + QStringLiteral("QMenu::item:disabled { color: #a0a0a0; }"));
    action->setToolTip(QCoreApplication::translate(
        "ShellMenus", "放大镜需要全局鼠标位置，而 Wayland 桌面不向程序提供它，所以此处不可用。"));
}

// Entries are appended without clearing the menu first, so a second call on the same menu would
// double them. The style has to be set before limitMagnifier() runs, because that adds its rule to
// the sheet already there and a later setStyleSheet() would drop it.
void fillTrayMenu(QMenu *menu, const ShellActions &actions)
{
    menu->setStyleSheet(shellMenuStyleSheet());
    addItem(menu, ":/res/logo.png", QCoreApplication::translate("ShellMenus", "快速截图"),
            actions.quickCapture);
    addItem(menu, ":/res/move.png", QCoreApplication::translate("ShellMenus", "全屏截图"),
            actions.fullScreenCapture);
    addItem(menu, ":/res/freeShot.png", QCoreApplication::translate("ShellMenus", "自由截图"),
            actions.freeCapture);
    addItem(menu, ":/res/longshot.png", QCoreApplication::translate("ShellMenus", "长截图"),
            actions.longCapture);
    limitMagnifier(menu, addItem(menu, ":/res/magnify.png",
                                 QCoreApplication::translate("ShellMenus", "放大镜"), actions.openMagnifier));
    addItem(menu, ":/res/setting.png", QCoreApplication::translate("ShellMenus", "设置中心"),
            actions.openSettings);
    addItem(menu, ":/res/exit.png", QCoreApplication::translate("ShellMenus", "退出工具"), actions.quit);
}

// Differs from the tray menu in its visible tool tips, the shortcut hint on the magnifier and the
// extra entry that hides the launcher. The caller owns the result.
std::unique_ptr<QMenu> buildLauncherMenu(const ShellActions &actions)
{
    auto menu = std::make_unique<QMenu>();
    menu->setStyleSheet(shellMenuStyleSheet());
    // Tool tips of menu items show only when the menu asks for them.
    menu->setToolTipsVisible(true);
    addItem(menu.get(), ":/res/logo.png", QCoreApplication::translate("ShellMenus", "快速截图"),
            actions.quickCapture);
    addItem(menu.get(), ":/res/move.png", QCoreApplication::translate("ShellMenus", "全屏截图"),
            actions.fullScreenCapture);
    addItem(menu.get(), ":/res/freeShot.png", QCoreApplication::translate("ShellMenus", "自由截图"),
            actions.freeCapture);
    addItem(menu.get(), ":/res/longshot.png", QCoreApplication::translate("ShellMenus", "长截图"),
            actions.longCapture);
    QAction *magnifier = addItem(menu.get(), ":/res/magnify.png",
                                 QCoreApplication::translate("ShellMenus", "放大镜"), actions.openMagnifier);
    magnifier->setToolTip(QCoreApplication::translate("ShellMenus", "快捷键：Alt+M"));
    // Has to follow setToolTip(): for a disabled entry the reason replaces the shortcut hint, and
    // in the other order the hint would overwrite the reason.
    limitMagnifier(menu.get(), magnifier);
    addItem(menu.get(), ":/res/setting.png", QCoreApplication::translate("ShellMenus", "参数设置"),
            actions.openSettings);
    addItem(menu.get(), ":/res/hide.png", QCoreApplication::translate("ShellMenus", "隐藏浮窗"),
            actions.hideFloatWindow);
    addItem(menu.get(), ":/res/exit.png", QCoreApplication::translate("ShellMenus", "退出软件"),
            actions.quit);
    return menu;
}

void runLauncherMenu(const QPoint &globalPos, const ShellActions &actions)
{
    // exec() blocks until the menu closes, and the chosen callback runs within it, so the menu has
    // to live until exec() returns.
    std::unique_ptr<QMenu> menu = buildLauncherMenu(actions);
    menu->exec(globalPos);
}

TrayAction trayActionFor(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return TrayAction::Capture;
    case QSystemTrayIcon::DoubleClick:
        return TrayAction::FullScreenCapture;
    // Other reasons, such as the right click that opens the context menu or a middle click, start
    // nothing.
    default:
        return TrayAction::None;
    }
}
