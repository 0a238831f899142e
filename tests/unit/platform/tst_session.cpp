/*
 * Feeds fixed inputs to the helpers that decide how the program behaves under X11 and Wayland, and
 * compares each answer with a written-out value. The inputs are platform names, portal and
 * compositor answers, raw pixels, rectangles and hotkeys, all built in memory. Data moves one way:
 * a _data slot fills a table, QtTest runs the slot of the same name once per row, and QFETCH reads
 * the columns back by name. The test class has no fields, so the slots share nothing through it.
 */
#include "platform/hotkeyparse.h"
#include "platform/session.h"
#include "platform/wayland/dialogfocus.h"
#include "platform/wayland/kwinscreenshot.h"
#include "platform/wayland/portalscreenshot.h"
#include "platform/wayland/portalshortcuts.h"

#include <QtTest>
#include <cstring>

// QtTest keeps table cells as QVariant, so a type of our own must be declared as a metatype before
// addColumn or QFETCH can use it.
Q_DECLARE_METATYPE(Session::Kind)
Q_DECLARE_METATYPE(Session::Capability)
Q_DECLARE_METATYPE(PortalScreenshot::Permission)
using PermissionTable = QMap<QString, QStringList>;
// The alias is needed because the macro takes one argument, and the comma in QMap<QString,
// QStringList> would split it into two.
Q_DECLARE_METATYPE(PermissionTable)

class TestSession : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs a test with its table purely by name: X_data runs first, then X once per row.
    // Renaming one of the two breaks the pair, and the QFETCH calls then find no data. Slots
    // without a table, ipcMessage and preferredTriggerOfKeys, run once.
    void kindForPlatform_data();
    void kindForPlatform();
    void capabilities_data();
    void capabilities();
    void platformPlugins_data();
    void platformPlugins();
    void permission_data();
    void permission();
    void stillAsking_data();
    void stillAsking();
    void focusCommand_data();
    void focusCommand();
    void ipcMessage();
    void commandAnswer_data();
    void commandAnswer();
    void kwinAnswer_data();
    void kwinAnswer();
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
    void binding_data();
    void binding();
    void settleDelay_data();
    void settleDelay();
};

// "wayland-egl" has to count as Wayland too, so comparing with "wayland" alone would not do. The
// offscreen row fixes the other side: a name that is not a Wayland one gives X11.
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
    // Four capabilities times two session kinds make eight rows: X11 has each of these, Wayland
    // none. A capability added to the enum stays untested until it is listed here.
    for (C c : {C::GlobalHotkeys, C::GlobalPointer, C::AlwaysOnTop, C::ToolkitGrab}) {
        // The enum's number goes into the row tag to keep the tags distinct, so a failure tells
        // which capability it was.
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

// The result is a plugin list in Qt's own form, where "wayland;xcb" means trying Wayland first and
// X11 when that fails. An empty result means nothing is to be forced, because there is no Wayland
// display or the user has already chosen a platform.
void TestSession::platformPlugins_data()
{
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("plugins");
    // A compositor's key binding: a Wayland display and nothing else said.
    QTest::newRow("key binding") << QByteArray() << QByteArray("wayland-1") << QStringList{"gui"}
                                 << QByteArray("wayland;xcb");
    QTest::newRow("no arguments") << QByteArray() << QByteArray("wayland-0") << QStringList()
                                  << QByteArray("wayland;xcb");
    QTest::newRow("X11 session") << QByteArray() << QByteArray() << QStringList() << QByteArray();
    // A platform set in the environment wins over the Wayland display, even where it names X11.
    QTest::newRow("forced X11") << QByteArray("xcb") << QByteArray("wayland-1") << QStringList()
                                << QByteArray();
    QTest::newRow("forced Wayland") << QByteArray("wayland") << QByteArray("wayland-1") << QStringList()
                                    << QByteArray();
    QTest::newRow("-platform") << QByteArray() << QByteArray("wayland-1") << QStringList{"-platform", "xcb"}
                               << QByteArray();
    // The joined form "-platform=offscreen" counts as a choice as well, and it must be found
    // behind other arguments, here in second place.
    QTest::newRow("-platform=") << QByteArray() << QByteArray("wayland-1")
                                << QStringList{"--resident", "-platform=offscreen"} << QByteArray();
    // Only the option itself counts. "platform.png" has no leading dash and goes on with a
    // different character, so a loose search for "platform" would wrongly drop the plugin list
    // here.
    QTest::newRow("a file named like it") << QByteArray() << QByteArray("wayland-1")
                                          << QStringList{"pin", "platform.png"} << QByteArray("wayland;xcb");
}

void TestSession::platformPlugins()
{
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, plugins);
    QCOMPARE(Session::platformPluginsFor(qpaPlatform, waylandDisplay, arguments), plugins);
}

