// The overlay's region selection, painting and keys driven through real events on the
// overlay window; state and pixels checked through the controller.
#include "capture/capturewidget.h"
#include "capture/selectiongeometry.h"
#include "capture/windowsnap.h"
#include "platform/hotkeyevent.h"
#include "tests/support/captureaccess.h"
#include "tests/support/testmain.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QTimer>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

// Sends made-up mouse and key events to one overlay widget and compares the selection, phase,
// toolbar, clipboard and pixels that result with fixed expectations. That widget lives through the
// whole run, so init() restarts the capture, clears the window list and puts in a known picture
// before each data row. What a restart does not reset, such as the colour format, has to be put
// back by the test that changed it. The tests build on mouse(), drag() and key(), which deliver
// events synchronously, so state can be checked on the next line. Checks of real screen contents
// or posted events have to let the event loop run first.
class TestCaptureSelection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void dragGivesSelection_data();
    void dragGivesSelection();
    void freeForm_data();
    void freeForm();
    void edgeDragFlips();
    void edgeDragStopsAtTheOverlay();
    void paintedFrame();
    void paintedFrameMatchesComposition_data();
    void paintedFrameMatchesComposition();
    void partialRepaintsMatchFullFrame_data();
    void partialRepaintsMatchFullFrame();
    void shiftTwiceReturnsToHex();
    void onlyShiftAloneSwitchesTheCode();
    void cCopiesColourAndCloses();
    void rightPressOutsideCloses();
    void clickSelectsWindow_data();
    void clickSelectsWindow();
    void hoverUndimsWindow();
    void hoverRepaintsMatchFullFrame();
    void showPaintsTheOverlayOnce();
    void captureHotkeyWaitsForAnOpenDialog();

private:
    QVector<SnapTarget> snapStack() const;
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier);
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier, int steps = 5);
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    static QPixmap pictures(QSize size);

    // Created once in initTestCase() and reused by every test, so state that startCapture() leaves
    // alone carries over from one test to the next.
    CaptureWidget *w = nullptr;
    // Wraps the same widget as w to reach state the tests set or read directly: the snap targets,
    // the pictures, the free-form request and the colour format.
    std::unique_ptr<CaptureTestAccess> access;
};

// The picture's background. Pixel probes compare with it inside a selection and with
// dimmedOf(base) outside, so a probe point has to miss both the stripes and the red square.
static const QColor base(200, 100, 50);

// The result depends on the size alone, so a test can call this again to get the expected pixels
// of a copy. The stripes go on after the red square and cut through it: they start at multiples of
// 37 and are 3 px wide, so the one at 629 to 631 crosses the square's 600 to 639. Colour tests
// therefore point at x 610 or 615, which stay pure red.
QPixmap TestCaptureSelection::pictures(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(base);
    QPainter p(&img);
    p.fillRect(QRect(600, 400, 40, 40), Qt::red);
    // A few stripes so that a shifted picture does not pass.
    for (int x = 0; x < size.width(); x += 37)
        p.fillRect(QRect(x, 0, 3, size.height()), QColor(20, 160, 90));
    // Copies the image while the painter is still active on it; the fills above are already in the
    // image's pixels by then.
    return QPixmap::fromImage(img);
}

void TestCaptureSelection::initTestCase()
{
    // Nothing here calls show(), so the wait below also checks that construction alone brings the
    // window up.
    w = new CaptureWidget;
    access = std::make_unique<CaptureTestAccess>(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

// Runs before each data row, not just once for each test function. It also ends whatever the
// previous row left behind, such as a button still held down in the middle of a drag.
void TestCaptureSelection::init()
{
    w->startCapture();
    // The accessor returns a reference, so this assignment writes the widget's own flag. A row
    // that turned free form on would otherwise change the plain drags that follow.
    access->freeFormRequested() = false;
    // Whatever windows the test display has would make clicks select them.
    access->setSnapTargets({});
    // The size is read for the picture only once the window is exposed, so that the picture covers
    // the overlay as it is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    access->setPictures(pictures(w->size()));
    w->update();
}

// Here button is the one that caused the event and buttons are those held afterwards. A press
// therefore lists its button in both, a move during a drag has NoButton with LeftButton held, and
// a release names the button but no longer holds it.
void TestCaptureSelection::mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button,
                                 Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    // sendEvent() runs the handler before it returns and does not take ownership, which is why the
    // event can live on the stack.
    QApplication::sendEvent(w, &e);
}

// Hovers over the start first, as a real pointer would, then presses, moves in equal steps and
// releases. The last step has i equal to steps and so lands exactly on the end point. With 3 steps
// from (150,150) to (153,147) the moves go to (151,149), (152,148) and (153,147). When both points
// are the same, the moves are still sent but cover no distance, which makes it a click.
void TestCaptureSelection::drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods, int steps)
{
    mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, mods);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    for (int i = 1; i <= steps; ++i)
        mouse(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton, mods);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
}

