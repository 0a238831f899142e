// Runs on a real X display: hotkeys, clicks and grabs go through the X server.
#include "magnifier/magnifierwidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QtTest>

namespace
{

// A still picture with a 1 px grid in it, so a grab off by a pixel or a lens that
// sees itself shows up.
QColor patternAt(int x, int y)
{
    // Grid lines lie where x or y is a multiple of 16. Between them the parity of the tile indices
    // picks the colour: (17, 17) gives 1 + 1, even, so blue; (33, 17) gives 2 + 1, odd, so red.
    if (x % 16 == 0 || y % 16 == 0) return QColor(255, 255, 0);
    return ((x / 16 + y / 16) % 2) ? QColor(200, 30, 30) : QColor(30, 30, 200);
}

// Lies under the lens as a known background and records the mouse buttons that reach it, which
// shows whether clicks pass through.
class PatternWindow : public QWidget
{
public:
    // Bypassing the window manager keeps the window exactly at the geometry asked for, without a
    // frame or a shift. The fixed coordinates in the tests depend on that.
    PatternWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(100, 100, 600, 500);
        picture = QImage(size(), QImage::Format_RGB32);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                picture.setPixelColor(x, y, patternAt(x, y));
    }
    QVector<Qt::MouseButton> presses;
    QImage picture;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, picture); }
    void mousePressEvent(QMouseEvent *event) override { presses << event->button(); }
};

// Waits for xdotool to exit and is true on exit code 0. The X events it caused may arrive later,
// so callers poll with QTRY macros for their effect.
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Counts pixels of the lens that differ from the pattern under `source`.
int mismatches(const QPixmap &lens, const QRect &source, const PatternWindow &below)
{
    const QImage image = lens.toImage();
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Turns a lens pixel into a coordinate of the pattern: for a source at (325, 225) and
            // the window at (100, 100), lens pixel (0, 0) must show pattern pixel (225, 125).
            const QPoint global = source.topLeft() + QPoint(x, y) - below.pos();
            if (image.pixelColor(x, y) != patternAt(global.x(), global.y())) ++wrong;
        }
    }
    return wrong;
}

} // namespace

class TestMagnifierWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensCentredOnCursor();
    void clicksPassThrough();
    void rightPressClosesAndReachesBelow();
    void hotkeysSteerTheLens();
    void secondOpenKeepsFirst();
    void lensShowsScreenNotItself();

private:
    std::unique_ptr<PatternWindow> below;
    // Becomes null by itself when the lens is deleted on closing, which is what the closing tests
    // wait for. It also makes the delete in cleanup() harmless after such a test.
    QPointer<MagnifierWidget> lens;
};

void TestMagnifierWidget::initTestCase()
{
    // xdotool talks to an X server, so another platform plugin cannot run these tests. A failure
    // here stops the whole run.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // A fixed layout makes the key names sent later mean the same keys on every machine.
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}), 0);
}

void TestMagnifierWidget::init()
{
    // A new window for each test starts with an empty list of presses.
    below = std::make_unique<PatternWindow>();
    below->show();
    QVERIFY(QTest::qWaitForWindowExposed(below.get()));
    // The expected rectangles in the tests are worked out from this cursor position.
    QVERIFY(xdotool({"mousemove", "400", "300"}));
    QTRY_COMPARE(QCursor::pos(), QPoint(400, 300));
}

void TestMagnifierWidget::cleanup()
{
    delete lens;
    below.reset();
}

void TestMagnifierWidget::opensCentredOnCursor()
{
    lens = MagnifierWidget::openMagnifier();
    QVERIFY(lens);
    QVERIFY(QTest::qWaitForWindowExposed(lens));
    // The 300 x 300 lens is centred on the cursor: 400 - 150 = 250 and 300 - 150 = 150.
    QTRY_COMPARE(lens->geometry(), QRect(250, 150, 300, 300));
    const Qt::WindowFlags flags = lens->windowFlags();
    for (Qt::WindowType flag :
         {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowTransparentForInput})
        QVERIFY(flags.testFlag(flag));
    for (Qt::WidgetAttribute attribute :
         {Qt::WA_TranslucentBackground, Qt::WA_TransparentForMouseEvents, Qt::WA_DeleteOnClose})
        QVERIFY(lens->testAttribute(attribute));
    QCOMPARE(lens->currentMagnification(), 2.0);
    QVERIFY(lens->isRoundLens());
    // At twofold magnification, 300 / 2 = 150 screen pixels fill the lens in each direction.
    QCOMPARE(lens->currentLens().size(), QSize(150, 150));

    QVERIFY(xdotool({"mousemove", "500", "350"}));
    QTRY_COMPARE(lens->geometry(), QRect(350, 200, 300, 300));
}

void TestMagnifierWidget::clicksPassThrough()
{
    lens = MagnifierWidget::openMagnifier();
    QVERIFY(QTest::qWaitForWindowExposed(lens));
    // QRect::center() rounds down for an even size: (250 + 549) / 2 gives 399, one less than the
    // cursor position.
    QTRY_COMPARE(lens->geometry().center(), QPoint(399, 299));
    QVERIFY(xdotool({"click", "1"}));
    QTRY_COMPARE(below->presses, QVector<Qt::MouseButton>{Qt::LeftButton});
    QVERIFY(lens); // a left click does not close it
}

