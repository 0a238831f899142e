// Runs on a real X display: the grabs, raw events and input shapes are the X server's.
#include "platform/globalhotkeys.h"
#include "platform/hotkeyevent.h"
#include "platform/hotkeyparse.h"
#include "platform/rightpresswatcher.h"
#include "platform/windowhelpers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>
#include <cstdio>

namespace
{

// Keeps ids in arrival order, so comparing the whole vector catches a missing, wrong or doubled
// delivery.
class HotkeyOwner : public QWidget
{
public:
    QVector<int> received;

protected:
    bool event(QEvent *event) override
    {
        // eventType() is a run-time value, and the cast below is valid only after this comparison.
        // Returning true ends handling here; other events still go to QWidget, or the window could
        // not show or paint itself.
        if (event->type() == HotkeyEvent::eventType()) {
            received << static_cast<HotkeyEvent *>(event)->id();
            return true;
        }
        return QWidget::event(event);
    }
};

// Collects the buttons pressed on it. The default flags bypass the window manager, so the window
// sits exactly where setGeometry puts it and the fixed xdotool coordinates hit it.
class ClickTarget : public QWidget
{
public:
    explicit ClickTarget(Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
        : QWidget(nullptr, flags)
    {
    }
    QVector<Qt::MouseButton> presses;

protected:
    void mousePressEvent(QMouseEvent *event) override { presses << event->button(); }
};

// Blocks until the tool exits. A tool that cannot be started or crashes gives a negative code and
// so false too. The resulting X events are handled only once the event loop runs again, which is
// why callers follow with QTRY_COMPARE.
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Global because a Qt message handler is a plain function and cannot carry state; whoever installs
// captureMessage clears this first.
QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages << message;
}

// Another X client holding a combination: a second copy of this program.
constexpr unsigned kHeldModifiers = MOD_ALT | MOD_SHIFT;
// Child and parent share this pair, so their requests collide. With F1 at 0x70 the sum is 0x76.
constexpr unsigned kHeldKey = VirtualKey::F1 + 6; // F7

// Child side of takenByAnotherClient and availabilityOfCombinations. It reports the outcome in one
// line, then stays in the event loop: the grab lasts as long as its X connection, until the parent
// kills it.
int holdHotkey(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget owner;
    const bool ok = GlobalHotkeys::registerHotkey(&owner, 1, kHeldModifiers, kHeldKey);
    std::printf(ok ? "held\n" : "failed\n");
    // Under QProcess stdout is a pipe and fully buffered. As exec() does not return, an unflushed
    // line would never reach the parent, whose waitForReadyRead would time out.
    std::fflush(stdout);
    return app.exec();
}

} // namespace

// Several tests reuse Alt+X on the same display, so a combination left registered would make a
// later registerHotkey fail. A new test must unregister what it takes or let its owner be
// destroyed.
class TestPlatformX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void deliversToOwner_data();
    void deliversToOwner();
    void severalOwners();
    void unregisterStopsDelivery();
    void takenByAnotherClient();
    void takenInThisProcess();
    void unmappedKeyFails();
    void availabilityOfCombinations();
    void ownerDestroyedReleasesCombination();
    void clicksPassThrough_data();
    void clicksPassThrough();
    void rightPressWatcher();
};

void TestPlatformX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // A fixed layout makes the key names sent by xdotool, such as equal and minus, land on the
    // same keys on every machine.
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}), 0);
    QVERIFY2(xdotool({QStringLiteral("version")}), "xdotool is needed");
}