// The table maps an application id to its list of answers, and a program without an id is found
// under the empty key. Only "yes" and "no" decide anything; a missing entry, an empty list or
// another word leaves the permission Unset.
void TestSession::permission_data()
{
    using P = PortalScreenshot::Permission;
    QTest::addColumn<PermissionTable>("table");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<P>("permission");
    QTest::newRow("empty table") << PermissionTable() << QString() << P::Unset;
    QTest::newRow("granted") << PermissionTable{{"", {"yes"}}} << QString() << P::Granted;
    QTest::newRow("denied") << PermissionTable{{"", {"no"}}} << QString() << P::Denied;
    // A "yes" stored for another id must not be taken as ours, so the lookup goes by key and not
    // by the first entry in the table.
    QTest::newRow("another program's")
        << PermissionTable{{"org.gnome.Other", {"yes"}}} << QString() << P::Unset;
    QTest::newRow("by desktop id") << PermissionTable{{"org.snipora.Snipora", {"yes"}}}
                                   << QString("org.snipora.Snipora") << P::Granted;
    // The key exists but its list is empty, so the list has to be checked before its first answer
    // is read.
    QTest::newRow("no answers") << PermissionTable{{"", {}}} << QString() << P::Unset;
    QTest::newRow("unknown answer") << PermissionTable{{"", {"ask"}}} << QString() << P::Unset;
}

void TestSession::permission()
{
    QFETCH(PermissionTable, table);
    QFETCH(QString, appId);
    QFETCH(PortalScreenshot::Permission, permission);
    QCOMPARE(PortalScreenshot::permissionFor(table, appId), permission);
}

// Waiting makes sense only while both hold: no answer is stored yet, and the backend is one that
// asks. Either a stored answer or a silent backend ends it.
void TestSession::stillAsking_data()
{
    using P = PortalScreenshot::Permission;
    QTest::addColumn<P>("permission");
    QTest::addColumn<bool>("backendAsks");
    QTest::addColumn<bool>("asking");
    QTest::newRow("question up") << P::Unset << true << true;
    QTest::newRow("answered yes") << P::Granted << true << false;
    QTest::newRow("answered no") << P::Denied << true << false;
    // A backend that never asks has no question to wait for: the request has failed.
    QTest::newRow("backend never asks") << P::Unset << false << false;
}

void TestSession::stillAsking()
{
    QFETCH(PortalScreenshot::Permission, permission);
    QFETCH(bool, backendAsks);
    QFETCH(bool, asking);
    QCOMPARE(PortalScreenshot::mayStillBeAsking(permission, backendAsks), asking);
}

// The command selects a window by process and title. The title is a regular expression, so ^ and $
// tie it to the whole text: without them "Save image" would also match a longer title containing
// it.
void TestSession::focusCommand_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("plain") << "Save image" << QByteArray("[pid=42 title=\"^Save image$\"] focus");
    QTest::newRow("Chinese") << "保存图片" << QByteArray("[pid=42 title=\"^保存图片$\"] focus");
    // Characters of regular expressions and of sway's quoting stay themselves.
    QTest::newRow("special") << "a.b\"c" << QByteArray("[pid=42 title=\"^a\\.b\\\"c$\"] focus");
}

void TestSession::focusCommand()
{
    QFETCH(QString, title);
    QFETCH(QByteArray, command);
    QCOMPARE(DialogFocus::focusCommand(42, title), command);
}

