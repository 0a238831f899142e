/*
 * Exercises the settings store and the autostart entry in a temporary configuration directory:
 * defaults, parsing of widths and colours, the hotkey conflict check, and saving. initTestCase()
 * redirects the paths before anything is read, and init() empties both stores before each test and
 * data row, so the tests do not depend on one another. Saving is checked by opening the store
 * again and by reading the autostart file from disk.
 */
#include "settings/settingsstore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestSettingsStore : public QObject
{
    Q_OBJECT
private:
    // Holds all files the tests write and is removed together with the test object.
    QTemporaryDir config;

    // The base values differ from the defaults (no floating window, blue, 8px against shown, red,
    // 4px), so a value that was not written cannot pass for a saved one. The hotkeys are
    // positional: capture, full-screen edit, free, clear, long, quit.
    SettingsStore::SavedValues values(QStringList hotkeys)
    {
        SettingsStore::SavedValues v;
        v.autoStart = false;
        v.floatWindow = false;
        v.color = QColor(0, 0, 255);
        v.widthText = QStringLiteral("8px");
        v.hotkeys = hotkeys;
        return v;
    }
    // The autostart entry is a file apart from the settings, so clearing the store alone would
    // leave it behind for the next test.
    void wipe()
    {
        SettingsStore::open()->clear();
        Autostart::clear();
    }

private slots:
    // Has to run before the first access to the store, or the tests would read and clear the
    // user's real settings. The environment variable redirects the autostart path and setPath()
    // the settings file.
    void initTestCase()
    {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    }
    void init() { wipe(); }

    // Keys travel through the table as ints and are cast back to SettingKey for the read.
    void defaultsForAFreshUser_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("autoStart") << int(SettingKey::AutoStart) << QVariant(false);
        QTest::newRow("floatWindow") << int(SettingKey::FloatWindow) << QVariant(true);
        QTest::newRow("capture") << int(SettingKey::HotkeyCapture) << QVariant("Alt+X");
        QTest::newRow("fullScreen") << int(SettingKey::HotkeyFullScreenEdit) << QVariant("Alt+A");
        QTest::newRow("free") << int(SettingKey::HotkeyFreeCapture) << QVariant("Ctrl+Alt+X");
        QTest::newRow("long") << int(SettingKey::HotkeyLongCapture) << QVariant("Alt+S");
        QTest::newRow("clear") << int(SettingKey::HotkeyClearCapture) << QVariant("Alt+D");
        QTest::newRow("quit") << int(SettingKey::HotkeyQuit) << QVariant("Alt+Q");
        QTest::newRow("magnify") << int(SettingKey::HotkeyMagnify) << QVariant("Alt+M");
        QTest::newRow("color") << int(SettingKey::DefaultColor) << QVariant("#FF0000");
        QTest::newRow("width") << int(SettingKey::DefaultWidth) << QVariant("4px");
        QTest::newRow("apiKey") << int(SettingKey::ApiKey) << QVariant("zrmc205814");
        // No server address: recognition uses the local engine.
        QTest::newRow("ocrServerUrl") << int(SettingKey::OcrServerUrl) << QVariant(QString());
        QTest::newRow("ocrLanguages") << int(SettingKey::OcrLanguages) << QVariant("chi_sim+eng");
    }
    void defaultsForAFreshUser()
    {
        QFETCH(int, key);
        QFETCH(QVariant, expected);
        QCOMPARE(SettingsStore::read(SettingKey(key)), expected);
        // Reading a default must not create the autostart entry.
        QVERIFY(!Autostart::isSet());
    }

    // The result is the number before a lower-case "px". Text that does not fit, including "4PX"
    // and the empty string, yields 0, so 0 means no usable width.
    void widthParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("4px") << "4px" << 4;
        QTest::newRow("15px") << "15px" << 15;
        QTest::newRow("7px") << "7px" << 7;
        QTest::newRow("upper case") << "4PX" << 0;
        QTest::newRow("garbage") << "wide" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void widthParsing()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QCOMPARE(SettingsStore::parseWidth(text), width);
    }

    // Parsing accepts either case and colour names, while the stored form is lower-case hex; the
    // upper-case default and a saved value therefore give the same colour.
    void colourParsing()
    {
        QCOMPARE(SettingsStore::parseColor("#FF0000"), QColor(Qt::red));
        QCOMPARE(SettingsStore::parseColor("#ff0000"), QColor(Qt::red));
        QCOMPARE(SettingsStore::parseColor("blue"), QColor(Qt::blue));
        QVERIFY(!SettingsStore::parseColor("not a colour").isValid());
        QCOMPARE(SettingsStore::storedColorName(Qt::red), QStringLiteral("#ff0000"));
    }

    void conflictCheck_data()
    {
        QTest::addColumn<QStringList>("hotkeys");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("defaults") << QStringList{"Alt+X", "Alt+A", "Ctrl+Alt+X", "Alt+D", "Alt+S", "Alt+Q"}
                                  << false;
        QTest::newRow("duplicate") << QStringList{"Alt+X", "Alt+X", "", "", "", ""} << true;
        // Empty entries stand for unset hotkeys and do not conflict with one another, however many
        // there are.
        QTest::newRow("empty texts") << QStringList{"", "", "Alt+Z", "", "", ""} << false;
        QTest::newRow("case sensitive") << QStringList{"Alt+X", "alt+x", "", "", "", ""} << false;
        // The magnifier's hotkey is not among the six that are passed in, so using its default
        // Alt+M for another action is not reported.
        QTest::newRow("magnifier default allowed") << QStringList{"Alt+M", "", "", "", "", ""} << false;
    }
    void conflictCheck()
    {
        QFETCH(QStringList, hotkeys);
        QFETCH(bool, conflict);
        QCOMPARE(SettingsStore::hotkeysConflict(hotkeys), conflict);
    }

    void saveWritesEverythingInItsForm()
    {
        // Positions matter here: "Alt+4" at index 3 must end up under the clear key and "Alt+5" at
        // index 4 under the long-capture key.
        auto v = values({"Alt+1", "Alt+2", "", "Alt+4", "Alt+5", ""});
        v.color = Qt::red;
        QCOMPARE(SettingsStore::save(v, "/opt/snipora/snipora"), SettingsStore::SaveResult::Saved);
        auto store = SettingsStore::open();
        QCOMPARE(store->value("defaultColor").toString(), QStringLiteral("#ff0000"));
        QCOMPARE(store->value("defaultWidth").toString(), QStringLiteral("8px"));
        QCOMPARE(store->value("floatWindow").toBool(), false);
        QCOMPARE(store->value("hotkeyCapture").toString(), QStringLiteral("Alt+1"));
        QCOMPARE(store->value("hotkeyFullScreenEdit").toString(), QStringLiteral("Alt+2"));
        QCOMPARE(store->value("hotkeyFreeCapture").toString(), QString());
        QCOMPARE(store->value("hotkeyClearCapture").toString(), QStringLiteral("Alt+4"));
        QCOMPARE(store->value("hotkeyLongCapture").toString(), QStringLiteral("Alt+5"));
        QCOMPARE(store->value("hotkeyQuit").toString(), QString());
        // Saving leaves keys outside the saved values absent instead of writing their defaults
        // into the file.
        QVERIFY(!store->contains("hotkeyMagnify"));
        QVERIFY(!store->contains("apiKey"));
        QCOMPARE(SettingsStore::parseWidth(SettingsStore::read(SettingKey::DefaultWidth).toString()), 8);
    }

    // The conflict is found before the first write, so a rejected save leaves the store empty and
    // does not set autostart either, although it was requested.
    void conflictWritesNothing()
    {
        auto v = values({"Alt+X", "Alt+X", "", "", "", ""});
        v.autoStart = true;
        QCOMPARE(SettingsStore::save(v, "/opt/snipora/snipora"), SettingsStore::SaveResult::Conflict);
        QVERIFY(SettingsStore::open()->allKeys().isEmpty());
        QVERIFY(!Autostart::isSet());
    }

    void autostartEntrySetAndCleared()
    {
        auto v = values({"Alt+X", "", "", "", "", ""});
        v.autoStart = true;
        // The space in the path matters: in the Exec line of a desktop entry an unquoted space
        // would split the program path into two arguments.
        QCOMPARE(SettingsStore::save(v, "/opt/my tools/snipora"), SettingsStore::SaveResult::Saved);
        QCOMPARE(Autostart::entryPath(), config.path() + "/autostart/vexshot.desktop");
        QFile f(Autostart::entryPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("Type=Application\n"));
        QVERIFY2(text.contains("Exec=\"/opt/my tools/snipora\"\n"), qPrintable(text));
        f.close();

        // The same call with autostart off removes the entry written above.
        v.autoStart = false;
        QCOMPARE(SettingsStore::save(v, "/opt/my tools/snipora"), SettingsStore::SaveResult::Saved);
        QVERIFY(!Autostart::isSet());
        // Removing an absent entry is no error.
        QCOMPARE(SettingsStore::save(v, "/opt/my tools/snipora"), SettingsStore::SaveResult::Saved);
        QVERIFY(Autostart::clear());
    }

    // A key sequence text can hold several combinations separated by commas; what follows the
    // first is cut off, so "Ctrl+A, Ctrl+B" becomes "Ctrl+A".
    void firstCombinationOnly()
    {
        QCOMPARE(SettingsStore::firstCombination("Ctrl+A, Ctrl+B"), QStringLiteral("Ctrl+A"));
        QCOMPARE(SettingsStore::firstCombination(""), QString());
    }
};

// No widgets or windows are involved, so a plain QCoreApplication is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settingsstore.moc"