// Sends the press and the release with the same modifiers. A test that needs another key or a
// click between the two has to build the events itself, as onlyShiftAloneSwitchesTheCode() does.
void TestCaptureSelection::key(int k, Qt::KeyboardModifiers mods)
{
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &e);
    QKeyEvent up(QEvent::KeyRelease, k, mods);
    QApplication::sendEvent(w, &up);
}

// Qt calls this after initTestCase() but before init(), so w already exists and its size can be
// used in the rows.
void TestCaptureSelection::dragGivesSelection_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("selection");
    // The two-point QRect constructor includes both corners, so this one is 301 px wide and 181 px
    // high, and topLeft() and bottomRight() give back exactly the points dragged between. That is
    // why one rectangle can serve as start, end and expectation in three directions.
    const QRect r(QPoint(100, 120), QPoint(400, 300));
    QTest::newRow("down-right") << r.topLeft() << r.bottomRight() << r;
    QTest::newRow("up-left") << r.bottomRight() << r.topLeft() << r;
    QTest::newRow("up-right") << r.bottomLeft() << r.topRight() << r;
    QTest::newRow("10 px stays") << QPoint(100, 100) << QPoint(110, 150)
                                 << QRect(QPoint(100, 100), QPoint(110, 150));
    QTest::newRow("9 px stays too") << QPoint(100, 100) << QPoint(109, 150)
                                    << QRect(QPoint(100, 100), QPoint(109, 150));
    // Both corners lie on y 100, yet the rectangle is 1 px high rather than null, so it counts as
    // a selection.
    QTest::newRow("one row stays") << QPoint(100, 100) << QPoint(160, 100)
                                   << QRect(QPoint(100, 100), QPoint(160, 100));
    // A null rectangle as the expectation means that nothing is selected and the overlay goes on
    // waiting in the Selecting phase.
    QTest::newRow("click") << QPoint(100, 100) << QPoint(100, 100) << QRect();
    // Where the overlay holds one output of several, a held button reports the pointer past it.
    const QSize size = w->size();
    // The last pixel inside the overlay is at width - 1 and height - 1, and the selection has to
    // stop there although the pointer goes 200 and 150 px beyond the size.
    QTest::newRow("past the bottom-right edge")
        << QPoint(size.width() - 100, size.height() - 80) << QPoint(size.width() + 200, size.height() + 150)
        << QRect(QPoint(size.width() - 100, size.height() - 80), QPoint(size.width() - 1, size.height() - 1));
    QTest::newRow("past the top-left edge") << QPoint(100, 120) << QPoint(-50, -40)
                                            << QRect(QPoint(0, 0), QPoint(100, 120));
}

void TestCaptureSelection::dragGivesSelection()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, selection);
    drag(from, to);
    QCOMPARE(w->selectionRect(), selection);
    QCOMPARE(w->isFreeForm(), false);
    // Tells the two outcomes apart: a kept selection enters the Selected phase and shows the
    // toolbar, while a click leaves the phase at Selecting with the toolbar created but hidden.
    const bool kept = !selection.isNull();
    QCOMPARE(w->currentPhase(), kept ? CaptureWidget::Selected : CaptureWidget::Selecting);
    QVERIFY(w->toolbarWidget());
    QCOMPARE(w->toolbarWidget()->isVisible(), kept);
    // The position is compared only for a visible toolbar, and it comes from the same geometry
    // helper with the toolbar's actual size, so no fixed coordinates depend on fonts or style.
    if (kept)
        QCOMPARE(w->toolbarWidget()->pos(),
                 toolbarPosAfterSelection(selection, w->toolbarWidget()->size(), w->rect()));
}