// Checks the i3 IPC frame byte by byte: 6 bytes of magic, a 4-byte payload length, a 4-byte
// message type, then the payload. For "focus" that makes 14 + 5 = 19 bytes.
void TestSession::ipcMessage()
{
    const QByteArray m = DialogFocus::ipcMessage(0, "focus");
    QCOMPARE(m.left(6), QByteArray("i3-ipc"));
    QCOMPARE(m.size(), 14 + 5);
    quint32 numbers[2];
    // The two numbers start at offset 6, which is not aligned for quint32, so they are copied out
    // instead of read through a cast pointer. They are in the machine's own byte order, as the
    // protocol wants.
    std::memcpy(numbers, m.constData() + 6, sizeof numbers);
    QCOMPARE(numbers[0], 5u);
    QCOMPARE(numbers[1], 0u);
    QCOMPARE(m.mid(14), QByteArray("focus"));
}

// The answer is a JSON array with one result per command. It counts as success only when there is
// at least one result and none has failed.
void TestSession::commandAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("succeeded");
    QTest::newRow("focused") << QByteArray(R"([{"success":true}])") << true;
    QTest::newRow("not mapped yet")
        << QByteArray(R"([{"success":false,"parse_error":false,"error":"No matching node."}])") << false;
    QTest::newRow("one of two failed") << QByteArray(R"([{"success":true},{"success":false}])") << false;
    // An empty array needs its own check, since a plain "all results succeeded" test is true for
    // no results.
    QTest::newRow("empty") << QByteArray("[]") << false;
    QTest::newRow("garbage") << QByteArray("not json") << false;
}

void TestSession::commandAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, succeeded);
    QCOMPARE(DialogFocus::commandSucceeded(answer), succeeded);
}

// An answer is readable when the size is not empty, the format is known, a row holds its pixels
// and the data holds the rows. For 3 x 2 pixels of 4 bytes a row needs 12 bytes and the image 2 *
// 12 = 24.
void TestSession::kwinAnswer_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("readable");
    const int argb = QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("as KWin sends it") << 3 << 2 << 12 << argb << 24 << true;
    // The stride may be larger than the pixels need: 16 bytes per row, of which the last 4 are
    // padding, and so 2 * 16 = 32 in all.
    QTest::newRow("padded rows") << 3 << 2 << 16 << argb << 32 << true;
    // Packed RGB needs 3 * 3 = 9 bytes per row, so a stride of 12 leaves 3 bytes of padding.
    QTest::newRow("RGB888") << 3 << 2 << 12 << int(QImage::Format_RGB888) << 24 << true;
    // One byte less than 2 * 12. Accepting it would mean reading past the end of the data.
    QTest::newRow("short of bytes") << 3 << 2 << 12 << argb << 23 << false;
    // There are enough bytes in total, but a stride of 8 cannot hold three pixels of 4 bytes.
    QTest::newRow("rows too short") << 3 << 2 << 8 << argb << 24 << false;
    QTest::newRow("no format") << 3 << 2 << 12 << int(QImage::Format_Invalid) << 24 << false;
    QTest::newRow("unknown format") << 3 << 2 << 12 << 999 << 24 << false;
    QTest::newRow("no size") << 0 << 2 << 12 << argb << 24 << false;
}

void TestSession::kwinAnswer()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(int, format);
    QFETCH(int, bytes);
    QFETCH(bool, readable);
    // Each row: red, green, blue pixels (as 32-bit ARGB, or packed RGB888), then padding.
    QByteArray data(bytes, char(0x7f));
    // Only the 32-bit rows get colours; the others keep the filler byte and are checked for size
    // and format alone. The bound on bytes stops the copy from writing past a buffer that is short
    // on purpose: with 23 bytes the last pixel would end at 12 + 8 + 4 = 24 and is left out.
    for (int y = 0; y < height && format == QImage::Format_ARGB32_Premultiplied; ++y)
        for (int x = 0; x < 3 && y * stride + x * 4 + 4 <= bytes; ++x) {
            const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
            std::memcpy(data.data() + y * stride + x * 4, &colours[x], 4);
        }
    // The numbers go in as uint, the type D-Bus gives unsigned values, so the helper has to read
    // them from such variants.
    const QVariantMap answer{{"width", uint(width)},
                             {"height", uint(height)},
                             {"stride", uint(stride)},
                             {"format", uint(format)},
                             {"type", "raw"}};
    const QImage image = KWinScreenShot::imageFromAnswer(data, answer);
    QCOMPARE(!image.isNull(), readable);
    // A refused answer is a null image, which has no size, format or pixels for the checks below.
    if (!readable) return;
    QCOMPARE(image.size(), QSize(width, height));
    // Whatever came in, the result is RGB32, so code that uses the image need not care about the
    // sender's format or about transparency.
    QCOMPARE(image.format(), QImage::Format_RGB32);
    if (format == QImage::Format_ARGB32_Premultiplied) {
        // Row 1 is checked because row 0 comes out right even with a wrong stride. In the padded
        // case row 1 starts at byte 16, and reading it at byte 12 would give padding instead of
        // red.
        QCOMPARE(image.pixel(0, 1), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(2, 1), qRgb(0, 0, 255));
    }
}