void TestMagnifierWidget::rightPressClosesAndReachesBelow()
{
    lens = MagnifierWidget::openMagnifier();
    QVERIFY(QTest::qWaitForWindowExposed(lens));
    QVERIFY(xdotool({"click", "3"}));
    QTRY_VERIFY(lens.isNull());
    QTRY_COMPARE(below->presses, QVector<Qt::MouseButton>{Qt::RightButton});

    // A new magnifier starts afresh.
    lens = MagnifierWidget::openMagnifier();
    QVERIFY(QTest::qWaitForWindowExposed(lens));
    // (120, 120) still lies on the pattern window, which starts at (100, 100), so this press is
    // counted there as well.
    QVERIFY(xdotool({"mousemove", "120", "120", "click", "3"})); // away from the lens
    QTRY_VERIFY(lens.isNull());
    QTRY_COMPARE(below->presses.size(), 2);
}

void TestMagnifierWidget::hotkeysSteerTheLens()
{
    lens = MagnifierWidget::openMagnifier();
    QVERIFY(QTest::qWaitForWindowExposed(lens));

    // The steps build on one another from the initial 2.0, and an Alt key changes the value by
    // 0.5, so their order matters.
    const struct {
        const char *keys;
        double magnification;
        bool round;
    } steps[] = {
        {"alt+equal", 2.5, true},       {"alt+KP_Add", 3.0, true}, {"alt+minus", 2.5, true},
        {"alt+KP_Subtract", 2.0, true}, {"F1", 2.0, false},        {"F2", 2.0, true},
    };
    for (const auto &step : steps) {
        QVERIFY(xdotool({"key", step.keys}));
        QTRY_COMPARE(lens->currentMagnification(), step.magnification);
        QTRY_COMPARE(lens->isRoundLens(), step.round);
    }

    QVERIFY(xdotool({"key", "alt+equal", "alt+equal"}));
    QTRY_COMPARE(lens->currentMagnification(), 3.0);
    // 300 / 3 = 100 screen pixels fill the lens now.
    QTRY_COMPARE(lens->currentLens().size(), QSize(100, 100));

    // Square lens: the corners show the picture; round: they stay see-through.
    QVERIFY(xdotool({"key", "F1"}));
    QTRY_VERIFY(!lens->isRoundLens());
    // (5, 5) is about 205 pixels from the centre of the lens, well outside a circle of radius 150.
    QCOMPARE(lens->grab().toImage().pixelColor(5, 5).alpha(), 255);
    QVERIFY(xdotool({"key", "F2"}));
    QTRY_VERIFY(lens->isRoundLens());
    QCOMPARE(lens->grab().toImage().pixelColor(5, 5).alpha(), 0);

    // The keys are the lens's only while it is open.
    delete lens;
    QVERIFY(xdotool({"key", "alt+equal"}));
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {"key", "F1"}), 0);
}

void TestMagnifierWidget::secondOpenKeepsFirst()
{
    lens = MagnifierWidget::openMagnifier();
    QVERIFY(QTest::qWaitForWindowExposed(lens));
    // Moving away from the initial 2.0 first makes a reset by the second call visible.
    QVERIFY(xdotool({"key", "alt+equal"}));
    QTRY_COMPARE(lens->currentMagnification(), 2.5);

    QCOMPARE(MagnifierWidget::openMagnifier(), lens.data());
    QCOMPARE(lens->currentMagnification(), 2.5);
    int lenses = 0;
    // Counting the top-level widgets also finds a second lens that was created but not returned.
    for (QWidget *w : QApplication::topLevelWidgets())
        lenses += qobject_cast<MagnifierWidget *>(w) ? 1 : 0;
    QCOMPARE(lenses, 1);
}

void TestMagnifierWidget::lensShowsScreenNotItself()
{
    lens = MagnifierWidget::openMagnifier();
    QVERIFY(QTest::qWaitForWindowExposed(lens));
    QTest::qWait(300); // ten refreshes: a lens that grabbed itself would have drifted by now
    // The 150 x 150 source is centred on the cursor: 400 - 75 = 325 and 300 - 75 = 225.
    QCOMPARE(mismatches(lens->currentLens(), QRect(325, 225, 150, 150), *below), 0);

    // Moving in small steps, and back, so the lens keeps passing over its old place.
    for (const char *x : {"410", "430", "425", "405", "400"}) {
        QVERIFY(xdotool({"mousemove", x, "300"}));
        QTest::qWait(60);
    }
    // The last step returned the cursor to 400, so the lens must be back at its first place before
    // the same source rectangle is valid again.
    QTRY_COMPARE(lens->geometry().topLeft(), QPoint(250, 150));
    QTest::qWait(100);
    QCOMPARE(mismatches(lens->currentLens(), QRect(325, 225, 150, 150), *below), 0);

    // Zoomed in, still the same screen.
    QVERIFY(xdotool({"key", "alt+equal", "alt+equal", "alt+equal", "alt+equal"}));
    QTRY_COMPARE(lens->currentMagnification(), 4.0);
    QTRY_COMPARE(lens->currentLens().size(), QSize(75, 75));
    // Four steps of 0.5 lead from 2.0 to 4.0, so 300 / 4 = 75 pixels are shown. Half of 75 rounds
    // down to 37, hence 400 - 37 = 363 and 300 - 37 = 263.
    QCOMPARE(mismatches(lens->currentLens(), QRect(363, 263, 75, 75), *below), 0);
}

QTEST_MAIN(TestMagnifierWidget)
#include "tst_magnifierwidget.moc"
