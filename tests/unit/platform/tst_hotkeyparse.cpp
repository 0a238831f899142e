/*
 * Checks the two steps from a shortcut's text to an X11 key: parseHotkey() turns the text into
 * modifier bits and a virtual key code, and keysymForVirtualKey() turns that code into a keysym.
 * The tables meet at the virtual key code, so a key that changes in one usually needs its row in
 * the other. In both, 0 means there is no such key. The last test makes sure that registering a
 * hotkey and starting the mouse watcher fail cleanly on a platform without X11.
 */
#include "platform/globalhotkeys.h"
#include "platform/hotkeyparse.h"
#include "platform/rightpresswatcher.h"
#include "platform/x11/keysyms.h"

#include <QWidget>
#include <QtTest>

class TestHotkeyParse : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void keysym_data();
    void keysym();
    void nothingGlobalWithoutX11();
};

void TestHotkeyParse::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<unsigned>("modifiers");
    QTest::addColumn<unsigned>("virtualKey");

    QTest::newRow("Alt+X") << "Alt+X" << unsigned(MOD_ALT) << 0x58u;
    QTest::newRow("Ctrl+Alt+X") << "Ctrl+Alt+X" << unsigned(MOD_CONTROL | MOD_ALT) << 0x58u;
    QTest::newRow("Shift+F5") << "Shift+F5" << unsigned(MOD_SHIFT) << 0x74u;
    // Function keys count up from F1 = 0x70, so F24 is 0x70 + 23 = 0x87. No modifier is needed for
    // a valid hotkey.
    QTest::newRow("F24") << "F24" << 0u << 0x87u;
    QTest::newRow("Print") << "Print" << 0u << 0x2Cu;
    QTest::newRow("Meta+1") << "Meta+1" << unsigned(MOD_WIN) << 0x31u;
    QTest::newRow("all modifiers") << "Ctrl+Alt+Shift+Meta+A"
                                   << unsigned(MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN) << 0x41u;
    QTest::newRow("space") << "Alt+Space" << unsigned(MOD_ALT) << 0x20u;
    // Only the first chord of a key sequence is used; Ctrl+Y leaves no trace in the modifiers.
    QTest::newRow("first of two") << "Alt+X, Ctrl+Y" << unsigned(MOD_ALT) << 0x58u;
    // Keys without their own rule keep the Qt code.
    QTest::newRow("other key") << "Alt+=" << unsigned(MOD_ALT) << unsigned(Qt::Key_Equal);
    QTest::newRow("empty") << "" << 0u << 0u;
    QTest::newRow("garbage") << "Flurb+Zonk" << 0u << 0u;
    // Without a key the modifier is dropped as well, so the result equals that of empty text.
    QTest::newRow("modifier only") << "Ctrl+" << 0u << 0u;
}

void TestHotkeyParse::parse()
{
    QFETCH(QString, text);
    QFETCH(unsigned, modifiers);
    QFETCH(unsigned, virtualKey);
    const Hotkey hotkey = parseHotkey(text);
    QCOMPARE(hotkey.modifiers, modifiers);
    QCOMPARE(hotkey.virtualKey, virtualKey);
}

void TestHotkeyParse::keysym_data()
{
    QTest::addColumn<unsigned>("virtualKey");
    QTest::addColumn<quint32>("keysym");

    // Keysym values from the X protocol's keysym table.
    QTest::newRow("A") << 0x41u << quint32(0x61);          // XK_a
    // Letters have upper-case virtual key codes but lower-case keysyms, 0x20 higher: 0x5A becomes
    // 0x7A.
    QTest::newRow("Z") << 0x5Au << quint32(0x7a);          // XK_z
    QTest::newRow("0") << 0x30u << quint32(0x30);          // XK_0
    QTest::newRow("9") << 0x39u << quint32(0x39);          // XK_9
    QTest::newRow("F1") << 0x70u << quint32(0xffbe);       // XK_F1
    QTest::newRow("F5") << 0x74u << quint32(0xffc2);       // XK_F5
    // The keysyms run in step with the virtual keys: 0xffbe + 23 = 0xffd5.
    QTest::newRow("F24") << 0x87u << quint32(0xffd5);      // XK_F24
    QTest::newRow("Print") << 0x2Cu << quint32(0xff61);    // XK_Print
    QTest::newRow("space") << 0x20u << quint32(0x20);      // XK_space
    QTest::newRow("=/+") << 0xBBu << quint32(0x3d);        // XK_equal
    QTest::newRow("keypad +") << 0x6Bu << quint32(0xffab); // XK_KP_Add
    QTest::newRow("-") << 0xBDu << quint32(0x2d);          // XK_minus
    QTest::newRow("keypad -") << 0x6Du << quint32(0xffad); // XK_KP_Subtract
    // This is the code that parse() expects for "Alt+=". It has no keysym, unlike 0xBB for the
    // same key.
    QTest::newRow("no mapping: Qt's =") << unsigned(Qt::Key_Equal) << quint32(0);
    // 0x88 is one past F24 and marks the end of the function key range.
    QTest::newRow("no mapping: F25") << 0x88u << quint32(0);
    QTest::newRow("no mapping: zero") << 0u << quint32(0);
}

void TestHotkeyParse::keysym()
{
    QFETCH(unsigned, virtualKey);
    QFETCH(quint32, keysym);
    QCOMPARE(keysymForVirtualKey(virtualKey), keysym);
}

void TestHotkeyParse::nothingGlobalWithoutX11()
{
    // The rest only holds without an X server, so a run on another platform stops here before it
    // tries to register anything.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QWidget owner;
    QVERIFY(!GlobalHotkeys::registerHotkey(&owner, 101, MOD_ALT, 'X'));
    // Releasing an id whose registration failed must do no harm.
    GlobalHotkeys::unregisterHotkey(&owner, 101);
    RightPressWatcher watcher;
    QVERIFY(!watcher.start());
    QVERIFY(!watcher.isRunning());
}

QTEST_MAIN(TestHotkeyParse)
#include "tst_hotkeyparse.moc"