void TestPlatformX11::deliversToOwner_data()
{
    QTest::addColumn<QString>("text"); // what is pressed, in xdotool's words
    QTest::addColumn<unsigned>("modifiers");
    QTest::addColumn<unsigned>("virtualKey");
    QTest::addColumn<QString>("lockKey"); // toggled on before and off after

    QTest::newRow("alt+x") << "alt+x" << unsigned(MOD_ALT) << 0x58u << "";
    // X reports NumLock and CapsLock as modifier bits, and a grab matches only the exact modifier
    // state. A grab for Alt alone would miss the key while a lock is on.
    QTest::newRow("alt+x with NumLock") << "alt+x" << unsigned(MOD_ALT) << 0x58u << "Num_Lock";
    QTest::newRow("alt+x with CapsLock") << "alt+x" << unsigned(MOD_ALT) << 0x58u << "Caps_Lock";
    QTest::newRow("ctrl+alt+x") << "ctrl+alt+x" << unsigned(MOD_CONTROL | MOD_ALT) << 0x58u << "";
    QTest::newRow("shift+F5") << "shift+F5" << unsigned(MOD_SHIFT) << 0x74u << "";
    QTest::newRow("super+1") << "super+1" << unsigned(MOD_WIN) << 0x31u << "";
    QTest::newRow("shift+Print") << "shift+Print" << unsigned(MOD_SHIFT) << 0x2Cu << "";
    QTest::newRow("F1") << "F1" << 0u << 0x70u << "";
    // The main block and the keypad have separate codes, 0xBB against 0x6B here and 0xBD against
    // 0x6D below; mixing them up would leave the owner without its event.
    QTest::newRow("alt+equal") << "alt+equal" << unsigned(MOD_ALT) << 0xBBu << "";
    QTest::newRow("alt+KP_Add") << "alt+KP_Add" << unsigned(MOD_ALT) << 0x6Bu << "";
    QTest::newRow("alt+minus") << "alt+minus" << unsigned(MOD_ALT) << 0xBDu << "";
    QTest::newRow("alt+KP_Subtract") << "alt+KP_Subtract" << unsigned(MOD_ALT) << 0x6Du << "";
}

void TestPlatformX11::deliversToOwner()
{
    QFETCH(QString, text);
    QFETCH(unsigned, modifiers);
    QFETCH(unsigned, virtualKey);
    QFETCH(QString, lockKey);

    HotkeyOwner owner;
    QVERIFY(GlobalHotkeys::registerHotkey(&owner, 101, modifiers, virtualKey));
    if (!lockKey.isEmpty()) QVERIFY(xdotool({QStringLiteral("key"), lockKey}));
    // The result is kept rather than verified at once: a failing QVERIFY returns from the
    // function, and the lock would stay on for the tests that follow.
    const bool pressed = xdotool({QStringLiteral("key"), text});
    if (!lockKey.isEmpty()) xdotool({QStringLiteral("key"), lockKey});
    QVERIFY(pressed);
    QTRY_COMPARE(owner.received, QVector<int>{101});
    GlobalHotkeys::unregisterHotkey(&owner, 101);
}

// Two owners hold three combinations together. Alt+X is registered but not pressed, so the
// controller must see 108 alone, and the bare F1 must reach only the lens.
void TestPlatformX11::severalOwners()
{
    HotkeyOwner controller, lens;
    QVERIFY(GlobalHotkeys::registerHotkey(&controller, 108, MOD_ALT, 'M'));
    QVERIFY(GlobalHotkeys::registerHotkey(&controller, 101, MOD_ALT, 'X'));
    QVERIFY(GlobalHotkeys::registerHotkey(&lens, 5, 0, VirtualKey::F1));

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("F1"), QStringLiteral("alt+m")}));
    QTRY_COMPARE(lens.received, QVector<int>{5});
    QTRY_COMPARE(controller.received, QVector<int>{108});

    for (int id : {101, 108})
        GlobalHotkeys::unregisterHotkey(&controller, id);
    GlobalHotkeys::unregisterHotkey(&lens, 5);
}

void TestPlatformX11::unregisterStopsDelivery()
{
    HotkeyOwner owner;
    GlobalHotkeys::unregisterHotkey(&owner, 104); // never registered: no error
    QVERIFY(GlobalHotkeys::registerHotkey(&owner, 101, MOD_ALT, 'X'));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+x")}));
    QTRY_COMPARE(owner.received.size(), 1);

    GlobalHotkeys::unregisterHotkey(&owner, 101);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+x")}));
    // QTRY_COMPARE cannot wait for something not to happen. The fixed delay gives a stray event
    // time to arrive before the count is checked to be still 1.
    QTest::qWait(300);
    QCOMPARE(owner.received.size(), 1);
}

void TestPlatformX11::takenByAnotherClient()
{
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-hotkey")});
    QVERIFY(holder.waitForStarted());
    // Also the synchronisation point: once the child's line is readable its grab is in place, so
    // the attempt below is sure to meet it.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

    HotkeyOwner owner;
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const bool registered = GlobalHotkeys::registerHotkey(&owner, 101, kHeldModifiers, kHeldKey);
    QTest::qWait(200); // an unchecked error would come back as an event by now
    // Restored before the checks, because a failing QVERIFY returns early and would leave
    // captureMessage installed for the rest of the run.
    qInstallMessageHandler(previous);
    QVERIFY(!registered);
    QVERIFY2(capturedMessages.isEmpty(), qPrintable(capturedMessages.join('\n')));
    GlobalHotkeys::unregisterHotkey(&owner, 101);

    // The X server drops a client's grabs when its connection closes, so after the child's death
    // the same owner and id can take the combination.
    holder.kill();
    holder.waitForFinished();
    QVERIFY(GlobalHotkeys::registerHotkey(&owner, 101, kHeldModifiers, kHeldKey));
    GlobalHotkeys::unregisterHotkey(&owner, 101);
}

