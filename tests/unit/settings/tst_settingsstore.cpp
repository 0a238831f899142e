/*
 * Exercises the settings store and the login autostart entry against a temporary configuration
 * folder. initTestCase points the environment and QSettings at that folder before the first store
 * is opened, and init then empties both the store and the entry, so every data row starts as a
 * fresh user. Most tests put values in through SettingsStore::save or write, then check the
 * outcome from the other side: a newly opened store, the file's name and mode, or the text of the
 * desktop entry. The failure tests plant an obstacle first and remove it again, because the folder
 * is shared by the whole run.
 */
#include "settings/settingsstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

// Qt Test runs the private slots that take no arguments and return nothing; a slot ending in _data
// fills the table for the slot of the same name. readExec and lockFolder stand among the slots but
// take arguments, so they are not run as tests.
class TestSettingsStore : public QObject
{
    Q_OBJECT
private:
    // A member rather than a local, because the folder is deleted with the object and the
    // configuration path must stay valid until the last test is over.
    QTemporaryDir config;

    // Float window, colour and width differ from the defaults (true, red, 4px), so finding them
    // afterwards proves that they were stored. The hotkeys go in the order capture, full screen,
    // free, clear, long, quit, with an empty text for no hotkey.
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
    void wipe()
    {
        // The autostart entry is a file of its own outside the store. Clearing the keys alone
        // would leave it behind for the next test.
        SettingsStore::open()->clear();
        Autostart::clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        // Both settings are needed before any store is opened: QSettings::setPath affects only
        // QSettings objects created after it, while the variable steers code that asks the
        // environment for the configuration folder.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    }
    // Qt Test calls this before each data row too, not just once per test function, so rows cannot
    // see each other's values.
    void init() { wipe(); }

    void defaultsForAFreshUser_data()
    {
        // The key travels as a plain int and is cast back in the test, so the enum needs no
        // metatype declaration to fit in the table.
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
        // The default is upper-case text, whereas a saved colour is lower case (see
        // colourParsing). The comparison here is by text, so the case matters.
        QTest::newRow("color") << int(SettingKey::DefaultColor) << QVariant("#FF0000");
        QTest::newRow("width") << int(SettingKey::DefaultWidth) << QVariant("4px");
        QTest::newRow("apiKey") << int(SettingKey::ApiKey) << QVariant("zrmc205814");
        QTest::newRow("longShotHeightLimit") << int(SettingKey::LongShotHeightLimit) << QVariant(20000);
        QTest::newRow("serviceTimeout") << int(SettingKey::ServiceTimeout) << QVariant(30);
        // No server address: recognition uses the local engine.
        QTest::newRow("ocrServerUrl") << int(SettingKey::OcrServerUrl) << QVariant(QString());
        QTest::newRow("ocrLanguages") << int(SettingKey::OcrLanguages) << QVariant("chi_sim+eng");
        QTest::newRow("logicalSizeOutput") << int(SettingKey::LogicalSizeOutput) << QVariant(false);
    }
    void defaultsForAFreshUser()
    {
        QFETCH(int, key);
        QFETCH(QVariant, expected);
        QCOMPARE(SettingsStore::read(SettingKey(key)), expected);
        QVERIFY(!Autostart::isSet());
    }

    void imageLimitsFromTheStore_data()
    {
        // A null text means that the key is not stored at all, which is different from storing an
        // unusable text.
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("megapixels");
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<qint64>("maxPixels");
        // A stored megapixel counts 1024 * 1024 pixels, not a million: 16 gives 16,777,216. The
        // qint64 type keeps the products and the later 40-bit shift from overflowing an int.
        const qint64 mp = 1024 * 1024;
        QTest::newRow("defaults") << QString() << QString() << 16384 << 256 * mp;
        QTest::newRow("stored") << "4096"
                                << "16" << 4096 << 16 * mp;
        // Only plain whole numbers count. "1e3" would be 1000 as a floating-point text, but here
        // it falls back to 256 megapixels.
        QTest::newRow("not numbers") << "wide"
                                     << "1e3" << 16384 << 256 * mp;
        // Values of zero or below are replaced by the defaults, not raised to some smallest limit.
        QTest::newRow("zero and negative") << "0"
                                           << "-5" << 16384 << 256 * mp;
        // Too large is handled differently from too small: it is cut to a ceiling of 1,048,576 for
        // the side and 2^40 for the pixels. The text does not fit in 32 bits, so the reader must
        // cope with that before cutting it.
        QTest::newRow("absurd") << "99999999999"
                                << "99999999999" << (1 << 20) << (qint64(1) << 40);
    }
    void imageLimitsFromTheStore()
    {
        QFETCH(QString, side);
        QFETCH(QString, megapixels);
        QFETCH(int, maxSide);
        QFETCH(qint64, maxPixels);
        {
            // The block ends the writing store before imageLimits() is called, which takes no
            // store and has to find the values by itself.
            auto store = SettingsStore::open();
            if (!side.isNull()) SettingsStore::write(*store, SettingKey::MaxImageSide, side);
            if (!megapixels.isNull())
                SettingsStore::write(*store, SettingKey::MaxImageMegapixels, megapixels);
        }
        const ImageLimits limits = SettingsStore::imageLimits();
        QCOMPARE(limits.maxSide, maxSide);
        QCOMPARE(limits.maxPixels, maxPixels);
    }

    void widthParsing_data()
    {
        // A width of 0 means that the text could not be read. parseWidth only extracts the number;
        // moving it to a width on offer is the work of usableWidth, tested further down.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("4px") << "4px" << 4;
        QTest::newRow("15px") << "15px" << 15;
        QTest::newRow("7px") << "7px" << 7;
        // The suffix is matched by case, so "4PX" is unreadable rather than 4.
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

    void colourParsing()
    {
        // Both spellings have to parse, since the default is written in upper case and
        // storedColorName produces lower case.
        QCOMPARE(SettingsStore::parseColor("#FF0000"), QColor(Qt::red));
        QCOMPARE(SettingsStore::parseColor("#ff0000"), QColor(Qt::red));
        QCOMPARE(SettingsStore::parseColor("blue"), QColor(Qt::blue));
        QVERIFY(!SettingsStore::parseColor("not a colour").isValid());
        QCOMPARE(SettingsStore::storedColorName(Qt::red), QStringLiteral("#ff0000"));
    }

    void conflictCheck_data()
    {
        // Each list holds all six editable hotkeys in the order used by values().
        QTest::addColumn<QStringList>("hotkeys");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("defaults") << QStringList{"Alt+X", "Alt+A", "Ctrl+Alt+X", "Alt+D", "Alt+S", "Alt+Q"}
                                  << false;
        QTest::newRow("duplicate") << QStringList{"Alt+X", "Alt+X", "", "", "", ""} << true;
        // Five empty texts are equal to each other but mean no hotkey, so they must not count as
        // duplicates.
        QTest::newRow("empty texts") << QStringList{"", "", "Alt+Z", "", "", ""} << false;
        // The comparison is by exact text: "Alt+X" and "alt+x" pass as different hotkeys.
        QTest::newRow("case sensitive") << QStringList{"Alt+X", "alt+x", "", "", "", ""} << false;
        // hotkeysConflict looks only at the list it is given. The clash with the magnifier's own
        // hotkey is found by save, as saveRefusesTheMagnifierHotkey shows.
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
        // Four different hotkeys with gaps between them show which list position lands under which
        // key: the fourth goes to clear and the fifth to long capture.
        auto v = values({"Alt+1", "Alt+2", "", "Alt+4", "Alt+5", ""});
        v.color = Qt::red;
        QCOMPARE(SettingsStore::save(v, "/opt/snipora/snipora"), SettingsStore::SaveResult::Saved);
        auto store = SettingsStore::open();
        // The keys are looked up by their raw names, not through read(), which fixes the names and
        // the stored form. A renamed key would otherwise go unnoticed here while existing settings
        // files lost their value.
        QCOMPARE(store->value("defaultColor").toString(), QStringLiteral("#ff0000"));
        QCOMPARE(store->value("defaultWidth").toString(), QStringLiteral("8px"));
        QCOMPARE(store->value("floatWindow").toBool(), false);
        QCOMPARE(store->value("hotkeyCapture").toString(), QStringLiteral("Alt+1"));
        QCOMPARE(store->value("hotkeyFullScreenEdit").toString(), QStringLiteral("Alt+2"));
        QCOMPARE(store->value("hotkeyFreeCapture").toString(), QString());
        QCOMPARE(store->value("hotkeyClearCapture").toString(), QStringLiteral("Alt+4"));
        QCOMPARE(store->value("hotkeyLongCapture").toString(), QStringLiteral("Alt+5"));
        QCOMPARE(store->value("hotkeyQuit").toString(), QString());
        // Keys that the saved values do not carry must stay absent. If save wrote them, their
        // built-in defaults would be frozen into the user's file.
        QVERIFY(!store->contains("hotkeyMagnify"));
        QVERIFY(!store->contains("apiKey"));
        // Closes the circle: the text that save stored is one that parseWidth can read back as a
        // number.
        QCOMPARE(SettingsStore::parseWidth(SettingsStore::read(SettingKey::DefaultWidth).toString()), 8);
    }

    void duplicatesAreNamed_data()
    {
        QTest::addColumn<QStringList>("hotkeys");
        QTest::addColumn<QStringList>("twice");
        QTest::newRow("none") << QStringList{"Alt+X", "", ""} << QStringList();
        QTest::newRow("empty ones") << QStringList{"", "", "Alt+X"} << QStringList();
        // Each repeated hotkey is named once, however often it occurs. Alt+X comes before Alt+Y
        // although Alt+Y is first in the input; Alt+X is the first to occur a second time, and it
        // also sorts first.
        QTest::newRow("three of one, two of another")
            << QStringList{"Alt+Y", "Alt+X", "Alt+X", "Alt+Y", "Alt+X"} << QStringList{"Alt+X", "Alt+Y"};
    }
    void duplicatesAreNamed()
    {
        QFETCH(QStringList, hotkeys);
        QFETCH(QStringList, twice);
        QCOMPARE(SettingsStore::duplicatedHotkeys(hotkeys), twice);
    }

    // The stored magnifier hotkey is held beside the six: one of the two would never work.
    void saveRefusesTheMagnifierHotkey()
    {
        // Nothing is stored yet, so the clash is with the default magnifier hotkey, Alt+M. A
        // default in force counts as much as a stored value.
        QCOMPARE(SettingsStore::save(values({"Alt+M", "", "", "", "", ""}), "/opt/snipora/snipora"),
                 SettingsStore::SaveResult::Conflict);
        // A refused save leaves no key behind, not even those unrelated to the clash.
        QVERIFY(SettingsStore::open()->allKeys().isEmpty());
        {
            // A stored empty text overrides the default and means no magnifier hotkey. That
            // differs from an absent key and frees Alt+M for the second save.
            auto store = SettingsStore::open();
            SettingsStore::write(*store, SettingKey::HotkeyMagnify, QString());
        }
        QCOMPARE(SettingsStore::save(values({"Alt+M", "", "", "", "", ""}), "/opt/snipora/snipora"),
                 SettingsStore::SaveResult::Saved);
    }

    void conflictWritesNothing()
    {
        auto v = values({"Alt+X", "Alt+X", "", "", "", ""});
        // Autostart is asked for as well, so the test would notice if the entry were created
        // before the hotkeys had been checked.
        v.autoStart = true;
        QCOMPARE(SettingsStore::save(v, "/opt/snipora/snipora"), SettingsStore::SaveResult::Conflict);
        QVERIFY(SettingsStore::open()->allKeys().isEmpty());
        QVERIFY(!Autostart::isSet());
    }

    void autostartEntrySetAndCleared()
    {
        // The program path contains a space on purpose: without quotes in the Exec line it would
        // be split into two arguments.
        auto v = values({"Alt+X", "", "", "", "", ""});
        v.autoStart = true;
        QCOMPARE(SettingsStore::save(v, "/opt/my tools/snipora"), SettingsStore::SaveResult::Saved);
        // The entry has to lie under the test's own folder, otherwise this test would change the
        // real login session of whoever runs it.
        QCOMPARE(Autostart::entryPath(), config.path() + "/autostart/vexshot.desktop");
        QFile f(Autostart::entryPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("Type=Application\n"));
        // resident and quiet at login, with the program's icon
        QVERIFY2(text.contains("Exec=\"/opt/my tools/snipora\" --resident\n"), qPrintable(text));
        QVERIFY2(text.contains("Icon=snipora\n"), qPrintable(text));
        f.close();

        // The same values are saved again with only the flag changed, so the removal of the entry
        // comes from save itself.
        v.autoStart = false;
        QCOMPARE(SettingsStore::save(v, "/opt/my tools/snipora"), SettingsStore::SaveResult::Saved);
        QVERIFY(!Autostart::isSet());
        // Removing an absent entry is no error.
        QCOMPARE(SettingsStore::save(v, "/opt/my tools/snipora"), SettingsStore::SaveResult::Saved);
        // With the entry already gone, clear() reports success: its result tells whether the entry
        // is absent, not whether something was deleted.
        QVERIFY(Autostart::clear());
    }

    void usableWidth_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("used");
        QTest::newRow("offered") << "8px" << 8;
        // The px suffix is optional when reading.
        QTest::newRow("offered without px") << "12" << 12;
        // Above the largest offered width the result is that width, 15, not the default.
        QTest::newRow("huge") << "1000000000px" << 15;
        // Digits that overflow every integer type still count as a very large number. Treating
        // them as unreadable would give 4 instead of 15.
        QTest::newRow("more digits than any integer") << "99999999999999999999999px" << 15;
        // Zero and negative numbers are readable, so they go to the smallest offered width, 2.
        // Only text that is not a number gets the default of 4.
        QTest::newRow("zero") << "0px" << 2;
        QTest::newRow("negative") << "-40px" << 2;
        // 11 is 3 away from 8 and 1 away from 12, so 12 wins.
        QTest::newRow("between, nearer the larger") << "11px" << 12;
        // 10 is 2 away from both 8 and 12; the smaller one is taken.
        QTest::newRow("between, a tie takes the smaller") << "10px" << 8;
        QTest::newRow("not a number") << "thick" << 4;
        QTest::newRow("empty") << "" << 4;
    }
    void usableWidth()
    {
        QFETCH(QString, stored);
        QFETCH(int, used);
        QCOMPARE(SettingsStore::usableWidth(stored), used);
        // Whatever was stored, the result must be one of the widths on offer.
        QVERIFY(SettingsStore::offeredWidths().contains(used));
    }

    void serviceTimeout_data()
    {
        QTest::addColumn<QString>("stored"); // empty: not stored
        QTest::addColumn<int>("seconds");
        // Unlike the widths, a timeout out of range is not moved to the nearest bound: 0 and
        // 100000 both give the default of 30. The rows show 1 as accepted and leave the exact
        // upper bound open.
        QTest::newRow("absent") << "" << 30;
        QTest::newRow("set") << "45" << 45;
        QTest::newRow("one") << "1" << 1;
        QTest::newRow("zero") << "0" << 30;
        QTest::newRow("too long") << "100000" << 30;
        QTest::newRow("not a number") << "soon" << 30;
    }
    void serviceTimeout()
    {
        QFETCH(QString, stored);
        QFETCH(int, seconds);
        // One store serves for writing and reading here, since serviceTimeoutSeconds takes the
        // store as an argument.
        auto store = SettingsStore::open();
        if (!stored.isEmpty()) SettingsStore::write(*store, SettingKey::ServiceTimeout, stored);
        QCOMPARE(SettingsStore::serviceTimeoutSeconds(*store), seconds);
    }

    void saveKeepsKeysItDoesNotEdit()
    {
        {
            // Two values that save does not edit: one under a known key, and one under a raw name
            // written past SettingKey. A save that rebuilt the file from its own values alone
            // would lose both.
            auto store = SettingsStore::open();
            SettingsStore::write(*store, SettingKey::OcrServerUrl, QStringLiteral("http://127.0.0.1:1/x"));
            store->setValue(QStringLiteral("someoneElse"), QStringLiteral("kept"));
        }
        QCOMPARE(SettingsStore::save(values({"Alt+X", "Alt+A", "", "", "", ""}), "/opt/s/snipora"),
                 SettingsStore::SaveResult::Saved);
        QCOMPARE(SettingsStore::read(SettingKey::OcrServerUrl).toString(),
                 QStringLiteral("http://127.0.0.1:1/x"));
        QCOMPARE(SettingsStore::open()->value(QStringLiteral("someoneElse")).toString(),
                 QStringLiteral("kept"));
        QCOMPARE(SettingsStore::read(SettingKey::DefaultWidth).toString(), QStringLiteral("8px"));
        // After a save the folder may hold no other visible file than the store, so a temporary
        // file left lying beside it would fail this. The autostart folder is not listed because
        // only files are asked for.
        const QFileInfo file(SettingsStore::open()->fileName());
        QCOMPARE(QDir(file.absolutePath()).entryList(QDir::Files), QStringList{file.fileName()});
    }

    void saveOntoAFolderFailsWithAReason()
    {
        const QString file = SettingsStore::filePath();
        // A file left by init would stop mkpath from creating a folder under the same name.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        QString error;
        QCOMPARE(SettingsStore::save(values({"Alt+X", "Alt+A", "", "", "", ""}), "/opt/s/snipora", &error),
                 SettingsStore::SaveResult::Failed);
        // The message has to name the cause, a folder in the way, and not just say that saving
        // failed.
        QVERIFY2(error.contains(QStringLiteral("文件夹")), qPrintable(error));
        // A failed save must not clear the obstacle away; the folder could hold something of the
        // user's.
        QVERIFY(QFileInfo(file).isDir());
        // The store's path has to be free again before the next test's init opens it.
        QVERIFY(QDir(file).removeRecursively());
    }

    void autostartNeverWritesThroughAForeignLink()
    {
        // Giving a link to another user is allowed only to root, so an ordinary run skips this
        // test.
        if (::geteuid() != 0) QSKIP("planting another user's link needs root");
        QTemporaryDir elsewhere;
        // This file stands for something valuable at the far end of the link. Its content is
        // compared at the end to show that nothing was written through.
        const QString victim = elsewhere.filePath(QStringLiteral("notes.txt"));
        {
            QFile notes(victim);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("my notes");
        }
        const QByteArray entry = QFile::encodeName(Autostart::entryPath());
        QVERIFY(QDir().mkpath(QFileInfo(Autostart::entryPath()).absolutePath()));
        QVERIFY(::symlink(QFile::encodeName(victim).constData(), entry.constData()) == 0);
        // lchown changes the owner of the link itself; chown would follow it and give away the
        // notes file instead. The foreign owner is what set() has to notice.
        QVERIFY(::lchown(entry.constData(), 65534, 65534) == 0);
        // Runs on an early return from a failed check too. unlink removes the link and leaves its
        // target alone.
        const auto removeIt = qScopeGuard([&entry] { ::unlink(entry.constData()); });
        QString problem;
        QVERIFY(!Autostart::set(QStringLiteral("/opt/s/snipora"), &problem));
        QVERIFY2(problem.contains(QStringLiteral("另一个用户的链接")), qPrintable(problem));
        QFile notes(victim);
        QVERIFY(notes.open(QIODevice::ReadOnly));
        // A refusal alone is not enough: the file could have been emptied before the error was
        // reported.
        QCOMPARE(notes.readAll(), QByteArray("my notes"));
    }

    void storeKeptPrivate_data()
    {
        QTest::addColumn<int>("existingMode"); // -1: no file yet
        QTest::newRow("first save") << -1;
        QTest::newRow("private file") << 0600;
        QTest::newRow("file an earlier save left readable by everyone") << 0644;
    }
    void storeKeptPrivate()
    {
        // The path reported by filePath() is used for all the system calls below, so it must first
        // be shown to be the file that the store really opens.
        const QString file = SettingsStore::filePath();
        QCOMPARE(SettingsStore::open()->fileName(), file);
        QFETCH(int, existingMode);
        QFile::remove(file);
        // The existing file comes from a real save and only then gets the mode of the row, so the
        // save under test meets a complete store.
        if (existingMode >= 0) {
            QVERIFY(SettingsStore::save(values({"Alt+X", "", "", "", "", ""}), "/opt/s/snipora") ==
                    SettingsStore::SaveResult::Saved);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(existingMode)) == 0);
        }
        // With this mask a file created with mode 0666 would end up as 0644. The 600 expected
        // below therefore cannot come from a stricter mask of the test's environment. The old mask
        // is restored before any check can leave the function.
        const mode_t oldMask = ::umask(0022);
        const auto result = SettingsStore::save(values({"Alt+X", "Alt+A", "", "", "", ""}), "/opt/s/snipora");
        ::umask(oldMask);
        QCOMPARE(result, SettingsStore::SaveResult::Saved);
        struct stat st = {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
        // Compared as octal text, so a failure reads "644" against "600" instead of two decimal
        // numbers.
        QCOMPARE(QString::number(st.st_mode & 0777, 8), QStringLiteral("600"));
        // The mode could also be right on a file that was never rewritten; this hotkey was not
        // part of the earlier save.
        QCOMPARE(SettingsStore::read(SettingKey::HotkeyFullScreenEdit).toString(), QStringLiteral("Alt+A"));
    }

