/*
 * Works the settings dialog as a user would and compares the outcome with the settings store and
 * the autostart entry. A dialog fills its fields from the store when it is built, so a test writes
 * its stored values first, and a round trip needs a second dialog. Saving may open a modal box
 * that holds up the click, so a ModalAnswer must be in place beforehand to answer it from the
 * event loop. Tests that type keys first wait until the window is active and the editor has focus,
 * since the keys are meant for a focused editor.
 */
#include "settings/hotkeyedit.h"
#include "settings/settingsdialog.h"
#include "settings/settingsstore.h"
#include "settings/textservicesgroup.h"
#include "tests/support/modalanswer.h"
#include "tests/support/testmain.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QSpinBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolTip>
#include <QTranslator>

using SettingsStore::keyName;

// The order counts: lists of six hotkeys in the tests are matched to these keys by index, so index
// 3 is HotkeyClearCapture with the default "Alt+D" and index 4 is HotkeyLongCapture with "Alt+S".
// The magnifier's hotkey is not among them.
static const SettingKey editedKeys[] = {SettingKey::HotkeyCapture,     SettingKey::HotkeyFullScreenEdit,
                                        SettingKey::HotkeyFreeCapture, SettingKey::HotkeyClearCapture,
                                        SettingKey::HotkeyLongCapture, SettingKey::HotkeyQuit};

// QtTest runs the private slots that take no arguments and return nothing. The helpers up here are
// no slots, and runContextMenuEntry() further down takes arguments, so none of them is run as a
// test.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

    static void store(SettingKey key, const QVariant &value)
    {
        auto s = SettingsStore::open();
        SettingsStore::write(*s, key, value);
    }
    // Names only the keys really written. This tells a setting left at its default from one that
    // was saved.
    static QStringList storedKeys() { return SettingsStore::open()->allKeys(); }
    // Gives the value as text. Where it matters whether a key was written at all, as with an empty
    // hotkey, the tests ask storedKeys() as well.
    static QString stored(SettingKey key) { return SettingsStore::read(key).toString(); }

    // Uses the editors' setter and sends no key events. The strings follow the order of
    // editedKeys, and an empty string empties the editor.
    static void setHotkeys(SettingsDialog &dialog, const QStringList &six)
    {
        for (int i = 0; i < 6; ++i)
            dialog.hotkeyEditor(editedKeys[i])->setKeySequence(QKeySequence::fromString(six[i]));
    }

    // Clicks save and returns the warning box's title and text, or empty strings when none came.
    static QStringList clickSaveCatchingWarning(SettingsDialog &dialog)
    {
        QStringList seen;
        // The dialog itself is excluded, so that it cannot be mistaken for the box if it is modal.
        ModalAnswer answer(
            [&seen](QWidget *modal) {
                if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                    seen << box->windowTitle() << box->text();
                    // Closes the box and so ends its event loop; without this the click below
                    // would not return.
                    box->accept();
                }
            },
            &dialog);
        // Returns once the save is through, box included, so `seen` is complete by the next line.
        dialog.saveButton()->click();
        return seen;
    }