void TestCaptureSelection::freeForm_data()
{
    QTest::addColumn<bool>("requested");
    // Stored as int and turned back into Qt::KeyboardModifiers in the test, which keeps the column
    // to a type the test data handles without further registration.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("freeForm");
    QTest::newRow("shift at the press") << false << int(Qt::ShiftModifier) << true;
    QTest::newRow("requested by the mode") << true << int(Qt::NoModifier) << true;
    QTest::newRow("plain drag") << false << int(Qt::NoModifier) << false;
}

void TestCaptureSelection::freeForm()
{
    QFETCH(bool, requested);
    QFETCH(int, modifiers);
    QFETCH(bool, freeForm);
    access->freeFormRequested() = requested;
    const auto mods = Qt::KeyboardModifiers(modifiers);
    mouse(QEvent::MouseButtonPress, QPoint(200, 200), Qt::LeftButton, Qt::LeftButton, mods);
    // Only the press decides: Shift released during the drag changes nothing.
    for (const QPoint p : {QPoint(400, 210), QPoint(420, 380), QPoint(250, 400), QPoint(210, 300)})
        mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(210, 300), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(w->isFreeForm(), freeForm);
    QCOMPARE(w->currentPhase(), CaptureWidget::Selected);
    if (freeForm) {
        // The points span x 200 to 420 and y 200 to 400, a box of 220 by 200. As a QRect starting
        // at 200 it ends at 419 and 399, one less than the outermost points. A plain drag differs:
        // it takes press and release as inclusive corners and ignores the points between, giving
        // (200,200) to (210,300).
        QCOMPARE(w->selectionRect(), QRect(QPoint(200, 200), QPoint(419, 399)));
        // (300,300) lies well inside the drawn outline but outside the plain rectangle of press
        // and release, so it shows that the path follows the whole stroke.
        QVERIFY(access->freePath().contains(QPointF(300, 300)));
    } else {
        QCOMPARE(w->selectionRect(), QRect(QPoint(200, 200), QPoint(210, 300)));
    }
}