    void oddThingsInPlaceOfTheStore_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo" << QStringLiteral("不是普通文件");
        QTest::newRow("another user's link") << "foreign link" << QStringLiteral("另一个用户的链接");
    }
    void oddThingsInPlaceOfTheStore()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString file = SettingsStore::filePath();
        QFile::remove(file);
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("notes.txt"));
        {
            QFile notes(victim);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("my notes");
        }
        // Set up before the obstacle exists, so that a skip or failed check at any later point
        // still frees the store's path for the next row. Unlinking a missing path does no harm.
        const auto removeIt = qScopeGuard([&file] { ::unlink(QFile::encodeName(file).constData()); });
        if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        } else {
            if (::geteuid() != 0) QSKIP("planting another user's link needs root");
            QVERIFY(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(file).constData()) ==
                    0);
            // The link itself changes owner, not the notes file behind it.
            QVERIFY(::lchown(QFile::encodeName(file).constData(), 65534, 65534) == 0);
        }
        // Opening a FIFO with nobody at the other end normally waits without limit. The clock
        // covers both the read and the save.
        QElapsedTimer clock;
        clock.start();
        // Reading never blocks: a FIFO reads as an empty store.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(SettingsStore::read(SettingKey::HotkeyCapture).toString(), QStringLiteral("Alt+X"));
        QString error;
        QCOMPARE(SettingsStore::save(values({"Alt+X", "Alt+A", "", "", "", ""}), "/opt/s/snipora", &error),
                 SettingsStore::SaveResult::Failed);
        QVERIFY2(clock.elapsed() < 5000, "never blocks");
        QVERIFY2(error.contains(reason), qPrintable(error));
        QFile notes(victim);
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QCOMPARE(notes.readAll(), QByteArray("my notes"));
        // Hidden files and special files are included in the listing, so that a dot-named
        // temporary file would show up and the FIFO itself is counted. Only the obstacle may be
        // there.
        QCOMPARE(QDir(QFileInfo(file).absolutePath())
                     .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(file).fileName()});
    }

    // Reads an Exec value back as a desktop-entry reader does: the string escapes first, then one
    // quoted argument, then the doubled percent sign.
    static QString readExec(const QString &value)
    {
        // First pass, undoing the string escapes. One backslash in a path is written as four: this
        // pass turns four into two, and the quoting pass below turns two into one.
        QString unescaped;
        for (int i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                // An unknown escape is kept with its backslash, so a writer that invents one
                // produces a visible mismatch.
                const QChar next = value[++i];
                if (next == 'n')
                    unescaped += '\n';
                else if (next == 't')
                    unescaped += '\t';
                else if (next == 'r')
                    unescaped += '\r';
                else if (next == 's')
                    unescaped += ' ';
                else if (next == '\\')
                    unescaped += '\\';
                else
                    unescaped += QString('\\') + next;
            } else {
                unescaped += value[i];
            }
        }
        // The length check keeps a lone quote from passing as both the opening and the closing
        // one. The bracketed texts returned on errors cannot equal a tested path, since those all
        // begin with a slash.
        if (unescaped.size() < 2 || !unescaped.startsWith('"') || !unescaped.endsWith('"'))
            return "<unquoted>";
        QString arg;
        for (int i = 1; i < unescaped.size() - 1; ++i) {
            QChar c = unescaped[i];
            // Inside the quotes these three characters are allowed only after a backslash, which
            // the next branch handles.
            if (c == '"' || c == '`' || c == '$') return "<unescaped " + QString(c) + ">";
            if (c == '\\') {
                c = unescaped[++i];
                if (c != '"' && c != '`' && c != '$' && c != '\\') return "<bad escape>";
            } else if (c == '%') {
                // A single percent sign starts a field code such as %U, which a launcher would
                // replace. Only the pair %% stands for a plain percent sign, and the second one
                // must lie before the closing quote.
                if (i + 1 >= unescaped.size() - 1 || unescaped[i + 1] != '%') return "<field code>";
                ++i;
            }
            arg += c;
        }
        return arg;
    }

    void autostartExecLine_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::newRow("plain") << "/opt/snipora/snipora";
        QTest::newRow("space") << "/opt/my tools/snipora";
        QTest::newRow("percent") << "/opt/100%/snipora";
        // Every percent sign has to be doubled, including a pair already in the path: %U%f%% is
        // written as %%U%%f%%%%.
        QTest::newRow("field code look-alike") << "/opt/%U%f%%/snipora";
        QTest::newRow("double quote") << "/opt/say \"cheese\"/snipora";
        QTest::newRow("backslash") << "/opt/back\\slash\\/snipora";
        QTest::newRow("dollar and backtick") << "/opt/$HOME/`id`/snipora";
        QTest::newRow("single quote and shell signs") << "/opt/it's;a|b&c<d>e~f#g*h?(i)/snipora";
        // A raw newline would end the Exec line in the middle of the path, so it has to be written
        // as an escape.
        QTest::newRow("tab and newline") << "/opt/a\tb\nc/snipora";
        QTest::newRow("Chinese") << "/opt/截图 工具/snipora";
        QTest::newRow("everything") << "/opt/ 50% \\\"$`\\\\ %%/snipora";
    }

    void autostartExecLine()
    {
        QFETCH(QString, exe);
        QString problem;
        QVERIFY2(Autostart::set(exe, &problem), qPrintable(problem));
        QFile f(Autostart::entryPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        f.close();
        // Exactly one Exec line may exist. A newline that slipped through from the path could
        // start a further line of the entry.
        const QStringList exec = lines.filter(QRegularExpression("^Exec="));
        QCOMPARE(exec.size(), 1);
        QVERIFY(exec.first().endsWith(" --resident"));
        // Cuts off the 5 characters of "Exec=" and the " --resident" at the end; what remains is
        // the quoted path, which must decode to the exact text passed in.
        QCOMPARE(readExec(exec.first().mid(5).chopped(QStringLiteral(" --resident").size())), exe);

        // A second opinion from a separate program. It judges the whole entry, whereas readExec
        // looks at the one line.
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start("desktop-file-validate", {Autostart::entryPath()});
        // A tool that is not installed makes this fail rather than skip, as waitForFinished
        // returns false when the process never started.
        QVERIFY2(validate.waitForFinished(30000), "desktop-file-validate (desktop-file-utils) did not run");
        const QString output = QString::fromUtf8(validate.readAll());
        QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0,
                 qPrintable(output));
        // Mere warnings leave the exit code at 0, so the output has to be empty as well.
        QVERIFY2(output.trimmed().isEmpty(), qPrintable(output));
    }

    void autostartRefusesControlCharacters()
    {
        QString problem;
        // The bell character is refused, while the tab and newline in autostartExecLine are
        // accepted: those two have an escape in the entry format.
        QVERIFY(!Autostart::set(QStringLiteral("/opt/bell\x07/snipora"), &problem));
        QVERIFY(problem.contains(QStringLiteral("/opt/bell")));
        // The refusal must come before anything is written, so no half-made entry remains.
        QVERIFY(!Autostart::isSet());
    }

    // A save whose autostart change fails still stores the rest, stores autoStart as what the
    // entry really is, and says why.
    void autostartFailureIsReported_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("wanted");
        QTest::newRow("file in place of the folder, switching on") << "folder is a file" << true;
        QTest::newRow("folder in place of the entry, switching on") << "entry is a folder" << true;
        QTest::newRow("read-only folder, switching on") << "read-only folder" << true;
        // The only row that starts with an existing entry, which the locked folder then keeps from
        // being removed.
        QTest::newRow("read-only folder, switching off") << "read-only folder" << false;
    }

    // Makes a folder unwritable even for root (immutable), or skips where that is impossible.
    static bool lockFolder(const QString &folder, bool lock)
    {
        // Root ignores permission bits, so the immutable attribute is used instead. The result is
        // false where chattr is missing or the file system does not support it, and the caller
        // then skips.
        if (geteuid() == 0) return QProcess::execute("chattr", {lock ? "+i" : "-i", folder}) == 0;
        const QFile::Permissions owner = QFile::ReadOwner | QFile::ExeOwner;
        return QFile::setPermissions(folder, lock ? owner : owner | QFile::WriteOwner);
    }

    void autostartFailureIsReported()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, wanted);
        const QString folder = config.path() + "/autostart";
        const QString exe = "/opt/snipora/snipora";
        // The order matters: the folder must be writable again before its contents can be deleted.
        // The next two calls cover both shapes of obstacle, a plain file and a folder, and the one
        // that does not fit simply fails.
        auto cleanUp = qScopeGuard([&] {
            lockFolder(folder, false);
            QFile::remove(folder);
            QDir(folder).removeRecursively();
        });
        if (obstacle == "read-only folder") {
            // For switching off, the entry has to be created before the folder is locked;
            // afterwards it would be impossible.
            if (!wanted) QVERIFY(Autostart::set(exe));
            QVERIFY(QDir().mkpath(folder));
            if (!lockFolder(folder, true)) QSKIP("no way to make a folder read-only here");
        } else if (obstacle == "folder is a file") {
            // An earlier test may have left the folder behind, and the file needs its name.
            QDir(folder).removeRecursively();
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            // Creating the entry's whole path as folders puts a folder exactly where the file
            // should go.
            QVERIFY(QDir().mkpath(Autostart::entryPath()));
        }

        auto v = values({"Alt+X", "", "", "", "", ""});
        v.autoStart = wanted;
        QString problem;
        QCOMPARE(SettingsStore::save(v, exe, &problem), SettingsStore::SaveResult::AutostartFailed);
        QVERIFY2(problem.contains(folder), qPrintable(problem));
        // The stored flag follows the real state, not the wish. Otherwise the settings would claim
        // an autostart that does not happen.
        QCOMPARE(SettingsStore::read(SettingKey::AutoStart).toBool(), Autostart::isSet());
        // In every row the attempt fails, so the state stays as it was: no entry when switching
        // on, the old entry when switching off.
        QCOMPARE(Autostart::isSet(), !wanted);
        // The other values are stored all the same.
        QCOMPARE(SettingsStore::read(SettingKey::DefaultWidth).toString(), QStringLiteral("8px"));
        QCOMPARE(SettingsStore::read(SettingKey::HotkeyCapture).toString(), QStringLiteral("Alt+X"));
    }

    void aFolderInPlaceOfTheEntryIsNoEntry()
    {
        QVERIFY(QDir().mkpath(Autostart::entryPath()));
        auto cleanUp = qScopeGuard([] { QDir(Autostart::entryPath()).removeRecursively(); });
        QVERIFY(!Autostart::isSet());
        auto v = values({"Alt+X", "", "", "", "", ""});
        // With autostart off, a folder in that place counts as nothing to remove, so the save
        // succeeds. Switching on with the same obstacle fails, as the table above shows.
        QCOMPARE(SettingsStore::save(v, "/opt/snipora/snipora"), SettingsStore::SaveResult::Saved);
        QCOMPARE(SettingsStore::read(SettingKey::AutoStart).toBool(), false);
    }

    void firstCombinationOnly()
    {
        // A key sequence text can list several combinations separated by commas; only the first is
        // kept.
        QCOMPARE(SettingsStore::firstCombination("Ctrl+A, Ctrl+B"), QStringLiteral("Ctrl+A"));
        QCOMPARE(SettingsStore::firstCombination(""), QString());
    }
};

// No display is needed: QColor and QSettings work without a GUI application. The moc file is
// included below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
