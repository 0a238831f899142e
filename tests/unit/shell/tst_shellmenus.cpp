/*
 * Checks the tray menu and the launcher menu entry by entry, and the mapping from tray icon
 * activations to actions. The menus are built with callbacks that write their own name into the
 * shared list calls. checkMenu then triggers each entry and reads the list back, which ties a text
 * and an icon to the callback behind them.
 */
#include "shell/shellmenus.h"

#include <QMenu>
#include <QtTest>

// QTest::addColumn and QFETCH carry their values in a QVariant, which needs both enums registered
// as metatypes.
Q_DECLARE_METATYPE(TrayAction)
Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)

class TestShellMenus : public QObject
{
    Q_OBJECT

    QStringList calls;

    // The lambdas capture this and write to calls, so a menu built from them must not be triggered
    // after the test object is gone.
    ShellActions recordingActions()
    {
        ShellActions a;
        a.quickCapture = [this] { calls << "quickCapture"; };
        a.fullScreenCapture = [this] { calls << "fullScreenCapture"; };
        a.freeCapture = [this] { calls << "freeCapture"; };
        a.longCapture = [this] { calls << "longCapture"; };
        a.openMagnifier = [this] { calls << "openMagnifier"; };
        a.openSettings = [this] { calls << "openSettings"; };
        a.hideFloatWindow = [this] { calls << "hideFloatWindow"; };
        a.quit = [this] { calls << "quit"; };
        return a;
    }

    struct Item {
        const char *icon;
        const char *text;
        const char *call;
    };

    // Entries are compared by position, so their order is part of the check. A separator is an
    // action too and would count towards the size. A failing QCOMPARE leaves only this helper, not
    // the test that called it.
    void checkMenu(QMenu *menu, const QVector<Item> &expected)
    {
        QCOMPARE(menu->styleSheet(), shellMenuStyleSheet());
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(actions[i]->text(), QString::fromUtf8(expected[i].text));
            // QIcon has no equality operator, so both icons are rendered at 32 pixels and compared
            // as images.
            const QImage want = QIcon(QString::fromLatin1(expected[i].icon)).pixmap(32).toImage();
            QCOMPARE(actions[i]->icon().pixmap(32).toImage(), want);
            // With the list emptied before each trigger, a match proves that this entry ran its
            // own callback once and no other.
            calls.clear();
            actions[i]->trigger();
            QCOMPARE(calls, QStringList{QString::fromLatin1(expected[i].call)});
        }
    }

private slots:
    void styleSheet()
    {
        // The comparison is exact, spaces included, so a change to the style has to be repeated
        // here.
        QCOMPARE(shellMenuStyleSheet(),
                 QStringLiteral(
                     "QMenu { background-color: #ffffff; border: 1px solid #c0c0c0; border-radius: 4px; "
                     "padding: 5px 0px; }QMenu::item { padding: 5px 20px 5px 20px; font-size: 10pt; "
                     "color: #333; margin: 2px 5px; border-radius: 3px; }QMenu::item:selected { "
                     "background-color: #0078D4; color: white; }QMenu::icon { padding-left: 10px; }"));
    }

    void trayMenu()
    {
        QMenu menu;
        fillTrayMenu(&menu, recordingActions());
        checkMenu(&menu, {{":/res/logo.png", "快速截图", "quickCapture"},
                          {":/res/move.png", "全屏截图", "fullScreenCapture"},
                          {":/res/freeShot.png", "自由截图", "freeCapture"},
                          {":/res/longshot.png", "长截图", "longCapture"},
                          {":/res/magnify.png", "放大镜", "openMagnifier"},
                          {":/res/setting.png", "设置中心", "openSettings"},
                          {":/res/exit.png", "退出工具", "quit"}});
    }

    void launcherMenu()
    {
        std::unique_ptr<QMenu> menu = buildLauncherMenu(recordingActions());
        // Without a parent the unique_ptr is the only owner; a parent widget would delete the menu
        // as well.
        QVERIFY(!menu->parent());
        checkMenu(menu.get(), {{":/res/logo.png", "快速截图", "quickCapture"},
                               {":/res/move.png", "全屏截图", "fullScreenCapture"},
                               {":/res/freeShot.png", "自由截图", "freeCapture"},
                               {":/res/longshot.png", "长截图", "longCapture"},
                               {":/res/magnify.png", "放大镜", "openMagnifier"},
                               {":/res/setting.png", "参数设置", "openSettings"},
                               {":/res/hide.png", "隐藏浮窗", "hideFloatWindow"},
                               {":/res/exit.png", "退出软件", "quit"}});
        // Index 4 is the fifth entry, the magnifier.
        QCOMPARE(menu->actions().at(4)->toolTip(), QStringLiteral("快捷键：Alt+M"));
    }

    void missingCallbackIsHarmless()
    {
        QMenu menu;
        // No callback is set here. Nothing is compared either: the test passes when every trigger
        // returns.
        fillTrayMenu(&menu, ShellActions{});
        for (QAction *a : menu.actions())
            a->trigger();
    }

    void trayActivation_data()
    {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<TrayAction>("action");
        QTest::newRow("single click") << QSystemTrayIcon::Trigger << TrayAction::Capture;
        QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << TrayAction::FullScreenCapture;
        QTest::newRow("context") << QSystemTrayIcon::Context << TrayAction::None;
        QTest::newRow("middle") << QSystemTrayIcon::MiddleClick << TrayAction::None;
        QTest::newRow("unknown") << QSystemTrayIcon::Unknown << TrayAction::None;
    }

    void trayActivation()
    {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(TrayAction, action);
        QCOMPARE(trayActionFor(reason), action);
    }
};

// QMenu is a widget and needs the QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestShellMenus)
#include "tst_shellmenus.moc"
