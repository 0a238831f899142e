/*
 * Drives the quit questions, the settings dialog entry points and the launcher menu through real
 * modal windows, and checks both what they show and what they leave in the settings store. Each
 * call under test blocks until its window is answered, so a test first arms a ModalAnswer or a
 * timer, then makes the call, then compares the results. Most of the box tests share clickButton,
 * which records a message box in a SeenBox before clicking it. The tests also share the settings
 * store, which is cleared before each of them.
 */
#include "settings/settingsdialog.h"
#include "settings/settingsstore.h"
#include "shell/shellmenus.h"
#include "shell/shellprompts.h"
#include "tests/support/modalanswer.h"
#include "tests/support/testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

// QTest::addColumn and QFETCH carry these enums through QVariant, which needs them declared as
// metatypes before the class uses them.
Q_DECLARE_METATYPE(TrayQuitChoice)
Q_DECLARE_METATYPE(FloatQuitChoice)
Q_DECLARE_METATYPE(SettingsEntry)

class TestShellPrompts : public QObject
{
    Q_OBJECT

    struct SeenBox {
        QString title, text, defaultButton;
        QStringList buttons;
        // These starting values differ from what a proper box yields, so a box that never appeared
        // fails the checks.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // True means Esc closed the box. It starts true so that a test expecting Esc to be ignored
        // cannot pass without a box having been tried.
        bool escape = true;
    };

    // Answers the next message box by clicking the button at index, remembering what it showed.
    static std::unique_ptr<ModalAnswer> clickButton(SeenBox &seen, int index)
    {
        // The lambda keeps a reference to seen, so the caller must declare seen before the
        // returned answer and keep it alive as long. A failing QVERIFY in here only leaves the
        // lambda, not the test function.
        return std::make_unique<ModalAnswer>([&seen, index](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            for (QAbstractButton *b : box->buttons())
                seen.buttons << b->text();
            seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            // Esc must not close it.
            QTest::keyClick(box, Qt::Key_Escape);
            // The click follows only if Esc left the box open. The index counts in the order of
            // box->buttons(), the same order stored in seen.buttons, and must be within that list.
            seen.escape = !box->isVisible();
            if (box->isVisible()) box->buttons().at(index)->click();
        });
    }

private slots:
    void init()
    {
        // QtTest calls init before every test function and every data row, so the checks that no
        // key is stored see only what that one run wrote.
        SettingsStore::open()->clear();
        Autostart::clear();
    }

    void trayQuitBox_data()
    {
        QTest::addColumn<int>("index");
        // The answer expected when the button at index is clicked.
        QTest::addColumn<TrayQuitChoice>("choice");
        QTest::newRow("run in background") << 0 << TrayQuitChoice::RunInBackground;
        QTest::newRow("quit") << 1 << TrayQuitChoice::Quit;
    }

    void trayQuitBox()
    {
        QFETCH(int, index);
        QFETCH(TrayQuitChoice, choice);
        QWidget controller;
        SeenBox seen;
        // Armed before the question is asked, because askQuitFromTray returns only once the box
        // has been answered.
        auto answer = clickButton(seen, index);
        QCOMPARE(askQuitFromTray(&controller), choice);
        QCOMPARE(seen.title, QStringLiteral("操作提示："));
        QCOMPARE(seen.text,
                 QStringLiteral("你确定要退出Snipora工具吗？\n\n也可以选择后台继续运行哦！方便随时使用！"));
        QCOMPARE(seen.buttons, (QStringList{"后台运行", "退出"}));
        QCOMPARE(seen.defaultButton, QStringLiteral("后台运行"));
        QCOMPARE(seen.icon, QMessageBox::Information);
        QVERIFY(!seen.escape);
    }

