#include "platform/hotkeyparse.h"
#include "platform/session.h"
#include "platform/wayland/portalscreenshot.h"
#include "platform/wayland/portalshortcuts.h"

#include <QtTest>

Q_DECLARE_METATYPE(Session::Kind)
Q_DECLARE_METATYPE(Session::Capability)

class TestSession : public QObject
{
    Q_OBJECT
private slots:
    void kindForPlatform_data();
    void kindForPlatform();
    void capabilities_data();
    void capabilities();
    void requestPath_data();
    void requestPath();
    void localFile_data();
    void localFile();
    void screenArea_data();
    void screenArea();
    void preferredTrigger_data();
    void preferredTrigger();
    void preferredTriggerOfKeys();
    void shortcutId_data();
    void shortcutId();
};

void TestSession::kindForPlatform_data()
{
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<Session::Kind>("kind");
    QTest::newRow("xcb") << QByteArray("xcb") << Session::Kind::X11;
    QTest::newRow("wayland") << QByteArray("wayland") << Session::Kind::Wayland;
    QTest::newRow("wayland-egl") << QByteArray("wayland-egl") << Session::Kind::Wayland;
    QTest::newRow("offscreen") << QByteArray("offscreen") << Session::Kind::X11;
}

void TestSession::kindForPlatform()
{
    QFETCH(QByteArray, platform);
    QFETCH(Session::Kind, kind);
    QCOMPARE(Session::kindForPlatform(platform.constData()), kind);
}

void TestSession::capabilities_data()
{
    QTest::addColumn<Session::Kind>("kind");
    QTest::addColumn<Session::Capability>("capability");
    QTest::addColumn<bool>("available");
    using C = Session::Capability;
    for (C c : {C::GlobalHotkeys, C::GlobalPointer, C::AlwaysOnTop}) {
        const QByteArray n = QByteArray::number(int(c));
        QTest::newRow("x11 " + n) << Session::Kind::X11 << c << true;
        QTest::newRow("wayland " + n) << Session::Kind::Wayland << c << false;
    }
}

void TestSession::capabilities()
{
    QFETCH(Session::Kind, kind);
    QFETCH(Session::Capability, capability);
    QFETCH(bool, available);
    QCOMPARE(Session::has(capability, kind), available);
}

void TestSession::requestPath_data()
{
    QTest::addColumn<QString>("unique");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("path");
    QTest::newRow("usual") << ":1.42"
                           << "snipora1"
                           << "/org/freedesktop/portal/desktop/request/1_42/snipora1";
    QTest::newRow("several dots") << ":1.2.3"
                                  << "t"
                                  << "/org/freedesktop/portal/desktop/request/1_2_3/t";
}

void TestSession::requestPath()
{
    QFETCH(QString, unique);
    QFETCH(QString, token);
    QFETCH(QString, path);
    QCOMPARE(PortalScreenshot::requestPath(unique, token), path);
}

void TestSession::localFile_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("file");
    QTest::newRow("file") << "file:///tmp/out.png"
                          << "/tmp/out.png";
    QTest::newRow("escaped") << "file:///tmp/Screenshot%20from%20now.png"
                             << "/tmp/Screenshot from now.png";
    QTest::newRow("not local") << "https://example.org/a.png" << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestSession::localFile()
{
    QFETCH(QString, uri);
    QFETCH(QString, file);
    QCOMPARE(PortalScreenshot::localFileFromUri(uri), file);
}