void TestCaptureSelection::edgeDragFlips()
{
    drag(QPoint(100, 100), QPoint(300, 200));
    QCOMPARE(w->selectionRect(), QRect(QPoint(100, 100), QPoint(300, 200)));
    QCOMPARE(w->tool(), Tool::Select);
    // Grab the left edge and pull it past the right one.
    mouse(QEvent::MouseMove, QPoint(102, 150), Qt::NoButton, Qt::NoButton);
    QCOMPARE(w->cursor().shape(), Qt::SizeHorCursor);
    // The press is 2 px inside the left edge at 100 and still takes hold of it. The edge then
    // jumps to the pointer instead of keeping that 2 px distance: moving to 250 puts the left edge
    // at 250, not 248.
    mouse(QEvent::MouseButtonPress, QPoint(102, 150), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(250, 150), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(w->selectionRect(), QRect(QPoint(250, 100), QPoint(300, 200)));
    // Once the pointer passes the fixed right edge at 300, that edge becomes the left one and the
    // pointer sets the right one. The rows stay at 100 to 200 although the pointer moved to y 160,
    // as a side edge changes x alone.
    mouse(QEvent::MouseMove, QPoint(400, 160), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(w->selectionRect(), QRect(QPoint(300, 100), QPoint(400, 200)));
    // The grabbed edge keeps following the cursor.
    mouse(QEvent::MouseMove, QPoint(450, 160), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(w->selectionRect(), QRect(QPoint(300, 100), QPoint(450, 200)));
    mouse(QEvent::MouseButtonRelease, QPoint(450, 160), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(w->currentPhase(), CaptureWidget::Selected);
    // 5 px above the top edge is the top edge; level with it far to the right is outside.
    mouse(QEvent::MouseMove, QPoint(400, 95), Qt::NoButton, Qt::NoButton);
    QCOMPARE(w->cursor().shape(), Qt::SizeVerCursor);
    mouse(QEvent::MouseMove, QPoint(900, 95), Qt::NoButton, Qt::NoButton);
    QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
    // A left press and drag outside an existing selection must neither resize it nor start a new
    // one.
    mouse(QEvent::MouseButtonPress, QPoint(900, 95), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(900, 40), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(900, 40), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(w->selectionRect(), QRect(QPoint(300, 100), QPoint(450, 200)));
    // Moving it: the whole selection follows.
    mouse(QEvent::MouseButtonPress, QPoint(350, 150), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(370, 140), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(370, 140), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(w->selectionRect(), QRect(QPoint(320, 90), QPoint(470, 190)));
}

void TestCaptureSelection::edgeDragStopsAtTheOverlay()
{
    drag(QPoint(100, 100), QPoint(300, 200));
    mouse(QEvent::MouseMove, QPoint(298, 150), Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, QPoint(298, 150), Qt::LeftButton, Qt::LeftButton);
    // The right edge was taken 2 px inside its place at 300 and is pulled 300 px beyond the
    // overlay's width. It has to stop on the last column, width - 1, while the other three edges
    // stay put.
    mouse(QEvent::MouseMove, QPoint(w->width() + 300, 150), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(w->width() + 300, 150), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(w->selectionRect(), QRect(QPoint(100, 100), QPoint(w->width() - 1, 200)));
}

// Lets QPainter do the blend, so that its rounding matches what painting the overlay gives. Black
// at alpha 120 leaves 135/255 of each channel, which turns base (200,100,50) into roughly
// (106,53,26).
static QColor dimmedOf(const QColor &c)
{
    QImage img(1, 1, QImage::Format_RGB32);
    img.fill(c);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(0, 0, 0, 120));
    p.end();
    return img.pixelColor(0, 0);
}

void TestCaptureSelection::paintedFrame()
{
    drag(QPoint(100, 100), QPoint(300, 200));
    // grab() paints the widget into a pixmap whose size counts device pixels. The probes use
    // widget coordinates unchanged, so they hold for a device pixel ratio of 1.
    const QImage frame = w->grab().toImage();
    QCOMPARE(frame.pixelColor(155, 150), base);           // undimmed inside
    QCOMPARE(frame.pixelColor(500, 300), dimmedOf(base)); // dimmed outside
    // Without this, the two checks above could both pass on a frame that is not dimmed at all.
    QVERIFY(dimmedOf(base) != base);
    // Outline just outside the left edge, half covered by the 1 px antialiased cyan pen.
    const QColor edge = frame.pixelColor(99, 150);
    QVERIFY2(edge.blue() > dimmedOf(base).blue() + 60 && edge.green() > dimmedOf(base).green() + 60,
             qPrintable(QColor(edge).name()));
    // Handle at the top-left corner: cyan fill outside the selection, white outline.
    QCOMPARE(frame.pixelColor(98, 98), QColor(Qt::cyan));
    const QColor outline = frame.pixelColor(97, 99);
    // Half covered by the white 1 px outline, whose other half lies on the cyan fill.
    QVERIFY2(outline.red() > 100 && outline.green() > 200 && outline.blue() > 200,
             qPrintable(outline.name()));
    // The handle at the middle of the top edge too.
    QCOMPARE(frame.pixelColor(199, 98), QColor(Qt::cyan));
}

void TestCaptureSelection::paintedFrameMatchesComposition_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("released");
    QTest::newRow("rectangle while dragging") << false << false;
    QTest::newRow("rectangle selected") << false << true;
    QTest::newRow("free form while drawing") << true << false;
    QTest::newRow("free form selected") << true << true;
}

void TestCaptureSelection::paintedFrameMatchesComposition()
{
    QFETCH(bool, shift);
    QFETCH(bool, released);
    const auto mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    // The pointer goes around the press point and ends up and to the left of it, so the rectangle
    // rows also cover a selection that has changed direction several times during the drag.
    mouse(QEvent::MouseButtonPress, QPoint(420, 330), Qt::LeftButton, Qt::LeftButton, mods);
    for (const QPoint p :
         {QPoint(600, 300), QPoint(700, 460), QPoint(560, 610), QPoint(380, 520), QPoint(150, 200)})
        mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    if (released) mouse(QEvent::MouseButtonRelease, QPoint(150, 200), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(w->isFreeForm(), shift);
    QImage got(w->size(), QImage::Format_ARGB32_Premultiplied);
    got.fill(Qt::transparent);
    // Leaving out DrawChildren is what keeps the toolbar away, as it is a child widget; the
    // reference frame has none. The empty region means the whole widget.
    w->render(&got, QPoint(), QRegion(), QWidget::DrawWindowBackground); // without the toolbar
    const QImage expected = access->literalFrame();
    QCOMPARE(got.size(), expected.size());
    // Counting the pixels instead of comparing whole images makes a failure say how much differs.
    // pixel() returns plain ARGB values for any format, so the two images need not share one.
    int differing = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            differing += got.pixel(x, y) != expected.pixel(x, y);
    QCOMPARE(differing, 0);
}

void TestCaptureSelection::partialRepaintsMatchFullFrame_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("moveAfter");
    QTest::newRow("rectangle drag") << false << false;
    QTest::newRow("free-form drag") << true << false;
    QTest::newRow("rectangle then moved") << false << true;
    QTest::newRow("free form then moved") << true << true;
}

void TestCaptureSelection::partialRepaintsMatchFullFrame()
{
    // What reaches the screen after the partial repaints of a drag equals a full repaint.
    QFETCH(bool, shift);
    QFETCH(bool, moveAfter);
    const auto mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    mouse(QEvent::MouseMove, QPoint(300, 250), Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, QPoint(300, 250), Qt::LeftButton, Qt::LeftButton, mods);
    for (int i = 1; i <= 12; ++i) {
        // Odd steps go down by 30 px per step and even ones up by 20, so the swings grow: step 11
        // is at (740,580) and step 12 at (780,10). The selection keeps growing and shrinking
        // across the press row, and the areas it gives up have to be painted over too.
        mouse(QEvent::MouseMove, QPoint(300 + 40 * i, 250 + (i % 2 ? 30 : -20) * i), Qt::NoButton,
              Qt::LeftButton);
        // Lets the pending paint run before the next move. Without the wait, several moves would
        // merge into one larger repaint and a region that is too small could go unnoticed.
        QTest::qWait(20);
    }
    if (moveAfter) {
        mouse(QEvent::MouseButtonRelease, QPoint(780, 10), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(w->currentPhase(), CaptureWidget::Selected);
        // The rectangle covers (300,10) to (780,250), so (500,200) is well inside it and moves it.
        // The free form has another shape and needs a point of its own. The eight moves below
        // shift the selection by (-72,56) in total.
        const QPoint grab = shift ? QPoint(560, 200) : QPoint(500, 200);
        mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 8; ++i) {
            mouse(QEvent::MouseMove, grab + QPoint(-9 * i, 7 * i), Qt::NoButton, Qt::LeftButton);
            QTest::qWait(20);
        }
    }
    QTest::qWait(200);
    // Reads what the window really shows, the sum of all partial repaints, while grab() below
    // paints everything afresh. The button is still held at this point, so the comparison covers a
    // drag in progress. Both become RGB32 so that alpha and format play no part.
    const QImage onScreen =
        w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen.size(), full.size());
    QCOMPARE(onScreen, full);
    mouse(QEvent::MouseButtonRelease, QPoint(780, 10), Qt::LeftButton, Qt::NoButton);
}

void TestCaptureSelection::shiftTwiceReturnsToHex()
{
    // Reading the start value keeps the first two checks independent of it; the last one does
    // require hex, so the tests that switch the format have to switch it back.
    const bool start = access->rgbFormat();
    key(Qt::Key_Shift); // as X11 reports it: the Shift bit comes with the key itself
    QCOMPARE(access->rgbFormat(), !start);
    key(Qt::Key_Shift); // as X11 reports it: the Shift bit comes with the key itself
    QCOMPARE(access->rgbFormat(), start);
    QCOMPARE(w->rgbColorFormat(), false);
}

void TestCaptureSelection::onlyShiftAloneSwitchesTheCode()
{
    // Only Shift pressed and released alone switches the code; Shift+C and a Shift+click neither
    // copy nor switch it.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    mouse(QEvent::MouseMove, QPoint(610, 410), Qt::NoButton, Qt::NoButton);
    const bool start = access->rgbFormat();
    // These two events are kept in variables and sent twice, since key() would release Shift at
    // once and leave no room for the C key or the click in between.
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(w, &shiftDown);
    key(Qt::Key_C, Qt::ShiftModifier);
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(w, &shiftUp);
    QCOMPARE(access->rgbFormat(), start);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    QVERIFY(w->isVisible());
    // Second round: a click instead of a key while Shift is down. Its result is checked only after
    // the release, because that is when a lone Shift would switch the format.
    QApplication::sendEvent(w, &shiftDown);
    mouse(QEvent::MouseButtonPress, QPoint(610, 410), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, QPoint(610, 410), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    QApplication::sendEvent(w, &shiftUp);
    QCOMPARE(access->rgbFormat(), start);
    key(Qt::Key_Shift); // as X11 reports it: the Shift bit comes with the key itself
    QCOMPARE(access->rgbFormat(), !start);
    key(Qt::Key_Shift); // the format survives captures: back as it was for the next test
    QCOMPARE(access->rgbFormat(), start);
}

void TestCaptureSelection::cCopiesColourAndCloses()
{
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    mouse(QEvent::MouseMove, QPoint(610, 410), Qt::NoButton, Qt::NoButton);
    QElapsedTimer t;
    t.start();
    // The call returns only after the confirmation has gone, so the timer measures how long it
    // stayed. The pointer is at (610,410), inside the red square and between two stripes, hence
    // #FF0000 in the hex format.
    key(Qt::Key_C); // shows the confirmation for about a second
    QVERIFY(t.elapsed() >= 900);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("#FF0000"));
    QVERIFY(!w->isVisible());
}

void TestCaptureSelection::rightPressOutsideCloses()
{
    drag(QPoint(100, 100), QPoint(300, 200));
    QVERIFY(w->isVisible());
    // No release follows, as the press alone has to close the overlay.
    mouse(QEvent::MouseButtonPress, QPoint(500, 500), Qt::RightButton, Qt::RightButton);
    QVERIFY(!w->isVisible());
    // With no selection a right press copies the colour under the cursor without a box.
    w->startCapture();
    // The overlay has been started again outside init(), so the known picture has to be put in
    // again before the pointer reads a colour from it.
    access->setPictures(pictures(w->size()));
    mouse(QEvent::MouseMove, QPoint(615, 415), Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, QPoint(615, 415), Qt::RightButton, Qt::RightButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("#FF0000"));
    QVERIFY(!w->isVisible());
}

// Each target has an outer frame and an inner area, here with 4 px borders and 24 px at the top: 4
// + 292 + 4 = 300 and 24 + 172 + 4 = 200. The order is from front to back, and the windows share
// the area (250,200) to (399,299). The whole-overlay entry has to come last, since it contains
// every point and would otherwise win over the windows.
QVector<SnapTarget> TestCaptureSelection::snapStack() const
{
    // "front" lies over a corner of "back"; the whole overlay comes last, as for the desktop.
    const SnapTarget front{QRect(250, 200, 300, 200), QRect(254, 224, 292, 172)};
    const SnapTarget back{QRect(100, 100, 300, 200), QRect(104, 124, 292, 172)};
    return {front, back, {w->rect(), w->rect()}};
}

void TestCaptureSelection::clickSelectsWindow_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("freeFormMode");
    QTest::addColumn<QRect>("selection"); // null: the whole overlay

    QTest::newRow("click on a window")
        << QPoint(150, 150) << QPoint(150, 150) << 0 << false << QRect(100, 100, 300, 200);
    QTest::newRow("the window on top wins")
        << QPoint(300, 250) << QPoint(300, 250) << 0 << false << QRect(250, 200, 300, 200);
    QTest::newRow("on the frame") << QPoint(100, 100) << QPoint(100, 100) << 0 << false
                                  << QRect(100, 100, 300, 200);
    // Shift on a click picks the inner area rather than the frame. It does not make the selection
    // free-form, which the test checks for this row as well.
    QTest::newRow("shift: inside only") << QPoint(150, 150) << QPoint(150, 150) << int(Qt::ShiftModifier)
                                        << false << QRect(104, 124, 292, 172);
    // The pointer ends 3 px away on both axes, a sum of 6, and still counts as a click, whereas 4
    // px on one axis in the last row is a drag. The limit therefore applies to each axis and not
    // to their sum.
    QTest::newRow("a 3 px wobble is a click")
        << QPoint(150, 150) << QPoint(153, 147) << 0 << false << QRect(100, 100, 300, 200);
    QTest::newRow("free-form mode click")
        << QPoint(150, 150) << QPoint(150, 150) << 0 << true << QRect(100, 100, 300, 200);
    QTest::newRow("bare desktop") << QPoint(900, 600) << QPoint(900, 600) << 0 << false << QRect();
    QTest::newRow("a drag stays free")
        << QPoint(150, 150) << QPoint(260, 230) << 0 << false << QRect(QPoint(150, 150), QPoint(260, 230));
    QTest::newRow("4 px is a drag, kept however thin")
        << QPoint(150, 150) << QPoint(154, 150) << 0 << false << QRect(QPoint(150, 150), QPoint(154, 150));
}

void TestCaptureSelection::clickSelectsWindow()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(int, modifiers);
    QFETCH(bool, freeFormMode);
    QFETCH(QRect, selection);
    // The overlay's size is known only at run time, so a null expectation stands for it and is
    // filled in here.
    if (selection.isNull()) selection = w->rect();
    if (selection == QRect(0, 0, -1, -1)) selection = QRect();
    // init() has emptied the list, so the targets go in here, before drag() sends the hover and
    // the press that look them up.
    access->setSnapTargets(snapStack());
    access->freeFormRequested() = freeFormMode;
    drag(press, release, Qt::KeyboardModifiers(modifiers), 3);
    QCOMPARE(w->selectionRect(), selection);
    const bool kept = !selection.isNull();
    QCOMPARE(w->currentPhase(), kept ? CaptureWidget::Selected : CaptureWidget::Selecting);
    if (!kept) return;
    QCOMPARE(w->isFreeForm(), false);
    QVERIFY(w->toolbarWidget() && w->toolbarWidget()->isVisible());
    // A normal rectangular selection: the copy is exactly that part of the picture.
    QApplication::clipboard()->clear();
    key(Qt::Key_C, Qt::ControlModifier);
    // Polls instead of checking once, because the image may reach the clipboard only after the
    // event loop has run.
    QTRY_VERIFY(!QApplication::clipboard()->image().isNull());
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    const QImage expected =
        pictures(w->size()).toImage().copy(selection).convertToFormat(QImage::Format_RGB32);
    // An exact match means that no dimming, outline, handle or toolbar got into the copy.
    QCOMPARE(copied, expected);
}

void TestCaptureSelection::hoverUndimsWindow()
{
    access->setSnapTargets(snapStack());
    mouse(QEvent::MouseMove, QPoint(150, 150), Qt::NoButton, Qt::NoButton);
    QImage frame = w->grab().toImage();
    // The point belongs to "back" alone, as "front" begins at x 250. It also misses the stripes at
    // 111 to 113 and 148 to 150.
    QCOMPARE(frame.pixelColor(120, 280), base);             // inside "back", clear of the loupe
    QCOMPARE(frame.pixelColor(600, 500), dimmedOf(base));   // outside it
    QCOMPARE(frame.pixelColor(260, 100), QColor(Qt::cyan)); // its outline
    QCOMPARE(w->selectionRect(), QRect());                  // hovering selects nothing
    // The press keeps it until the pointer moves like a drag.
    mouse(QEvent::MouseButtonPress, QPoint(150, 150), Qt::LeftButton, Qt::LeftButton);
    // A move of (2,1) is below the 4 px that start a drag, so the window stays highlighted. The
    // next one, (50,30) from the press, replaces it with the dragged rectangle, and (120,280) is
    // dimmed again because it lies outside that.
    mouse(QEvent::MouseMove, QPoint(152, 151), Qt::NoButton, Qt::LeftButton);
    frame = w->grab().toImage();
    QCOMPARE(frame.pixelColor(120, 280), base);
    mouse(QEvent::MouseMove, QPoint(200, 180), Qt::NoButton, Qt::LeftButton);
    frame = w->grab().toImage();
    QCOMPARE(frame.pixelColor(120, 280), dimmedOf(base));
    QCOMPARE(frame.pixelColor(170, 170), base); // the dragged rectangle instead
    mouse(QEvent::MouseButtonRelease, QPoint(200, 180), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(w->selectionRect(), QRect(QPoint(150, 150), QPoint(200, 180)));
}

void TestCaptureSelection::hoverRepaintsMatchFullFrame()
{
    // Moving from window to window repaints only what changes; the screen then equals a
    // full repaint.
    access->setSnapTargets(snapStack());
    // Neighbouring points lie in different targets: back, front, desktop, back, front, back,
    // desktop. Each move therefore has to dim one area and clear another.
    const QPoint path[] = {QPoint(150, 150), QPoint(300, 250), QPoint(900, 600), QPoint(380, 120),
                           QPoint(520, 380), QPoint(120, 280), QPoint(700, 50)};
    for (const QPoint p : path) {
        mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
        // Gives each change its own repaint, so that a region left out by one is not hidden by
        // merging it with the next.
        QTest::qWait(30);
    }
    QTest::qWait(200);
    const QImage onScreen =
        w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen, full);
}

void TestCaptureSelection::showPaintsTheOverlayOnce()
{
    // Every start shows the overlay anew; its whole picture is painted once, not once for the
    // expose and again for Qt's own update after it.
    struct WholePaints : QObject {
        int count = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && event->type() == QEvent::Paint &&
                (QRegion(widget->rect()) - static_cast<QPaintEvent *>(event)->region()).isEmpty())
                ++count;
            return false;
        }
    } paints;
    for (int round = 0; round < 3; ++round) {
        // Installed before the event is posted, so that the very first paint of the new start is
        // counted.
        w->installEventFilter(&paints);
        paints.count = 0;
        // As the capture hotkey starts it (101: its id), from the event loop.
        QCoreApplication::postEvent(w, new HotkeyEvent(101));
        QTest::qWait(50);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Waits on after the window is exposed, since the unwanted second paint would come late
        // and the count has to include it.
        QTest::qWait(300);
        w->removeEventFilter(&paints);
        QCOMPARE(paints.count, 1);
        // The overlay still repaints what changes after that.
        paints.count = 0;
        w->installEventFilter(&paints);
        // A request for a full repaint has to give exactly one more. Zero would mean that whatever
        // holds back the double paint also swallows real updates.
        w->update();
        QTest::qWait(100);
        w->removeEventFilter(&paints);
        QCOMPARE(paints.count, 1);
    }
}