// The path can be worked out before the call is made: the leading colon of the bus name goes and
// each dot becomes an underscore, so ":1.42" turns into "1_42". The token ends the path.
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
    // Percent escapes have to be decoded: %20 is a space in the real file name, and the file would
    // not be found under the escaped one.
    QTest::newRow("escaped") << "file:///tmp/Screenshot%20from%20now.png"
                             << "/tmp/Screenshot from now.png";
    // An address that is not a local file gives an empty string, the same as an empty input.
    QTest::newRow("not local") << "https://example.org/a.png" << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestSession::localFile()
{
    QFETCH(QString, uri);
    QFETCH(QString, file);
    QCOMPARE(PortalScreenshot::localFileFromUri(uri), file);
}

// Cuts one screen out of a picture of the whole desktop: move the screen so that the desktop's
// corner is 0,0, scale by image size over desktop size, then clip to the image.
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
    // A screen left of the origin has negative coordinates: -500 - (-1000) = 500 is its place in
    // the image, while the raw -500 would lie outside.
    QTest::newRow("desktop not at origin") << QSize(1000, 500) << QRect(-1000, 0, 1000, 500)
                                           << QRect(-500, 100, 500, 400) << QRect(500, 100, 500, 400);
    // The screen would reach 900 + 200 = 1100, but the image ends at 1000, so only 100 columns
    // remain.
    QTest::newRow("clipped") << QSize(1000, 500) << QRect(0, 0, 1000, 500) << QRect(900, 0, 200, 500)
                             << QRect(900, 0, 100, 500);
    // A default QSize is invalid, so it must be caught before it goes into the scale.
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

// The expected texts follow the portal's shortcut notation: modifiers in capitals, then an xkb key
// name, which for letters is the lower-case one.
void TestSession::preferredTrigger_data()
{
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("letter") << QString("Alt+X") << QString("ALT+x");
    QTest::newRow("two modifiers") << QString("Ctrl+Alt+X") << QString("CTRL+ALT+x");
    // The order of the modifiers is fixed as SHIFT, CTRL, ALT, LOGO, however the hotkey text lists
    // them.
    QTest::newRow("all modifiers, fixed order")
        << QString("Meta+Alt+Shift+Ctrl+A") << QString("SHIFT+CTRL+ALT+LOGO+a");
    QTest::newRow("digit") << QString("Ctrl+7") << QString("CTRL+7");
    QTest::newRow("function key") << QString("Shift+F12") << QString("SHIFT+F12");
    QTest::newRow("F24") << QString("F24") << QString("F24");
    QTest::newRow("print alone") << QString("Print") << QString("Print");
    QTest::newRow("space") << QString("Alt+Space") << QString("ALT+space");
    // A key without a name here gives an empty trigger and not a bare "ALT+", so no half-finished
    // text is returned.
    QTest::newRow("no key name") << QString("Alt+Home") << QString("");
    QTest::newRow("no hotkey") << QString("") << QString("");
}

void TestSession::preferredTrigger()
{
    QFETCH(QString, hotkey);
    QFETCH(QString, trigger);
    // The text goes through the real parser first, so a failing row can come from parseHotkey as
    // well as from preferredTrigger.
    const Hotkey parsed = parseHotkey(hotkey);
    QCOMPARE(PortalShortcuts::preferredTrigger(parsed.modifiers, parsed.virtualKey), trigger);
}