void TestSession::screenArea_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("area");
    QTest::newRow("one output") << QSize(1280, 800) << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800)
                                << QRect(0, 0, 1280, 800);
    QTest::newRow("right of two") << QSize(2560, 800) << QRect(0, 0, 2560, 800) << QRect(1280, 0, 1280, 800)
                                  << QRect(1280, 0, 1280, 800);
    // The grab comes at the largest scale of all outputs: a 200 % desktop doubles every edge.
    QTest::newRow("scaled") << QSize(5120, 1600) << QRect(0, 0, 2560, 800) << QRect(1280, 0, 1280, 800)
                            << QRect(2560, 0, 2560, 1600);
    QTest::newRow("desktop not at origin") << QSize(1000, 500) << QRect(-1000, 0, 1000, 500)
                                           << QRect(-500, 100, 500, 400) << QRect(500, 100, 500, 400);
    QTest::newRow("clipped") << QSize(1000, 500) << QRect(0, 0, 1000, 500) << QRect(900, 0, 200, 500)
                             << QRect(900, 0, 100, 500);
    QTest::newRow("empty image") << QSize() << QRect(0, 0, 1000, 500) << QRect(0, 0, 1000, 500) << QRect();
}

void TestSession::screenArea()
{
    QFETCH(QSize, image);
    QFETCH(QRect, desktop);
    QFETCH(QRect, screen);
    QFETCH(QRect, area);
    QCOMPARE(PortalScreenshot::screenArea(image, desktop, screen), area);
}

void TestSession::preferredTrigger_data()
{
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("letter") << QString("Alt+X") << QString("ALT+x");
    QTest::newRow("two modifiers") << QString("Ctrl+Alt+X") << QString("CTRL+ALT+x");
    QTest::newRow("all modifiers, fixed order")
        << QString("Meta+Alt+Shift+Ctrl+A") << QString("SHIFT+CTRL+ALT+LOGO+a");
    QTest::newRow("digit") << QString("Ctrl+7") << QString("CTRL+7");
    QTest::newRow("function key") << QString("Shift+F12") << QString("SHIFT+F12");
    QTest::newRow("F24") << QString("F24") << QString("F24");
    QTest::newRow("print alone") << QString("Print") << QString("Print");
    QTest::newRow("space") << QString("Alt+Space") << QString("ALT+space");
    QTest::newRow("no key name") << QString("Alt+Home") << QString("");
    QTest::newRow("no hotkey") << QString("") << QString("");
}

void TestSession::preferredTrigger()
{
    QFETCH(QString, hotkey);
    QFETCH(QString, trigger);
    const Hotkey parsed = parseHotkey(hotkey);
    QCOMPARE(PortalShortcuts::preferredTrigger(parsed.modifiers, parsed.virtualKey), trigger);
}

// The magnifier's keys, which no hotkey text gives.
void TestSession::preferredTriggerOfKeys()
{
    QCOMPARE(PortalShortcuts::preferredTrigger(MOD_ALT, VirtualKey::OemPlus), QStringLiteral("ALT+equal"));
    QCOMPARE(PortalShortcuts::preferredTrigger(MOD_ALT, VirtualKey::OemMinus), QStringLiteral("ALT+minus"));
    QCOMPARE(PortalShortcuts::preferredTrigger(0, VirtualKey::Add), QStringLiteral("KP_Add"));
    QCOMPARE(PortalShortcuts::preferredTrigger(0, VirtualKey::Subtract), QStringLiteral("KP_Subtract"));
    QCOMPARE(PortalShortcuts::preferredTrigger(0, VirtualKey::Escape), QStringLiteral("Escape"));
}

void TestSession::shortcutId_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::newRow("ours") << "hotkey101" << 101;
    QTest::newRow("zero") << "hotkey0" << 0;
    QTest::newRow("no number") << "hotkey" << -1;
    QTest::newRow("leading zero") << "hotkey0101" << -1;
    QTest::newRow("sign") << "hotkey-5" << -1;
    QTest::newRow("trailing text") << "hotkey101x" << -1;
    QTest::newRow("another program's") << "screenshot" << -1;
}

void TestSession::shortcutId()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QCOMPARE(PortalShortcuts::hotkeyId(name), id);
    if (id >= 0) QCOMPARE(PortalShortcuts::shortcutId(id), name);
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