void TestCaptureSelection::captureHotkeyWaitsForAnOpenDialog()
{
    // A selection, then a modal dialog over the overlay (as the save dialog is): the capture hotkey
    // pressed meanwhile leaves the selection as it was and brings the dialog forward.
    drag(QPoint(100, 100), QPoint(300, 200));
    const QRect selected = access->selection();
    QVERIFY(!selected.isNull());
    QDialog dialog(w);
    dialog.setModal(true);
    bool selectionKept = false;
    // Started before exec(), which blocks here and runs the event loop that fires the timers. The
    // inner timer leaves 300 ms for the hotkey to be handled, notes the state while the dialog is
    // still open and then closes it. Capturing locals by reference works because exec() does not
    // return before that.
    QTimer::singleShot(200, &dialog, [&] {
        QCoreApplication::postEvent(w, new HotkeyEvent(101)); // the capture hotkey's id
        QTimer::singleShot(300, &dialog, [&] {
            selectionKept = access->selection() == selected && w->isVisible();
            dialog.reject();
        });
    });
    dialog.exec();
    // Checked out here because a failing QVERIFY inside the lambda would only return from the
    // lambda, with the dialog still open.
    QVERIFY(selectionKept);
    // With the dialog closed the hotkey starts over, as it does on an open overlay.
    QCoreApplication::postEvent(w, new HotkeyEvent(101));
    // The posted event is handled only when the event loop runs, so this polls until the new start
    // has cleared the selection.
    QTRY_VERIFY(access->selection().isNull());
}

SNIPORA_PRIVATE_HOME_TEST_MAIN(TestCaptureSelection)

#include "tst_captureselection.moc"