private slots:
    // Runs before every data row too. The autostart entry lives outside the store and needs
    // clearing on its own.
    void init()
    {
        SettingsStore::open()->clear();
        Autostart::clear();
    }

    // Fixes the wording and the grid positions, so a change to either in the dialog has to be made
    // here as well.
    void layoutAndTexts()
    {
        SettingsDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设置中心 - Snipora v1.3"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.minimumWidth(), 200);
        QCOMPARE(dialog.autoStartCheck()->text(), QStringLiteral("开机自动启动"));
        QCOMPARE(dialog.floatWindowCheck()->text(), QStringLiteral("开启浮动菜单"));
        QCOMPARE(dialog.saveButton()->text(), QStringLiteral("保存设置"));

        QStringList groups;
        // Group boxes nested deeper are left out; only those directly in the dialog are compared,
        // in order.
        for (QGroupBox *g : dialog.findChildren<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly))
            groups << g->title();
        QCOMPARE(groups,
                 (QStringList{QStringLiteral("🚀 通用设置"),
                              QStringLiteral("⌨️ 快捷键设置（先点击，再按组合键设置）"),
                              QStringLiteral("🖊️ 默认参数")}));

        // Each label sits left of its editor, is its buddy and shares one fixed width.
        auto *grid =
            dialog.hotkeyEditor(SettingKey::HotkeyCapture)->parentWidget()->findChild<QGridLayout *>();
        QVERIFY(grid);
        // The label sits in `column` and its editor in the column to the right: 0 and 1 form the
        // left pair, 2 and 3 the right one. The & gives the label a shortcut, which moves focus to
        // its buddy.
        const struct {
            const char *text;
            SettingKey key;
            int row, column;
        } cells[] = {{"&快速截图:", SettingKey::HotkeyCapture, 0, 0},
                     {"&全屏截图:", SettingKey::HotkeyFullScreenEdit, 0, 2},
                     {"&任意截图:", SettingKey::HotkeyFreeCapture, 1, 0},
                     {"&截取长图:", SettingKey::HotkeyLongCapture, 1, 2},
                     {"&清除画布:", SettingKey::HotkeyClearCapture, 2, 0},
                     {"&关闭退出:", SettingKey::HotkeyQuit, 2, 2}};
        int width = -1;
        for (const auto &c : cells) {
            auto *label = qobject_cast<QLabel *>(grid->itemAtPosition(c.row, c.column)->widget());
            QVERIFY(label);
            QCOMPARE(label->text(), QString::fromUtf8(c.text));
            QCOMPARE(label->buddy(), dialog.hotkeyEditor(c.key));
            QCOMPARE(grid->itemAtPosition(c.row, c.column + 1)->widget(), dialog.hotkeyEditor(c.key));
            // Equal minimum and maximum mean a fixed width.
            QCOMPARE(label->minimumWidth(), label->maximumWidth());
            // Measured once, from the first label, and then held against all six: the width of the
            // text plus 16 pixels. The measured text ends in a full-width colon, unlike the
            // labels.
            if (width < 0) width = label->fontMetrics().horizontalAdvance(QStringLiteral("快速截图：")) + 16;
            QCOMPARE(label->maximumWidth(), width);
            QCOMPARE(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        }
        // Only the editor columns stretch, so a wider dialog gives its extra room to the editors.
        QCOMPARE(grid->columnStretch(1), 1);
        QCOMPARE(grid->columnStretch(3), 1);
        QCOMPARE(grid->columnStretch(0), 0);

        // A side is 25 pixels at 96 dpi and grows with the resolution, rounded down: at 120 dpi 25
        // * 120 / 96 is 31.25, which gives 31.
        const int side = int(25 * dialog.logicalDpiX() / 96.0);
        QCOMPARE(dialog.colorChooserButton()->size(), QSize(side, side));
        QStringList items;
        for (int i = 0; i < dialog.widthCombo()->count(); ++i)
            items << dialog.widthCombo()->itemText(i);
        QCOMPARE(items, (QStringList{"2px", "4px", "6px", "8px", "12px", "15px"}));
    }

    // With an empty store each field shows its built-in default.
    void fillsFromDefaults()
    {
        SettingsDialog dialog;
        QCOMPARE(dialog.autoStartCheck()->isChecked(), false);
        QCOMPARE(dialog.floatWindowCheck()->isChecked(), true);
        const QStringList expected{"Alt+X", "Alt+A", "Ctrl+Alt+X", "Alt+D", "Alt+S", "Alt+Q"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(dialog.hotkeyEditor(editedKeys[i])->keySequence().toString(QKeySequence::PortableText),
                     expected[i]);
        QCOMPARE(dialog.chosenColor(), QColor(Qt::red));
        QCOMPARE(dialog.colorChooserButton()->styleSheet(),
                 QStringLiteral("background-color: #ff0000; border: 1px solid gray;"));
        QCOMPARE(dialog.widthCombo()->currentText(), QStringLiteral("4px"));
        // Merely opening a dialog must not write the defaults into the store.
        QVERIFY(storedKeys().isEmpty());
    }

    // Width and colour are stored as text; the shown columns hold what the dialog makes of them.
    // "7px" is not offered and lies equally far from 6 and 8, so "6px" is shown. Colours may be
    // hex in either case or a name.
    void fillsFromStore_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("shownWidth");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QColor>("shownColor");
        QTest::newRow("odd width shows the nearest offered, the smaller on a tie")
            << "7px"
            << "6px"
            << "#00FF00" << QColor(0, 255, 0);
        QTest::newRow("listed width") << "12px"
                                      << "12px"
                                      << "#1a2b3c" << QColor(0x1a, 0x2b, 0x3c);
        QTest::newRow("upper-case width is no width: the default") << "4PX"
                                                                   << "4px"
                                                                   << "blue" << QColor(Qt::blue);
    }

    void fillsFromStore()
    {
        QFETCH(QString, width);
        QFETCH(QString, shownWidth);
        QFETCH(QString, color);
        QFETCH(QColor, shownColor);
        store(SettingKey::DefaultWidth, width);
        store(SettingKey::DefaultColor, color);
        // Both switches are stored as the opposite of their defaults, so the checks below can only
        // pass if the store was read.
        store(SettingKey::AutoStart, true);
        store(SettingKey::FloatWindow, false);
        // An empty stored hotkey means none at all; the editor must stay empty and not fall back
        // to "Alt+Q".
        store(SettingKey::HotkeyQuit, QString());
        store(SettingKey::HotkeyLongCapture, QStringLiteral("Shift+F5"));
        SettingsDialog dialog;
        QCOMPARE(dialog.widthCombo()->currentText(), shownWidth);
        QCOMPARE(dialog.chosenColor(), shownColor);
        QVERIFY(dialog.autoStartCheck()->isChecked());
        QVERIFY(!dialog.floatWindowCheck()->isChecked());
        QVERIFY(dialog.hotkeyEditor(SettingKey::HotkeyQuit)->keySequence().isEmpty());
        QCOMPARE(dialog.hotkeyEditor(SettingKey::HotkeyLongCapture)->keySequence(),
                 QKeySequence(Qt::SHIFT + Qt::Key_F5));
    }

    // Changes the colour, the width, the floating menu and all six hotkeys, then checks each of
    // them in the store after a single save.
    void saveWritesEveryValue()
    {
        SettingsDialog dialog;
        QSignalSpy updated(&dialog, &SettingsDialog::settingsUpdated);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Blue through the colour chooser.
        ModalAnswer answer([](QWidget *modal) {
            // A QVERIFY that fails in here leaves only the lambda, not the test function.
            auto *chooser = qobject_cast<QColorDialog *>(modal);
            QVERIFY(chooser);
            // The chooser must open on the colour currently set, here the default red.
            QCOMPARE(chooser->currentColor(), QColor(Qt::red));
            chooser->setCurrentColor(QColor(0x12, 0xAB, 0xEF));
            // Ends the chooser's event loop, so that the click on the colour button can return.
            chooser->accept();
        });
        dialog.colorChooserButton()->click();
        QCOMPARE(dialog.chosenColor(), QColor(0x12, 0xAB, 0xEF));
        QCOMPARE(dialog.colorChooserButton()->styleSheet(),
                 QStringLiteral("background-color: #12abef; border: 1px solid gray;"));

        dialog.widthCombo()->setCurrentText(QStringLiteral("15px"));
        dialog.floatWindowCheck()->setChecked(false);
        setHotkeys(dialog, {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6"});
        // An empty list means that no box came up. The answer object above has stopped its timer
        // by now and does not interfere.
        QCOMPARE(clickSaveCatchingWarning(dialog), QStringList());

        // A good save announces itself exactly once, then accepts and hides the dialog.
        QCOMPARE(updated.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        // The colour is stored in lower case whatever its source: 0x12, 0xAB, 0xEF becomes
        // "#12abef".
        QCOMPARE(stored(SettingKey::DefaultColor), QStringLiteral("#12abef"));
        QCOMPARE(stored(SettingKey::DefaultWidth), QStringLiteral("15px"));
        QCOMPARE(SettingsStore::read(SettingKey::FloatWindow).toBool(), false);
        QCOMPARE(SettingsStore::read(SettingKey::AutoStart).toBool(), false);
        QStringList hotkeys;
        for (SettingKey k : editedKeys)
            hotkeys << stored(k);
        QCOMPARE(hotkeys, (QStringList{"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6"}));
        // The save leaves alone what was not edited: the magnifier's hotkey is not one of the six,
        // and the API key was not touched.
        QVERIFY(!storedKeys().contains(keyName(SettingKey::HotkeyMagnify)));
        QVERIFY(!storedKeys().contains(keyName(SettingKey::ApiKey)));
    }

    // The inner block destroys the first dialog, so the second can know the choice only from the
    // store.
    void logicalSizeOutputRoundTrip()
    {
        {
            SettingsDialog dialog;
            QCOMPARE(dialog.logicalSizeCheck()->text(), QStringLiteral("按逻辑尺寸输出"));
            QVERIFY(!dialog.logicalSizeCheck()->isChecked());
            dialog.logicalSizeCheck()->setChecked(true);
            QCOMPARE(clickSaveCatchingWarning(dialog), QStringList());
        }
        QCOMPARE(SettingsStore::read(SettingKey::LogicalSizeOutput).toBool(), true);
        SettingsDialog again;
        QVERIFY(again.logicalSizeCheck()->isChecked());
    }

    // The long screenshot's height limit is set in the dialog; an untouched value is not written,
    // so it keeps following the default.
    void longShotHeightLimitRoundTrip()
    {
        {
            SettingsDialog dialog;
            auto *box = dialog.findChild<QSpinBox *>(QStringLiteral("longShotHeightLimit"));
            QVERIFY(box);
            QCOMPARE(box->value(), 20000);
            QCOMPARE(clickSaveCatchingWarning(dialog), QStringList());
        }
        // Asks for the key itself, because a value read back would not show whether it had been
        // written.
        QVERIFY(!SettingsStore::open()->contains(QStringLiteral("longShotHeightLimit")));
        {
            SettingsDialog dialog;
            auto *box = dialog.findChild<QSpinBox *>(QStringLiteral("longShotHeightLimit"));
            box->setValue(60000);
            QCOMPARE(clickSaveCatchingWarning(dialog), QStringList());
        }
        QCOMPARE(SettingsStore::read(SettingKey::LongShotHeightLimit).toInt(), 60000);
        SettingsDialog again;
        QCOMPARE(again.findChild<QSpinBox *>(QStringLiteral("longShotHeightLimit"))->value(), 60000);
    }

    // The warning follows each edit without a save. It shows for the built-in address and for an
    // empty field, and goes away for another server.
    void builtInTranslationAddressIsFlagged()
    {
        SettingsDialog dialog;
        dialog.show();
        TextServicesGroup *group = dialog.textServicesGroup();
        QLabel *warning = group->translateWarningLabel();
        // isVisibleTo() asks whether the label would show if its group did, so the answer does not
        // depend on the group being on screen.
        QVERIFY(warning->isVisibleTo(group));
        QVERIFY(warning->text().contains(QStringLiteral("尚未配置翻译服务器")));
        group->translateServerEdit()->setText(QStringLiteral("http://10.0.0.6:5000/"));
        QVERIFY(!warning->isVisibleTo(group));
        group->translateServerEdit()->setText(QStringLiteral("http://127.0.0.1:8199"));
        QVERIFY(warning->isVisibleTo(group));
        group->translateServerEdit()->clear();
        QVERIFY(warning->isVisibleTo(group));
    }

    // Goes from the local engine to a server and back, with a new dialog for each step, so that
    // each starts from what the one before stored.
    void textServicesRoundTrip()
    {
        {
            SettingsDialog dialog;
            TextServicesGroup *group = dialog.textServicesGroup();
            QVERIFY(group->localEngineButton()->isChecked());
            // The server address can be edited only while the server engine is chosen.
            QVERIFY(!group->ocrServerEdit()->isEnabled());
            QCOMPARE(group->languagesBox()->currentText(), QStringLiteral("chi_sim+eng"));
            QCOMPARE(group->apiKeyEdit()->text(), QStringLiteral("zrmc205814"));
            group->serverEngineButton()->setChecked(true);
            QVERIFY(group->ocrServerEdit()->isEnabled());
            // The blanks at both ends must be gone from the stored address.
            group->ocrServerEdit()->setText(QStringLiteral(" http://10.0.0.5:8089/api/tr-run/ "));
            group->translateServerEdit()->setText(QStringLiteral("http://10.0.0.6:5000/"));
            group->apiKeyEdit()->setText(QStringLiteral("k-123"));
            QCOMPARE(clickSaveCatchingWarning(dialog), QStringList());
        }
        QCOMPARE(stored(SettingKey::OcrServerUrl), QStringLiteral("http://10.0.0.5:8089/api/tr-run/"));
        QCOMPARE(stored(SettingKey::TranslateServerUrl), QStringLiteral("http://10.0.0.6:5000/"));
        QCOMPARE(stored(SettingKey::ApiKey), QStringLiteral("k-123"));
        QVERIFY(!storedKeys().contains(keyName(SettingKey::OcrLanguages))); // unchanged, not written
        {
            SettingsDialog dialog;
            TextServicesGroup *group = dialog.textServicesGroup();
            QVERIFY(group->serverEngineButton()->isChecked());
            QCOMPARE(group->ocrServerEdit()->text(), QStringLiteral("http://10.0.0.5:8089/api/tr-run/"));
            // The address field still holds text at this point, yet the save has to store an empty
            // address.
            group->localEngineButton()->setChecked(true);
            group->languagesBox()->setCurrentText(QStringLiteral("eng"));
            QCOMPARE(clickSaveCatchingWarning(dialog), QStringList());
        }
        // Local engine: the empty address is what selects it.
        QCOMPARE(stored(SettingKey::OcrServerUrl), QString());
        QCOMPARE(stored(SettingKey::OcrLanguages), QStringLiteral("eng"));
    }

    // A colour picked in the chooser must not reach the dialog when the chooser is cancelled; the
    // default red stays.
    void chooserCancelKeepsColour()
    {
        SettingsDialog dialog;
        ModalAnswer answer([](QWidget *modal) {
            auto *chooser = qobject_cast<QColorDialog *>(modal);
            QVERIFY(chooser);
            chooser->setCurrentColor(Qt::blue);
            chooser->reject();
        });
        dialog.colorChooserButton()->click();
        QCOMPARE(dialog.chosenColor(), QColor(Qt::red));
    }

    // A save without any edits leaves the default colour in the same lower-case hex form that the
    // button's style sheet uses.
    void defaultRedIsStoredLowerCase()
    {
        SettingsDialog dialog;
        QCOMPARE(clickSaveCatchingWarning(dialog), QStringList());
        QCOMPARE(stored(SettingKey::DefaultColor), QStringLiteral("#ff0000"));
        QCOMPARE(stored(SettingKey::DefaultWidth), QStringLiteral("4px"));
    }

    // The lists follow the order of editedKeys. Equal combinations conflict wherever they stand,
    // while empty ones never clash with each other, because an empty editor means no hotkey.
    void hotkeyConflicts_data()
    {
        QTest::addColumn<QStringList>("six");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("two equal") << QStringList{"Alt+X", "Alt+A", "Alt+X", "Alt+D", "Alt+S", "Alt+Q"}
                                   << true;
        QTest::newRow("first and last")
            << QStringList{"Alt+Q", "Alt+A", "Ctrl+Alt+X", "Alt+D", "Alt+S", "Alt+Q"} << true;
        QTest::newRow("two empty") << QStringList{"", "Alt+A", "", "Alt+D", "Alt+S", "Alt+Q"} << false;
        QTest::newRow("all empty") << QStringList{"", "", "", "", "", ""} << false;
        // These six all differ; the clash is with the magnifier, which holds "Alt+M" by default.
        QTest::newRow("magnifier default")
            << QStringList{"Alt+M", "Alt+A", "Ctrl+Alt+X", "Alt+D", "Alt+S", "Alt+Q"} << true;
    }

    void hotkeyConflicts()
    {
        QFETCH(QStringList, six);
        QFETCH(bool, conflict);
        SettingsDialog dialog;
        QSignalSpy updated(&dialog, &SettingsDialog::settingsUpdated);
        // Turned on so that the test can see whether a rejected save leaves the autostart entry
        // alone too.
        dialog.autoStartCheck()->setChecked(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        setHotkeys(dialog, six);
        const QStringList warning = clickSaveCatchingWarning(dialog);
        if (conflict) {
            QCOMPARE(warning, (QStringList{"操作提示", "快捷键设置存在冲突，请检查并重新设置！"}));
            // Not one key may be stored, so the conflict has to be found before the first write.
            QVERIFY(storedKeys().isEmpty());
            QVERIFY(!Autostart::isSet());
            QCOMPARE(updated.count(), 0);
            QVERIFY(dialog.isVisible());
            // The clashing hotkey stays in its editor for the user to correct.
            QCOMPARE(dialog.hotkeyEditor(SettingKey::HotkeyCapture)->keySequence().toString(), six[0]);
        } else {
            QCOMPARE(warning, QStringList());
            QCOMPARE(updated.count(), 1);
            for (int i = 0; i < 6; ++i)
                QCOMPARE(stored(editedKeys[i]), six[i]);
            // stored() gives an empty string for the "all empty" row, so the presence of the key
            // is what shows that the empty hotkey was really written.
            QVERIFY(storedKeys().contains(keyName(SettingKey::HotkeyCapture)));
            QVERIFY(Autostart::isSet());
        }
    }

    // Turns the entry on in one dialog and off in the next, which also shows that the box is
    // filled from the saved state.
    void autostartFollowsCheckBox()
    {
        {
            SettingsDialog dialog;
            dialog.autoStartCheck()->setChecked(true);
            clickSaveCatchingWarning(dialog);
        }
        QVERIFY(Autostart::isSet());
        QFile entry(Autostart::entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The entry has to start the program that is running, which here is the test itself.
        QVERIFY(QString::fromUtf8(entry.readAll()).contains(QCoreApplication::applicationFilePath()));
        entry.close();
        {
            SettingsDialog dialog;
            QVERIFY(dialog.autoStartCheck()->isChecked());
            dialog.autoStartCheck()->setChecked(false);
            clickSaveCatchingWarning(dialog);
        }
        QVERIFY(!Autostart::isSet());
        QCOMPARE(SettingsStore::read(SettingKey::AutoStart).toBool(), false);
    }

    // One combination at a time: a second press starts again, so what is shown is what is stored.
    void editorRecordsOneCombination()
    {
        SettingsDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        HotkeyEdit *edit = dialog.hotkeyEditor(SettingKey::HotkeyClearCapture);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // Starts from an empty field, so that what is recorded comes from the keys below and not
        // from the default.
        edit->clear();
        QSignalSpy finished(edit, &QKeySequenceEdit::editingFinished);
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(edit->keySequence().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Shift+Z"));
        // The recording must end with the first combination. A plain QKeySequenceEdit waits about
        // a second for further keys before it reports the end.
        QCOMPARE(finished.count(), 1);
        QTest::keyClick(edit, Qt::Key_K, Qt::AltModifier);
        // A plain QKeySequenceEdit would append the second press and give a sequence of two; here
        // it must replace the first.
        QCOMPARE(edit->keySequence().count(), 1);
        QCOMPARE(edit->keySequence().toString(QKeySequence::PortableText), QStringLiteral("Alt+K"));
        // The text field inside the editor has to show the same combination as the sequence it
        // holds.
        QCOMPARE(edit->findChild<QLineEdit *>()->text(), QStringLiteral("Alt+K"));
        clickSaveCatchingWarning(dialog);
        QCOMPARE(stored(SettingKey::HotkeyClearCapture), QStringLiteral("Alt+K"));
    }

    // Keys the system cannot grab are refused as they are typed instead of saved to never fire.
    void editorRefusesKeysWithoutGrab_data()
    {
        // `result` is what the editor holds after the key. For a refused key that is "Alt+X", the
        // default it had before.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Ctrl+keypad plus")
            << int(Qt::Key_Plus) << int(Qt::ControlModifier | Qt::KeypadModifier) << "Alt+X" << true;
        QTest::newRow("Alt+keypad minus")
            << int(Qt::Key_Minus) << int(Qt::AltModifier | Qt::KeypadModifier) << "Alt+X" << true;
        // With Shift held, the key arrives as the character it types and not as the digit 1.
        // "Ctrl+Alt+9" below arrives as a digit and is accepted.
        QTest::newRow("Ctrl+Shift+1 typed as !")
            << int(Qt::Key_Exclam) << int(Qt::ControlModifier | Qt::ShiftModifier) << "Alt+X" << true;
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << "Alt+X" << true;
        QTest::newRow("Ctrl+F5") << int(Qt::Key_F5) << int(Qt::ControlModifier) << "Ctrl+F5" << false;
        QTest::newRow("Ctrl+Alt+Space")
            << int(Qt::Key_Space) << int(Qt::ControlModifier | Qt::AltModifier) << "Ctrl+Alt+Space" << false;
        QTest::newRow("Ctrl+Alt+9") << int(Qt::Key_9) << int(Qt::ControlModifier | Qt::AltModifier)
                                    << "Ctrl+Alt+9" << false;
    }
    // Sends the key to a focused editor, then checks the field, the refusal signal, the tooltip
    // and finally the stored value.
    void editorRefusesKeysWithoutGrab()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, result);
        QFETCH(bool, refused);
        SettingsDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        HotkeyEdit *edit = dialog.hotkeyEditor(SettingKey::HotkeyCapture);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QSignalSpy refusals(edit, &HotkeyEdit::keyRefused);
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->keySequence().toString(QKeySequence::PortableText), result);
        QCOMPARE(refusals.count(), refused ? 1 : 0);
        if (refused) {
            QTRY_VERIFY(QToolTip::isVisible());
            // This refusal has its own message; keys that merely lack a modifier are expected to
            // show refusalMessage().
            QCOMPARE(QToolTip::text(), HotkeyEdit::noSuchKeyMessage());
        }
        // The tooltip is shared by the whole application, so it is hidden before the next row
        // looks for its own.
        QToolTip::hideText();
        // Saving shows that a refused key did not get into the store by another way: the store
        // must hold what the field shows.
        clickSaveCatchingWarning(dialog);
        QCOMPARE(stored(SettingKey::HotkeyCapture), result);
    }

    // The magnifier's stored hotkey is registered beside the six: giving it to another action
    // is a conflict that names it.
    void magnifierHotkeyConflicts_data()
    {
        QTest::addColumn<QString>("magnifier"); // stored; empty: never stored (the default Alt+M)
        QTest::addColumn<QString>("quick");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("default Alt+M") << QString() << "Alt+M" << true;
        QTest::newRow("stored Alt+N") << "Alt+N"
                                      << "Alt+N" << true;
        // Once the magnifier has moved to "Alt+N", its default "Alt+M" is free for another action.
        QTest::newRow("moved away") << "Alt+N"
                                    << "Alt+M" << false;
    }
    void magnifierHotkeyConflicts()
    {
        QFETCH(QString, magnifier);
        QFETCH(QString, quick);
        QFETCH(bool, conflict);
        // Storing an empty string would mean that the magnifier has no hotkey; leaving the key out
        // keeps its default.
        if (!magnifier.isEmpty()) store(SettingKey::HotkeyMagnify, magnifier);
        SettingsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.hotkeyEditor(SettingKey::HotkeyCapture)->setKeySequence(QKeySequence::fromString(quick));
        QString informative;
        QStringList seen;
        // clickSaveCatchingWarning() returns only title and text. The informative text, which
        // names the clash, has to be collected here.
        ModalAnswer answer(
            [&](QWidget *modal) {
                if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                    seen << box->windowTitle() << box->text();
                    informative = box->informativeText();
                    box->accept();
                }
            },
            &dialog);
        dialog.saveButton()->click();
        if (conflict) {
            QCOMPARE(seen, (QStringList{"操作提示", "快捷键设置存在冲突，请检查并重新设置！"}));
            // The explanation must name both the combination and the magnifier that holds it.
            QVERIFY2(informative.contains(quick) && informative.contains("放大镜"), qPrintable(informative));
            QVERIFY(dialog.isVisible());
            QVERIFY(!storedKeys().contains(keyName(SettingKey::HotkeyCapture)));
        } else {
            QCOMPARE(seen, QStringList());
            QCOMPARE(stored(SettingKey::HotkeyCapture), quick);
        }
    }

    // Pins and the launcher stay on top: the dialog does too, or they would cover it.
    void staysAboveThePins()
    {
        SettingsDialog dialog;
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    }

    // A combination another program holds is named in the dialog when it opens and when it is
    // typed, and the save asks before storing a hotkey that would never fire.
    void hotkeyHeldElsewhereIsNamed_data()
    {
        QTest::addColumn<bool>("saveAnyway");
        QTest::newRow("back to editing") << false;
        QTest::newRow("save anyway") << true;
    }
    void hotkeyHeldElsewhereIsNamed()
    {
        QFETCH(bool, saveAnyway);
        // The hotkey has to be held by another process, as a grab by the test itself would not be
        // one held elsewhere. HOTKEY_HOLDER names the helper program to start.
        QProcess holder;
        holder.start(QStringLiteral(HOTKEY_HOLDER), {QStringLiteral("--hold-hotkey")});
        QVERIFY(holder.waitForStarted());
        QVERIFY(holder.waitForReadyRead(10000));
        // The helper prints this line when it has the hotkey. Opening the dialog earlier would be
        // a race.
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        // A failing check returns early; the guard still stops the helper, which would otherwise
        // keep the hotkey for the tests that follow.
        const auto stop = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished();
        });
        // Stored before the dialog is built, so that the note has to be there from the start
        // without any typing.
        store(SettingKey::HotkeyQuit, "Alt+Shift+F7");
        SettingsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.heldHotkeysNote()->isVisible());
        // Both the combination and the action it belongs to must be named.
        QVERIFY2(dialog.heldHotkeysNote()->text().contains("Alt+Shift+F7") &&
                     dialog.heldHotkeysNote()->text().contains("关闭退出"),
                 qPrintable(dialog.heldHotkeysNote()->text()));
        // a free combination takes the note away, the held one brings it back
        dialog.hotkeyEditor(SettingKey::HotkeyQuit)->setKeySequence(QKeySequence::fromString("Ctrl+Alt+F8"));
        QVERIFY(dialog.heldHotkeysNote()->isHidden());
        // The quit editor has given this combination up by now, so the save meets a held hotkey
        // and not a conflict between two editors.
        dialog.hotkeyEditor(SettingKey::HotkeyCapture)
            ->setKeySequence(QKeySequence::fromString("Alt+Shift+F7"));
        QVERIFY(dialog.heldHotkeysNote()->isVisible());
        QVERIFY(dialog.heldHotkeysNote()->text().contains("快速截图"));

        QString asked;
        ModalAnswer answer(
            [&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                QVERIFY(box);
                asked = box->text();
                // The buttons are known only by their text. Clicking the one this row asks for
                // ends the box.
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == (saveAnyway ? "仍然保存" : "返回修改")) b->click();
            },
            &dialog);
        dialog.saveButton()->click();
        QVERIFY2(asked.contains("Alt+Shift+F7"), qPrintable(asked));
        if (saveAnyway) {
            QCOMPARE(stored(SettingKey::HotkeyCapture), QStringLiteral("Alt+Shift+F7"));
            QVERIFY(!dialog.isVisible());
        } else {
            // Going back to editing must leave the dialog open and the store without the hotkey.
            QVERIFY(dialog.isVisible());
            QVERIFY(!storedKeys().contains(keyName(SettingKey::HotkeyCapture)));
        }
    }

    // An empty hotkey has to be written as such: if the key were absent, the next dialog would
    // show the default "Alt+Q" again.
    void clearedEditorStoresEmpty()
    {
        {
            SettingsDialog dialog;
            dialog.hotkeyEditor(SettingKey::HotkeyQuit)->clear();
            clickSaveCatchingWarning(dialog);
        }
        QVERIFY(storedKeys().contains(keyName(SettingKey::HotkeyQuit)));
        QCOMPARE(stored(SettingKey::HotkeyQuit), QString());
        SettingsDialog again;
        QVERIFY(again.hotkeyEditor(SettingKey::HotkeyQuit)->keySequence().isEmpty());
    }

    // An editor has three looks: idle until it is first focused, focused, and blurred after losing
    // the focus. It does not return to the idle style, so the checks have to follow this order.
    void editorStyleFollowsFocus()
    {
        SettingsDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        HotkeyEdit *first = dialog.hotkeyEditor(SettingKey::HotkeyCapture);
        HotkeyEdit *second = dialog.hotkeyEditor(SettingKey::HotkeyQuit);
        // Checked on the last editor before it has had the focus, as the first one may receive it
        // when the window opens.
        QCOMPARE(second->styleSheet(), QString::fromLatin1(HotkeyEdit::idleStyle));
        QVERIFY(QString::fromLatin1(HotkeyEdit::idleStyle).contains("[active=\"true\"]"));
        second->setFocus();
        QTRY_VERIFY(second->hasFocus());
        QCOMPARE(second->styleSheet(), QString::fromLatin1(HotkeyEdit::focusedStyle));
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        QCOMPARE(second->styleSheet(), QString::fromLatin1(HotkeyEdit::blurredStyle));
        QCOMPARE(first->styleSheet(), QString::fromLatin1(HotkeyEdit::focusedStyle));
    }

    // Makes the settings file impossible to write and checks that the user is told the reason and
    // keeps the dialog with its values.
    void failedSaveSaysWhyAndStaysOpen()
    {
        const QString file = SettingsStore::open()->fileName();
        // The file has to go first, since a folder cannot be created over it.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file)); // a folder where the settings file belongs
        SettingsDialog dialog;
        QSignalSpy updated(&dialog, &SettingsDialog::settingsUpdated);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList warning = clickSaveCatchingWarning(dialog);
        // Removed before the checks, so that a failing one cannot leave the folder behind for
        // later tests.
        QVERIFY(QDir(file).removeRecursively());
        // value() gives an empty string for a missing element, so the comparison fails cleanly if
        // no box came.
        QCOMPARE(warning.value(0), QStringLiteral("保存失败"));
        QVERIFY2(warning.value(1).contains(QStringLiteral("原因：")), qPrintable(warning.value(1)));
        QVERIFY(dialog.isVisible());
        QCOMPARE(updated.count(), 0);
    }

    // The number is far above the widths offered but still fits in a 32-bit int, whose limit is
    // 2147483647. The list shows its largest entry.
    void outOfRangeWidthShowsTheWidthUsed()
    {
        store(SettingKey::DefaultWidth, QStringLiteral("1000000000px"));
        SettingsDialog dialog;
        QCOMPARE(dialog.widthCombo()->currentText(), QStringLiteral("15px"));
    }

    // A save whose autostart entry cannot be written: the warning names it, the dialog stays
    // open, the check box and the store say the entry is off, and the rest is saved.
    void autostartFailureKeepsDialogOpen()
    {
        // The folder meant for the entry is replaced by a plain file of the same name, so the
        // entry cannot be created inside it.
        const QString folder = QFileInfo(Autostart::entryPath()).absolutePath();
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Takes the obstacle away even when a check fails and the test returns early.
        auto cleanUp = qScopeGuard([&] { QFile::remove(folder); });

        SettingsDialog dialog;
        QSignalSpy updated(&dialog, &SettingsDialog::settingsUpdated);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.autoStartCheck()->setChecked(true);
        // A second, unrelated change, to show that the rest is still saved when the autostart
        // entry fails.
        dialog.widthCombo()->setCurrentText(QStringLiteral("12px"));
        const QStringList warning = clickSaveCatchingWarning(dialog);
        QCOMPARE(warning.value(0), QStringLiteral("操作提示"));
        QVERIFY2(warning.value(1).startsWith(QStringLiteral("开机自动启动未能开启")),
                 qPrintable(warning.value(1)));
        // The message has to name the path, so that the user can find what is in the way.
        QVERIFY2(warning.value(1).contains(folder), qPrintable(warning.value(1)));
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.autoStartCheck()->isChecked());
        QCOMPARE(SettingsStore::read(SettingKey::AutoStart).toBool(), false);
        QVERIFY(!Autostart::isSet());
        QCOMPARE(stored(SettingKey::DefaultWidth), QStringLiteral("12px"));
        // The save did not fully succeed, so it is not announced, although the width is already
        // stored.
        QCOMPARE(updated.count(), 0);

        // With the obstacle gone the same dialog saves and closes.
        QFile::remove(folder);
        // The failed save took the tick off, so it has to be set again.
        dialog.autoStartCheck()->setChecked(true);
        QCOMPARE(clickSaveCatchingWarning(dialog), QStringList());
        QVERIFY(!dialog.isVisible());
        QVERIFY(Autostart::isSet());
        QCOMPARE(SettingsStore::read(SettingKey::AutoStart).toBool(), true);
        // The spy has watched both saves; only the second one counts.
        QCOMPARE(updated.count(), 1);
        Autostart::clear();
    }

    // The rule in short: letters, digits, space, punctuation and navigation keys need Ctrl, Alt or
    // Win, and Shift alone is not enough. Function keys, Print, Pause and the volume key pass on
    // their own.
    void hotkeyKeyRule_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("allowed");
        const int none = Qt::NoModifier;
        QTest::newRow("K") << int(Qt::Key_K) << none << false;
        QTest::newRow("Shift+K") << int(Qt::Key_K) << int(Qt::ShiftModifier) << false;
        QTest::newRow("digit") << int(Qt::Key_5) << none << false;
        QTest::newRow("space") << int(Qt::Key_Space) << none << false;
        QTest::newRow("comma") << int(Qt::Key_Comma) << none << false;
        QTest::newRow("left arrow") << int(Qt::Key_Left) << none << false;
        QTest::newRow("Home") << int(Qt::Key_Home) << none << false;
        QTest::newRow("keypad plus") << int(Qt::Key_Plus) << none << false;
        // A character without a named key arrives as its own character code.
        QTest::newRow("Chinese") << 0x622a << none << false;
        QTest::newRow("Ctrl+K") << int(Qt::Key_K) << int(Qt::ControlModifier) << true;
        QTest::newRow("Alt+5") << int(Qt::Key_5) << int(Qt::AltModifier) << true;
        QTest::newRow("Win+K") << int(Qt::Key_K) << int(Qt::MetaModifier) << true;
        QTest::newRow("F1") << int(Qt::Key_F1) << none << true;
        QTest::newRow("F24") << int(Qt::Key_F24) << none << true;
        QTest::newRow("Shift+F5") << int(Qt::Key_F5) << int(Qt::ShiftModifier) << true;
        QTest::newRow("Print") << int(Qt::Key_Print) << none << true;
        QTest::newRow("Pause") << int(Qt::Key_Pause) << none << true;
        QTest::newRow("volume up") << int(Qt::Key_VolumeUp) << none << true;
    }

    // Calls the rule directly with no dialog; the editor tests below send some of the same keys as
    // real events.
    void hotkeyKeyRule()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, allowed);
        QCOMPARE(hotkeyKeyAllowed(key, Qt::KeyboardModifiers(modifiers)), allowed);
    }

    // Typed into a focused editor holding "Alt+X": refused keys leave it as it was and say why.
    void editorRefusesKeysWithoutModifier_data()
    {
        // `result` is the field after the key: the untouched "Alt+X" when refused, otherwise the
        // new combination.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("refused");
        QTest::newRow("K") << int(Qt::Key_K) << int(Qt::NoModifier) << "Alt+X" << true;
        QTest::newRow("Shift+K") << int(Qt::Key_K) << int(Qt::ShiftModifier) << "Alt+X" << true;
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << "Alt+X" << true;
        QTest::newRow("F5") << int(Qt::Key_F5) << int(Qt::NoModifier) << "F5" << false;
        QTest::newRow("Print") << int(Qt::Key_Print) << int(Qt::NoModifier) << "Print" << false;
        QTest::newRow("Ctrl+K") << int(Qt::Key_K) << int(Qt::ControlModifier) << "Ctrl+K" << false;
    }

    void editorRefusesKeysWithoutModifier()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, result);
        QFETCH(bool, refused);
        SettingsDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        HotkeyEdit *edit = dialog.hotkeyEditor(SettingKey::HotkeyCapture);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QSignalSpy refusals(edit, &HotkeyEdit::keyRefused);
        const auto mods = Qt::KeyboardModifiers(modifiers);
        // Shift is pressed on its own before the key, as a user does.
        if (mods & Qt::ShiftModifier) QTest::keyPress(edit, Qt::Key_Shift, Qt::ShiftModifier);
        QTest::keyClick(edit, Qt::Key(key), mods);
        // Released after the key, so that Shift is down for the whole click.
        if (mods & Qt::ShiftModifier) QTest::keyRelease(edit, Qt::Key_Shift, Qt::NoModifier);
        QCOMPARE(edit->keySequence().toString(QKeySequence::PortableText), result);
        // Exactly one refusal: pressing Shift by itself comes first and must not count as a
        // refused key.
        QCOMPARE(refusals.count(), refused ? 1 : 0);
        if (refused) {
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), HotkeyEdit::refusalMessage());
        }
        QToolTip::hideText();
        // The save must store what the field shows, for accepted and refused keys alike.
        clickSaveCatchingWarning(dialog);
        QCOMPARE(stored(SettingKey::HotkeyCapture), result);
    }

    // Moving through the fields with Shift+Tab, or a modifier pressed and let go, keeps them.
    void modifiersAloneKeepTheFields()
    {
        SettingsDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        HotkeyEdit *quit = dialog.hotkeyEditor(SettingKey::HotkeyQuit);
        quit->setFocus();
        QTRY_VERIFY(quit->hasFocus());
        // Each modifier is pressed and let go with no other key, which must not start a recording
        // that empties the field.
        for (Qt::Key modifier : {Qt::Key_Control, Qt::Key_Alt, Qt::Key_Shift, Qt::Key_Meta}) {
            QTest::keyPress(quit, modifier);
            QTest::keyRelease(quit, modifier);
        }
        QTest::qWait(1200); // past the editor's one-second end of a recording
        QCOMPARE(quit->keySequence(), QKeySequence(QStringLiteral("Alt+Q")));
        // Five steps back lead from the last of the six editors to the first. The focused widget
        // is looked up in each round, because the keys must go to the editor that has just
        // received the focus.
        for (int i = 0; i < 5; ++i) {
            QWidget *focused = QApplication::focusWidget();
            QTest::keyPress(focused, Qt::Key_Shift, Qt::ShiftModifier);
            // Qt delivers Shift+Tab as Key_Backtab.
            QTest::keyClick(focused, Qt::Key_Backtab, Qt::ShiftModifier);
            QTest::keyRelease(focused, Qt::Key_Shift);
        }
        QCOMPARE(QApplication::focusWidget(), dialog.hotkeyEditor(SettingKey::HotkeyCapture));
        QCOMPARE(clickSaveCatchingWarning(dialog), QStringList());
        QStringList hotkeys;
        for (SettingKey k : editedKeys)
            hotkeys << stored(k);
        // No editor passed on the way may have lost or changed its default.
        QCOMPARE(hotkeys, (QStringList{"Alt+X", "Alt+A", "Ctrl+Alt+X", "Alt+D", "Alt+S", "Alt+Q"}));
    }

    void backspaceOrDeleteClearsEditor_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
        QTest::newRow("Delete") << int(Qt::Key_Delete);
    }

    // Backspace and Delete are commands to the editor and are not recorded as hotkeys. The test
    // clears the default, then clears a combination recorded afterwards.
    void backspaceOrDeleteClearsEditor()
    {
        QFETCH(int, key);
        SettingsDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        HotkeyEdit *edit = dialog.hotkeyEditor(SettingKey::HotkeyQuit);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key(key));
        QVERIFY(edit->keySequence().isEmpty());
        // The text field inside must be empty as well, not only the sequence.
        QCOMPARE(edit->findChild<QLineEdit *>()->text(), QString());
        // A refused key afterwards does not bring the old hotkey back.
        QTest::keyClick(edit, Qt::Key_Q);
        QVERIFY(edit->keySequence().isEmpty());
        // A new combination records normally after the clearing.
        QTest::keyClick(edit, Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(edit->keySequence(), QKeySequence(Qt::CTRL + Qt::Key_J));
        QTest::keyClick(edit, Qt::Key(key));
        QVERIFY(edit->keySequence().isEmpty());
        QCOMPARE(clickSaveCatchingWarning(dialog), QStringList());
        // The empty value has to be written, or the default would come back in the next dialog.
        QVERIFY(storedKeys().contains(keyName(SettingKey::HotkeyQuit)));
        QCOMPARE(stored(SettingKey::HotkeyQuit), QString());
    }

    // Runs the named entry of the line edit's own context menu, as a right click would.
    static bool runContextMenuEntry(QLineEdit *line, const QString &entry)
    {
        // Sends the event a right click would cause, with the position both inside the field and
        // on the screen.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), line->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(line, &event);
        // The line edit pops its menu up without waiting for it.
        if (!QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
            return false;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QAction *chosen = nullptr;
        // Qt puts & marks into the entry texts and may add the shortcut behind them, so the marks
        // are taken out and only the start is compared. A disabled entry does not count as found.
        for (QAction *a : menu->actions())
            if (a->text().remove('&').startsWith(entry) && a->isEnabled()) chosen = a;
        // The popup is closed before the action runs. The action is still valid, because the menu
        // deletes itself through a later event.
        menu->close();
        if (chosen) chosen->trigger();
        // Converts to true when an enabled entry was found and run.
        return chosen;
    }

    // Deleting through the menu changes the inner text field without a key event, and the editor
    // has to notice and drop its hotkey. "Select All" comes first, as "Delete" is enabled only
    // with a selection.
    void contextMenuDeleteClearsEditor()
    {
        SettingsDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        HotkeyEdit *edit = dialog.hotkeyEditor(SettingKey::HotkeyLongCapture);
        auto *line = edit->findChild<QLineEdit *>();
        QVERIFY(line);
        QVERIFY(runContextMenuEntry(line, QStringLiteral("Select All")));
        QVERIFY(runContextMenuEntry(line, QStringLiteral("Delete")));
        QVERIFY(edit->keySequence().isEmpty());
        QCOMPARE(clickSaveCatchingWarning(dialog), QStringList());
        QCOMPARE(stored(SettingKey::HotkeyLongCapture), QString());
    }

    // Return must save the dialog with the combination just recorded, with no wait for the
    // recording to end.
    void enterInEditorSaves()
    {
        SettingsDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        HotkeyEdit *edit = dialog.hotkeyEditor(SettingKey::HotkeyFreeCapture);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_F7);
        bool chooserOpened = false;
        // Return could also press a button that a dialog treats as its default, such as the colour
        // button. A window opened that way is noted and closed, so that the test fails instead of
        // hanging.
        ModalAnswer answer(
            [&chooserOpened](QWidget *modal) {
                chooserOpened = true;
                modal->close();
            },
            &dialog);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!chooserOpened);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(stored(SettingKey::HotkeyFreeCapture), QStringLiteral("F7"));
    }

    // Escape must close the dialog as a cancel and not be recorded as a hotkey. Nothing may be
    // stored.
    void escapeInEditorClosesDialog()
    {
        SettingsDialog dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        HotkeyEdit *edit = dialog.hotkeyEditor(SettingKey::HotkeyCapture);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(storedKeys().isEmpty());
    }

    // Two fields are changed first, so that the empty store shows that the edits were dropped and
    // not that there were none.
    void closingWithoutSaveWritesNothing()
    {
        SettingsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.widthCombo()->setCurrentText(QStringLiteral("8px"));
        dialog.floatWindowCheck()->setChecked(false);
        dialog.close();
        QVERIFY(storedKeys().isEmpty());
    }

    // The list shows a name and carries the stored code as its data, so each item is compared as a
    // pair such as "English=en".
    void languageChoiceRoundTrip()
    {
        store(SettingKey::UiLanguage, QStringLiteral("en"));
        SettingsDialog dialog;
        QComboBox *languages = dialog.languageCombo();
        QStringList items;
        for (int i = 0; i < languages->count(); ++i)
            items << languages->itemText(i) + QLatin1Char('=') + languages->itemData(i).toString();
        QCOMPARE(items, (QStringList{"自动=auto", "中文=zh", "English=en"}));
        QCOMPARE(languages->currentData().toString(), QStringLiteral("en"));
        // The dialog says when the choice takes effect.
        bool told = false;
        // The hint has no accessor here, so all labels are searched for its text.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            told = told || label->text() == QStringLiteral("（重新启动 Snipora 后生效）");
        QVERIFY(told);

        // Selects by the code, which does not depend on how the language is named in the list.
        languages->setCurrentIndex(languages->findData(QStringLiteral("zh")));
        QCOMPARE(clickSaveCatchingWarning(dialog), QStringList());
        QCOMPARE(stored(SettingKey::UiLanguage), QStringLiteral("zh"));
        // An unknown stored value shows as the automatic choice.
        store(SettingKey::UiLanguage, QStringLiteral("fr"));
        SettingsDialog again;
        QCOMPARE(again.languageCombo()->currentData().toString(), QStringLiteral("auto"));
    }

    // Every label, check box and button shows its whole text, in Chinese and in English (the
    // longer one), in the dialog and in its recognition window.
    void nothingCut_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void nothingCut()
    {
        QFETCH(bool, english);
        QTranslator translator;
        // Installed before the dialog is built, so that its texts are translated as they are
        // created.
        if (english) {
            QVERIFY(translator.load(QStringLiteral(":/translations/snipora_en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        // Declared after the translator and before the dialog. On return the dialog goes first,
        // then the translator is removed, then it is destroyed. In the Chinese row nothing was
        // installed and the removal has no effect.
        const auto cleanup = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        SettingsDialog dialog;
        QCOMPARE(dialog.saveButton()->text(),
                 english ? QStringLiteral("Save settings") : QStringLiteral("保存设置"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The recognition window is a child dialog of the settings dialog and has to be shown on
        // its own, or its widgets would be skipped as not visible.
        auto *services = dialog.findChild<QDialog *>();
        QVERIFY(services);
        services->show();
        QVERIFY(QTest::qWaitForWindowExposed(services));
        QStringList cut;
        // The recognition window's widgets are also found as descendants of the dialog, so a cut
        // text there can be listed twice.
        for (QWidget *window : {static_cast<QWidget *>(&dialog), static_cast<QWidget *>(services)}) {
            for (QWidget *w : window->findChildren<QWidget *>()) {
                // A hidden widget, such as an unused note, shows no text that could be cut.
                if (!w->isVisible()) continue;
                QString text;
                int room = 0, needed = 0;
                if (auto *label = qobject_cast<QLabel *>(w)) {
                    // A label that wraps may use several lines, and rich text cannot be measured
                    // as plain characters, so one width says nothing about either.
                    if (label->wordWrap() || label->textFormat() == Qt::RichText ||
                        Qt::mightBeRichText(label->text()))
                        continue;
                    text = label->text();
                    room = label->contentsRect().width();
                    // The & only marks the shortcut and is not drawn, so it must not add to the
                    // width.
                    needed = label->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&')));
                } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                    text = button->text();
                    room = button->width();
                    // For buttons the size hint already includes borders and the box of a check
                    // box, which the text width alone would miss.
                    needed = button->sizeHint().width();
                } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
                    text = group->title();
                    room = group->width();
                    // Adds 10 pixels to the title's width as an allowance.
                    needed = group->fontMetrics().horizontalAdvance(text) + 10;
                }
                // Widgets of other kinds leave `text` empty and are passed over here.
                if (!text.isEmpty() && needed > room)
                    cut << QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(room);
            }
        }
        // The cut texts are gathered first, so that one run reports them all with their widths.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }
};

// init() wipes the store and the autostart entry before each test, so the tests must run with
// settings kept apart from the user's own.
SNIPORA_PRIVATE_HOME_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