void TestPlatformX11::takenInThisProcess()
{
    HotkeyOwner first, second;
    QVERIFY(GlobalHotkeys::registerHotkey(&first, 101, MOD_ALT, 'X'));
    // The X server refuses a grab only when another client has it. Between two owners on one
    // connection the refusal has to come from GlobalHotkeys itself.
    QVERIFY(!GlobalHotkeys::registerHotkey(&second, 1, MOD_ALT, 'X'));
    // Registering the same id again replaces the combination.
    QVERIFY(GlobalHotkeys::registerHotkey(&first, 101, MOD_ALT, 'Y'));
    // Succeeds only if moving the first owner to Alt+Y really released Alt+X.
    QVERIFY(GlobalHotkeys::registerHotkey(&second, 1, MOD_ALT, 'X'));
    GlobalHotkeys::unregisterHotkey(&first, 101);
    GlobalHotkeys::unregisterHotkey(&second, 1);
}

// Each of the three calls has one bad argument. Qt::Key_Equal is 0x3D, a Qt key code and not the
// virtual key 0xBB that the delivery table uses for that key; then comes key 0, and last a null
// owner with an otherwise valid combination.
void TestPlatformX11::unmappedKeyFails()
{
    HotkeyOwner owner;
    QVERIFY(!GlobalHotkeys::registerHotkey(&owner, 101, MOD_ALT, unsigned(Qt::Key_Equal)));
    QVERIFY(!GlobalHotkeys::registerHotkey(&owner, 101, MOD_ALT, 0));
    QVERIFY(!GlobalHotkeys::registerHotkey(nullptr, 101, MOD_ALT, 'X'));
}

void TestPlatformX11::availabilityOfCombinations()
{
    using A = GlobalHotkeys::Availability;
    QCOMPARE(GlobalHotkeys::availability(MOD_CONTROL, unsigned(Qt::Key_Plus)), A::NoSuchKey);
    QCOMPARE(GlobalHotkeys::availability(MOD_ALT, 0), A::NoSuchKey);
    // Baseline before the child starts, so that HeldElsewhere below can only be due to the child.
    QCOMPARE(GlobalHotkeys::availability(kHeldModifiers, kHeldKey), A::Available);

    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-hotkey")});
    QVERIFY(holder.waitForStarted());
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    QCOMPARE(GlobalHotkeys::availability(kHeldModifiers, kHeldKey), A::HeldElsewhere);
    holder.kill();
    holder.waitForFinished();

    // One of ours is available, and asking leaves it working.
    HotkeyOwner owner;
    QVERIFY(GlobalHotkeys::registerHotkey(&owner, 101, MOD_ALT | MOD_CONTROL, 'J'));
    QCOMPARE(GlobalHotkeys::availability(MOD_ALT | MOD_CONTROL, 'J'), A::Available);
    // A real press is needed here: a query that tested by grabbing and then released the key would
    // still answer Available but leave the owner deaf.
    QVERIFY(xdotool({"key", "ctrl+alt+j"}));
    QTRY_COMPARE(owner.received, QVector<int>{101});
    GlobalHotkeys::unregisterHotkey(&owner, 101);
    // asking does not keep a free combination either: another client can take it
    QCOMPARE(GlobalHotkeys::availability(kHeldModifiers, kHeldKey), A::Available);
    QProcess again;
    again.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-hotkey")});
    QVERIFY(again.waitForStarted());
    QVERIFY(again.waitForReadyRead(10000));
    // If the query had kept its grab, the child would print "failed" instead.
    QCOMPARE(again.readLine().trimmed(), QByteArray("held"));
    again.kill();
    again.waitForFinished();
}

void TestPlatformX11::ownerDestroyedReleasesCombination()
{
    {
        // Goes out of scope without unregisterHotkey. A leftover entry would make the next
        // registration return false, as takenInThisProcess shows for two living owners.
        HotkeyOwner gone;
        QVERIFY(GlobalHotkeys::registerHotkey(&gone, 101, MOD_ALT, 'X'));
    }
    HotkeyOwner owner;
    QVERIFY(GlobalHotkeys::registerHotkey(&owner, 101, MOD_ALT, 'X'));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+x")}));
    QTRY_COMPARE(owner.received, QVector<int>{101});
    GlobalHotkeys::unregisterHotkey(&owner, 101);
}