    void floatQuitBox_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<FloatQuitChoice>("choice");
        // Whether the launcher should still be on screen after confirmQuitFromFloat got the same
        // click: hiding takes it away, cancelling leaves it.
        QTest::addColumn<bool>("launcherVisible");
        QTest::newRow("hide") << 0 << FloatQuitChoice::Hide << false;
        QTest::newRow("cancel") << 2 << FloatQuitChoice::Cancel << true;
    }

    void floatQuitBox()
    {
        QFETCH(int, index);
        QFETCH(FloatQuitChoice, choice);
        QFETCH(bool, launcherVisible);
        QWidget controller;
        QWidget launcher;
        launcher.show();
        SeenBox seen;
        auto answer = clickButton(seen, index);
        QCOMPARE(askQuitFromFloat(&controller), choice);
        QCOMPARE(seen.title, QStringLiteral("操作提示："));
        QCOMPARE(seen.text,
                 QStringLiteral("你确定要退出Snipora工具吗？\n\n也可以选择隐藏哦！方便你随时使用！"));
        QCOMPARE(seen.buttons, (QStringList{"隐藏", "退出", "取消"}));
        QCOMPARE(seen.defaultButton, QStringLiteral("隐藏"));
        QVERIFY(!seen.escape);

        // The launcher's quit item acts on the same answer; the setting is left alone.
        SeenBox again;
        auto answerAgain = clickButton(again, index);
        confirmQuitFromFloat(&controller, &launcher);
        QCOMPARE(launcher.isVisible(), launcherVisible);
        // init emptied the store, so a single key here would mean that hiding from the quit
        // question was made permanent, which is the job of hideFloatWindowForGood.
        QVERIFY(SettingsStore::open()->allKeys().isEmpty());
    }

    // The question says what quitting would lose: the pins, and how many hold unsaved marks.
    void quitNamesWhatIsLost_data()
    {
        QTest::addColumn<int>("pins");
        QTest::addColumn<int>("unsaved");
        QTest::addColumn<QString>("loss");
        QTest::newRow("nothing") << 0 << 0 << QString();
        // One pin with no unsaved marks gives the first clause alone; with 3 pins and 2 unsaved,
        // the second clause is added to the same sentence.
        QTest::newRow("one pin") << 1 << 0 << "退出会关闭桌面上的 1 张贴图。";
        QTest::newRow("three, two marked")
            << 3 << 2 << "退出会关闭桌面上的 3 张贴图，其中 2 张的标注尚未保存。";
    }
    void quitNamesWhatIsLost()
    {
        QFETCH(int, pins);
        QFETCH(int, unsaved);
        QFETCH(QString, loss);
        QuitLosses losses;
        losses.pins = pins;
        losses.unsavedPins = unsaved;
        QCOMPARE(quitLossText(losses), loss);
        for (bool tray : {true, false}) {
            QWidget controller;
            SeenBox seen;
            // Button 0 is the run-in-background choice in the tray box and the hide choice in the
            // float box, so one index answers both without choosing quit.
            auto answer = clickButton(seen, 0);
            if (tray)
                askQuitFromTray(&controller, losses);
            else
                askQuitFromFloat(&controller, losses);
            if (loss.isEmpty()) {
                // Both loss sentences contain this word, so its absence shows that no loss line
                // was added.
                QVERIFY(!seen.text.contains("贴图"));
            } else {
                // The loss has to be the last paragraph, set off by a blank line. The full text is
                // printed when the check fails.
                QVERIFY2(seen.text.endsWith("\n\n" + loss), qPrintable(seen.text));
            }
        }
    }

    // Each quit hotkey press asked again, stacking one box per press: one question at a time.
    void oneQuitQuestionAtATime()
    {
        QWidget controller;
        int seenBoxes = 0;
        // Starts at a value other than the expected Dismissed, so the check after the outer call
        // fails if the nested call never ran.
        FloatQuitChoice inner = FloatQuitChoice::Cancel;
        // Queued before the outer askQuitFromFloat below, and run by the event loop that call
        // spins while its box is open. The captured locals are still alive then, as the outer call
        // has not returned.
        QTimer::singleShot(0, [&] {
            // the question is up: two more presses
            QTRY_VERIFY(QApplication::activeModalWidget());
            // With a question already open, this returns Dismissed at once rather than waiting for
            // an answer.
            inner = askQuitFromFloat(&controller);
            const FloatQuitChoice third = askQuitFromFloat(&controller);
            QCOMPARE(third, FloatQuitChoice::Dismissed);
            // Each visible message box adds 1 to the count, so the expected total of 1 means the
            // two extra presses opened none.
            for (QWidget *w : QApplication::topLevelWidgets())
                seenBoxes += qobject_cast<QMessageBox *>(w) && w->isVisible();
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Index 2 is the cancel button, which is why the outer call returns Cancel.
            box->buttons().at(2)->click();
        });
        QCOMPARE(askQuitFromFloat(&controller), FloatQuitChoice::Cancel);
        QCOMPARE(inner, FloatQuitChoice::Dismissed);
        QCOMPARE(seenBoxes, 1);
        // and once answered, the next press asks again
        SeenBox seen;
        auto answer = clickButton(seen, 2);
        QCOMPARE(askQuitFromFloat(&controller), FloatQuitChoice::Cancel);
        QCOMPARE(seen.buttons.size(), 3);
    }

    void openSettingsSequence_data()
    {
        QTest::addColumn<SettingsEntry>("entry");
        QTest::addColumn<bool>("save");
        // The expected order of events: the first callback, the dialog itself, then the second
        // callback. Only a save from the launcher entry runs the second callback twice.
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("tray, saved") << SettingsEntry::Tray << true
                                     << QStringList{"unregister", "exec", "load"};
        QTest::newRow("tray, closed")
            << SettingsEntry::Tray << false << QStringList{"unregister", "exec", "load"};
        QTest::newRow("launcher, saved")
            << SettingsEntry::Launcher << true << QStringList{"unregister", "exec", "load", "load"};
        QTest::newRow("launcher, closed")
            << SettingsEntry::Launcher << false << QStringList{"unregister", "exec", "load"};
        QTest::newRow("toolbar, saved")
            << SettingsEntry::Toolbar << true << QStringList{"unregister", "exec", "load"};
    }

    void openSettingsSequence()
    {
        QFETCH(SettingsEntry, entry);
        QFETCH(bool, save);
        QFETCH(QStringList, calls);
        QWidget controller;
        QStringList seen;
        // QPointer turns null when the dialog is deleted, which lets the test check its lifetime
        // after the call.
        QPointer<SettingsDialog> shown;
        ModalAnswer answer([&](QWidget *modal) {
            shown = qobject_cast<SettingsDialog *>(modal);
            QVERIFY(shown);
            QCOMPARE(shown->parentWidget(), &controller);
            seen << "exec";
            // The width is changed in both cases, so the closed rows prove that the edit is
            // dropped: 8px is read back after a save, the default 4px after a close.
            shown->widthCombo()->setCurrentText(QStringLiteral("8px"));
            if (save)
                shown->saveButton()->click();
            else
                shown->reject();
        });
        openSettingsDialog(
            &controller, entry, [&] { seen << "unregister"; }, [&] { seen << "load"; });
        QCOMPARE(seen, calls);
        QVERIFY(!shown); // destroyed when the entry ends
        QCOMPARE(SettingsStore::read(SettingKey::DefaultWidth).toString(), QString(save ? "8px" : "4px"));
        QCOMPARE(SettingsStore::open()->allKeys().isEmpty(), !save);
    }

    void hideForGoodStoresLauncherOff()
    {
        {
            // The block lets s go out of scope before the call under test opens the store for
            // itself.
            auto s = SettingsStore::open();
            SettingsStore::write(*s, SettingKey::DefaultWidth, QStringLiteral("12px"));
            SettingsStore::write(*s, SettingKey::HotkeyQuit, QString());
        }
        QWidget controller;
        QWidget launcher;
        launcher.show();
        hideFloatWindowForGood(&controller, &launcher);
        QVERIFY(!launcher.isVisible());
        QCOMPARE(SettingsStore::read(SettingKey::FloatWindow).toBool(), false);
        // Everything else is stored as it was loaded.
        QCOMPARE(SettingsStore::read(SettingKey::DefaultWidth).toString(), QStringLiteral("12px"));
        // The color and the capture hotkey were not written above, so these two compare against
        // defaults, while the width and the quit hotkey compare against stored values.
        QCOMPARE(SettingsStore::read(SettingKey::DefaultColor).toString(), QStringLiteral("#ff0000"));
        QCOMPARE(SettingsStore::read(SettingKey::HotkeyQuit).toString(), QString());
        QCOMPARE(SettingsStore::read(SettingKey::HotkeyCapture).toString(), QStringLiteral("Alt+X"));
        QVERIFY(controller.findChildren<SettingsDialog *>().isEmpty());

        // A new dialog must pick up the stored choice, not just the launcher that was hidden.
        SettingsDialog later;
        QVERIFY(!later.floatWindowCheck()->isChecked());
    }

    void hideForGoodWithStoredConflict()
    {
        {
            auto s = SettingsStore::open();
            // This is the only key stored, so the clash is with a hotkey still at its default.
            SettingsStore::write(*s, SettingKey::HotkeyCapture, QStringLiteral("Alt+Q"));
        }
        QWidget controller;
        QWidget launcher;
        launcher.show();
        QString warning;
        ModalAnswer answer([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            warning = box->text();
            box->accept();
        });
        hideFloatWindowForGood(&controller, &launcher);
        QCOMPARE(warning, QStringLiteral("快捷键设置存在冲突，请检查并重新设置！"));
        QVERIFY(!launcher.isVisible());
        // The conflict blocks the whole save: the launcher is hidden for now, but the setting
        // still reads true and the store holds nothing beyond the key written above.
        QCOMPARE(SettingsStore::read(SettingKey::FloatWindow).toBool(), true);
        QCOMPARE(SettingsStore::open()->allKeys(), QStringList{"hotkeyCapture"});
    }

    void launcherMenuRunsChosenItem()
    {
        QStringList calls;
        ShellActions actions;
        actions.hideFloatWindow = [&] { calls << "hide"; };
        actions.quickCapture = [&] { calls << "capture"; };
        QPointer<QMenu> opened;
        // The delay gives runLauncherMenu, which blocks below, time to put its menu on screen.
        QTimer::singleShot(200, [&] {
            opened = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(opened);
            // Without a parent, no other object would delete the menu, so the last check of this
            // test matters.
            QVERIFY(!opened->parent());
            // The position counts every entry in actions(), separators included, so adding or
            // moving a menu item means changing this index.
            QAction *hide = opened->actions().at(6);
            QTest::mouseClick(opened, Qt::LeftButton, {}, opened->actionGeometry(hide).center());
        });
        runLauncherMenu(QPoint(100, 100), actions);
        QCOMPARE(calls, QStringList{"hide"});
        QVERIFY(!opened); // discarded when it returns
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included at the end,
// after the class definition.
SNIPORA_PRIVATE_HOME_TEST_MAIN(TestShellPrompts)
#include "tst_shellprompts.moc"