// The magnifier's keys, which no hotkey text gives.
void TestSession::preferredTriggerOfKeys()
{
    QCOMPARE(PortalShortcuts::preferredTrigger(MOD_ALT, VirtualKey::OemPlus), QStringLiteral("ALT+equal"));
    QCOMPARE(PortalShortcuts::preferredTrigger(MOD_ALT, VirtualKey::OemMinus), QStringLiteral("ALT+minus"));
    // The keypad's plus and minus have names of their own, apart from the keys of the main block,
    // which are called equal and minus above.
    QCOMPARE(PortalShortcuts::preferredTrigger(0, VirtualKey::Add), QStringLiteral("KP_Add"));
    QCOMPARE(PortalShortcuts::preferredTrigger(0, VirtualKey::Subtract), QStringLiteral("KP_Subtract"));
    QCOMPARE(PortalShortcuts::preferredTrigger(0, VirtualKey::Escape), QStringLiteral("Escape"));
}

// Ids and names must match one to one, so just the exact form that shortcutId writes is accepted,
// and anything else gives -1.
void TestSession::shortcutId_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::newRow("ours") << "hotkey101" << 101;
    QTest::newRow("zero") << "hotkey0" << 0;
    QTest::newRow("no number") << "hotkey" << -1;
    // Read as a number this would be 101, and two names would then stand for the same hotkey.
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
    // Goes back from id to name, so the two directions cannot drift apart. Refused names are left
    // out, as -1 is no hotkey.
    if (id >= 0) QCOMPARE(PortalShortcuts::shortcutId(id), name);
}

Q_DECLARE_METATYPE(PortalShortcuts::Binding)

void TestSession::settleDelay_data()
{
    QTest::addColumn<qint64>("since");
    QTest::addColumn<qreal>("rate");
    QTest::addColumn<int>("delay");
    // A negative time means no window was hidden, so there is nothing to wait for.
    QTest::newRow("nothing hidden") << qint64(-1) << 60.0 << 0;
    // The wait is two frames rounded up to whole milliseconds: 2 * 1000 / 60 = 33.3 gives 34, and
    // at 144 Hz 13.9 gives 14. Time already passed is taken off, so 17 ms later 17 remain, and the
    // result never drops below 0 in these rows.
    QTest::newRow("just hidden, 60 Hz") << qint64(0) << 60.0 << 34;
    QTest::newRow("a frame ago") << qint64(17) << 60.0 << 17;
    QTest::newRow("long ago") << qint64(500) << 60.0 << 0;
    QTest::newRow("144 Hz") << qint64(0) << 144.0 << 14;
    // A rate of 0 would mean dividing by zero; it is treated as 60 Hz.
    QTest::newRow("unknown rate") << qint64(0) << 0.0 << 34;
}

void TestSession::settleDelay()
{
    QFETCH(qint64, since);
    QFETCH(qreal, rate);
    QFETCH(int, delay);
    QCOMPARE(PortalScreenshot::settleDelayMs(since, rate), delay);
}

void TestSession::binding_data()
{
    using B = PortalShortcuts::Binding;
    QTest::addColumn<uint>("code");
    QTest::addColumn<QStringList>("bound");
    QTest::addColumn<B>("binding");
    QTest::newRow("bound") << 0u << QStringList{"hotkey101", "hotkey107"} << B::Bound;
    // One bound shortcut is enough for Bound, even when others were asked for and refused.
    QTest::newRow("some of them") << 0u << QStringList{"hotkey101"} << B::Bound;
    // KDE's portal without an application id: success, and nothing bound.
    QTest::newRow("success, none bound") << 0u << QStringList() << B::NotBound;
    QTest::newRow("cancelled by the user") << 1u << QStringList() << B::NotBound;
    // The code comes first: with anything but 0 the list is not believed, even when it names a
    // shortcut.
    QTest::newRow("ended otherwise") << 2u << QStringList{"hotkey101"} << B::NotBound;
}

void TestSession::binding()
{
    QFETCH(uint, code);
    QFETCH(QStringList, bound);
    QFETCH(PortalShortcuts::Binding, binding);
    QCOMPARE(PortalShortcuts::bindingFrom(code, bound), binding);
}

// A guiless main creates only a QCoreApplication, so these tests start without a display. The moc
// file is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