void TestPlatformX11::clicksPassThrough_data()
{
    // The two transparent rows differ in whether makeInputTransparent runs before the window is
    // shown or after both show() and setTopmost(), so neither order may lose the effect.
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<bool>("afterShow");
    QTest::newRow("opaque cover takes the click") << false << false;
    QTest::newRow("transparent before show") << true << false;
    QTest::newRow("transparent after show") << true << true;
}

void TestPlatformX11::clicksPassThrough()
{
    QFETCH(bool, transparent);
    QFETCH(bool, afterShow);

    ClickTarget below(Qt::FramelessWindowHint); // managed, so a window manager stacks the cover above it
    below.setGeometry(100, 100, 200, 200);
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));

    ClickTarget cover(Qt::Tool | Qt::FramelessWindowHint);
    // The cover spans 150 to 249 on both axes inside the lower window's 100 to 299, so the click
    // at 200,200 lies over both.
    cover.setGeometry(150, 150, 100, 100);
    if (transparent && !afterShow) WindowHelpers::makeInputTransparent(&cover);
    cover.show();
    WindowHelpers::setTopmost(&cover);
    if (transparent && afterShow) WindowHelpers::makeInputTransparent(&cover);
    // Changing the window flags of a visible QWidget hides it, so setTopmost must leave the window
    // shown as well as flagged.
    QVERIFY(cover.isVisible());
    QVERIFY(cover.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    QTest::qWait(100);

    QVERIFY(xdotool({"mousemove", "200", "200", "click", "1"}));
    ClickTarget &hit = transparent ? below : cover;
    ClickTarget &missed = transparent ? cover : below;
    // Waits for a press on either window; a click that lands on the wrong one then fails in the
    // comparisons below with a clear message, not by running out of time.
    QTRY_COMPARE_WITH_TIMEOUT(hit.presses.size() + missed.presses.size(), 1, 3000);
    QCOMPARE(hit.presses, QVector<Qt::MouseButton>{Qt::LeftButton});
    QCOMPARE(missed.presses.size(), 0);
}

// Checks that the watcher reports right presses anywhere on the screen, ignores other buttons,
// takes no press away from the windows and goes quiet after stop().
void TestPlatformX11::rightPressWatcher()
{
    ClickTarget below;
    below.setGeometry(100, 100, 200, 200);
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));

    RightPressWatcher watcher;
    QSignalSpy spy(&watcher, &RightPressWatcher::rightPressed);
    QVERIFY(watcher.start());
    QVERIFY(watcher.isRunning());

    QVERIFY(xdotool({"mousemove", "200", "200", "click", "3"}));
    QTRY_COMPARE(spy.count(), 1);
    // The press is only watched: the window under the cursor still gets it.
    QTRY_COMPARE(below.presses, QVector<Qt::MouseButton>{Qt::RightButton});

    ClickTarget other;
    other.setGeometry(400, 100, 100, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The pointer is still at 200,200, so this left click is the lower window's second press,
    // while the signal count must not move.
    QVERIFY(xdotool({"click", "1"}));
    QVERIFY(xdotool({"mousemove", "450", "150", "click", "3"})); // anywhere else
    QTRY_COMPARE(spy.count(), 2);
    QTRY_COMPARE(other.presses, QVector<Qt::MouseButton>{Qt::RightButton});
    QTest::qWait(200);
    QCOMPARE(spy.count(), 2);

    watcher.stop();
    QVERIFY(!watcher.isRunning());
    QVERIFY(xdotool({"mousemove", "200", "200", "click", "3"}));
    // Presses here are right, left, right. Waiting for the third proves that the click took place,
    // so the unchanged signal count means the watcher has stopped.
    QTRY_COMPARE(below.presses.size(), 3);
    QTest::qWait(200);
    QCOMPARE(spy.count(), 2);
}

int main(int argc, char **argv)
{
    // Must come before the QApplication, since holdHotkey creates its own, and before qExec, which
    // would reject the unknown option.
    if (argc > 1 && qstrcmp(argv[1], "--hold-hotkey") == 0) return holdHotkey(argc, argv);
    QApplication app(argc, argv);
    TestPlatformX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platformx11.moc"
