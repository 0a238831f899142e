/*
 * Runs LongShotSession against made-up pages instead of a real screen, with grab and wheel
 * functions supplied by the tests. A session collects frames on its timer or by automatic
 * scrolling, until it is stopped, reaches the end of the page or meets the height limit. It then
 * stitches them, shows a modal preview and emits finished. PreviewReader answers that preview from
 * a timer, so it has to exist before the recording can end. The pages are seeded noise, which lets
 * a test compare the stitched picture with the exact rows it should hold.
 */
#include "longshot/longshotsession.h"
#include "longshot/previewdialog.h"
#include "longshot/stitch.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace
{

// The seed is fixed and pixels are filled row by row, so pages of one width agree wherever both
// have rows: noisePage(120, 500) is the top of noisePage(120, 4000). Tests rely on this to rebuild
// the expected picture.
QImage noisePage(int width, int height)
{
    QImage page(width, height, QImage::Format_RGB32);
    QRandomGenerator gen(5);
    for (int y = 0; y < page.height(); ++y) {
        auto *px = reinterpret_cast<quint32 *>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x)
            px[x] = 0xff000000u | (gen.generate() & 0xffffffu);
    }
    return page;
}

// Answers the modal preview once: what it shows and its notice.
struct PreviewReader {
    // These fields are filled once, while the dialog is still open, and can be read after finished
    // has been emitted.
    QImage shown;
    QString notice;
    bool seen = false;
    QTimer timer;
    PreviewReader()
    {
        // Polls every 20 ms because a modal dialog runs its own event loop and holds up the code
        // that opened it. The timer still fires inside that loop and can close the dialog.
        timer.setInterval(20);
        // The lambda captures this, which is sound because the timer is a member: the connection
        // ends when the reader is destroyed.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<PreviewDialog *>(QApplication::activeModalWidget());
            // No modal widget, or one of another type, leaves the timer running for another look
            // 20 ms later.
            if (!dialog) return;
            // Stopped before accept(), so one reader answers one dialog; a second preview needs a
            // new reader.
            timer.stop();
            seen = true;
            // Picture and notice are copied out before accept(), since the dialog need not outlive
            // it.
            shown = dialog->findChild<QLabel *>()->pixmap(Qt::ReturnByValue).toImage();
            notice = dialog->notice();
            dialog->accept();
        });
        timer.start();
    }
};

// A page in a window that scrolls by 40 px a wheel notch, down to its end.
struct FakeWindow {
    QImage page = noisePage(120, 2000);
    int top = 0;
    int wheelCalls = 0;
    // Uses the size of the rectangle and ignores its position; what is shown depends on top alone.
    QImage grab(const QRect &rect) const { return page.copy(0, top, rect.width(), rect.height()); }
    bool wheel(int notches, int viewHeight)
    {
        ++wheelCalls;
        // Clamped to the page: with a view of 300 rows top stays between 0 and 1700, and 3 notches
        // from 1600 end at 1700 instead of 1720. The call still returns true at the end, so the
        // session has to learn from the grabs that nothing moves any more.
        top = qBound(0, top + notches * 40, page.height() - viewHeight);
        return true;
    }
};

} // namespace

// Each test builds its own session and page source, so nothing carries over through them. Windows
// are shared by the whole process, which is why some tests delete the panel themselves.
class TestLongShotSession : public QObject
{
    Q_OBJECT
private slots:
    void panelPosition_data();
    void panelPosition();
    void emptySelectionDoesNothing();
    void recordsAndStops();
    void firstFrameIsTheFrozenPicture();
    void panelKeepsOffAFullWidthRegion();
    void secondStartIsRefused();
    void nullGrabsAreDropped();
    void gapIsShownInThePreview();
    void repeatedPieceIsSaidToRepeat();
    void autoScrollsToTheEnd();
    void autoScrollStopsAtTheHeightLimit();
    void autoScrollButtonStopsIt();
    void heightLimitStopsRecordingByHand();

private:
    LongShotSession::GrabFunction scrollingPage(QList<QRect> *requested);
};

LongShotSession::GrabFunction TestLongShotSession::scrollingPage(QList<QRect> *requested)
{
    const QImage page = noisePage(120, 4000);
    // Held by shared pointer because the returned function may be copied; all copies then advance
    // the same count.
    auto calls = std::make_shared<int>(0);
    return [page, calls, requested](const QRect &rect) {
        // Callers that do not care about the requested rectangles pass a null list.
        if (requested) requested->append(rect);
        // Every grab moves 90 rows down: tops are 0, 90, 180 and so on. With 300-row frames they
        // stay at 3700 once the page ends, so a copy never runs past the page.
        const int top = qMin(90 * (*calls)++, page.height() - rect.height());
        return page.copy(0, top, rect.width(), rect.height());
    };
}

void TestLongShotSession::panelPosition_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");
    // The same size as in panelPosition(); the expected points below hold for this size alone.
    const QSize panel(200, 110);
    const QRect screen(0, 0, 1920, 1080);
    // right() is inclusive: x + width - 1.
    // On the right the panel keeps off the 30 px where the window's scroll bar is.
    QTest::newRow("room on the right") << QRect(100, 50, 400, 300) << screen << QPoint(530, 50);
    // The selection ends at 1700, and 1700 + 30 + 200 = 1930 does not fit in 1920. The panel goes
    // left with a gap of 14: 300 - 14 - 200 = 86.
    QTest::newRow("room on the right only over the scroll bar")
        << QRect(300, 50, 1400, 300) << screen << QPoint(86, 50);
    QTest::newRow("room on the left only") << QRect(600, 50, 1320, 300) << screen << QPoint(386, 50);
    // No room at either side, so the panel sits against the right screen edge, 1920 - 200 = 1720,
    // and 14 px under the selection, 700 + 14 = 714.
    QTest::newRow("full width, room below") << QRect(0, 100, 1920, 600) << screen << QPoint(1720, 714);
    // The selection reaches the bottom of the screen, so the panel goes above it: 400 - 14 - 110 =
    // 276.
    QTest::newRow("full width, room above only") << QRect(0, 400, 1920, 680) << screen << QPoint(1720, 276);
    // 120 rows are left below, too few for the panel's 110 plus the gap of 14, so the gap shrinks
    // to 10 and the panel ends at the screen's edge.
    QTest::newRow("full width, a little room below")
        << QRect(0, 0, 1920, 960) << screen << QPoint(1720, 960 + 10);
    QTest::newRow("full screen: top right corner") << screen << screen << QPoint(1720, 0);
    // Some overlap cannot be avoided. At the top the panel covers 50 rows of the selection, from
    // 60 to 109; at the bottom it would cover 90, from 970 to 1059.
    QTest::newRow("nearly full screen: least covered corner")
        << QRect(0, 60, 1920, 1000) << screen << QPoint(1720, 0);
    // Checks that the screen's own origin is used: 1920 + 1280 - 200 = 3000.
    QTest::newRow("second screen, full width")
        << QRect(1920, 0, 1280, 800) << QRect(1920, 0, 1280, 1024) << QPoint(3000, 814);
    // Level with the selection the panel would end at 1150, so it moves up to 1080 - 110 = 970.
    QTest::newRow("low on the screen: raised to fit")
        << QRect(100, 1040, 300, 40) << screen << QPoint(430, 970);
}

void TestLongShotSession::panelPosition()
{
    QFETCH(QRect, selection);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    const QSize panel(200, 110);
    const QPoint p = scrollPanelPosition(selection, panel, screen);
    QCOMPARE(p, expected);
    QVERIFY(screen.contains(QRect(p, panel)));
}

void TestLongShotSession::emptySelectionDoesNothing()
{
    LongShotSession session;
    QList<QRect> requested;
    session.setGrabFunction(scrollingPage(&requested));
    QSignalSpy started(&session, &LongShotSession::aboutToStart);
    QVERIFY(!session.start(QRect()));
    // A rectangle with a position but no area is refused just like a null one, before any signal,
    // panel, timer or grab.
    QVERIFY(!session.start(QRect(10, 10, 0, 0)));
    QCOMPARE(started.count(), 0);
    QVERIFY(!session.panel());
    QVERIFY(!session.timer());
    QVERIFY(requested.isEmpty());
}

void TestLongShotSession::recordsAndStops()
{
    LongShotSession session;
    QList<QRect> requested;
    session.setGrabFunction(scrollingPage(&requested));
    QSignalSpy started(&session, &LongShotSession::aboutToStart);
    QSignalSpy finished(&session, &LongShotSession::finished);

    const QRect selection(40, 30, 120, 300);
    QVERIFY(session.start(selection));
    QCOMPARE(started.count(), 1);
    // The first grab arrives through the event loop, not within start(), hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(requested.size(), 1, 1000);
    QCOMPARE(requested.first(), selection);
    QCOMPARE(session.frameCount(), 1);

    // A QPointer, because the session deletes the panel after the stop and the test later watches
    // for it to become null.
    QPointer<QWidget> panel = session.panel();
    QVERIFY(panel && panel->isVisible());
    QVERIFY(!panel->parent());
    // Tool is 0xb, FramelessWindowHint 0x800 and WindowStaysOnTopHint 0x40000, which together make
    // 0x4080B.
    QCOMPARE(int(panel->windowFlags() & (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)),
             0x4080B);
    QCOMPARE(panel->styleSheet(),
             QStringLiteral("background-color: #ffcccc; border: 2px solid red; border-radius: 5px;"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(panel->pos(), scrollPanelPosition(selection, panel->size(), screen));
    // An overlapping panel would end up in pictures grabbed from the real screen.
    QVERIFY(!panel->geometry().intersects(selection));
    const auto labels = panel->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), QStringLiteral("请向下滚动，到底部后点击停止"));
    // The order matters to other tests as well: the first button stops the recording, the last one
    // switches automatic scrolling.
    const auto buttons = panel->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.first()->text(), QString::fromUtf8("\xE2\x8F\xB9\xEF\xB8\x8F 停止并生成长图"));
    QCOMPARE(buttons.first()->styleSheet(),
             QStringLiteral("background-color: white; padding: 5px; font-weight: bold;"));
    QCOMPARE(buttons.last()->text(), QStringLiteral("自动滚动"));

    QVERIFY(session.timer());
    QCOMPARE(session.timer()->interval(), 250);
    QVERIFY(session.timer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(session.frameCount() >= 3, 2000);

    // Made before the click, since the preview would otherwise stay open with nobody to close it.
    PreviewReader reader;
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    // Stitching may be over before it can be observed, so a preview already seen counts too.
    QTRY_VERIFY(session.isStitching() || reader.seen);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY(reader.seen);
    QVERIFY(reader.notice.isEmpty());

    QVERIFY(!session.timer());
    QVERIFY(!session.panel());
    QTRY_VERIFY(panel.isNull()); // deleted later
    QVERIFY(!session.isActive());

    const int grabbed = session.frameCount();
    QVERIFY(grabbed >= 3);
    // The first frame gives 300 rows and every later one adds 90, so three frames make 480.
    QCOMPARE(reader.shown.size(), QSize(120, 300 + (grabbed - 1) * 90));
    QVERIFY(reader.shown.convertToFormat(QImage::Format_RGB32) ==
            noisePage(120, 4000).copy(0, 0, 120, reader.shown.height()));

    // Nothing of the recording is held once the preview has closed; the next start begins afresh.
    QCOMPARE(session.bytesHeld(), 0);
    // Longer than the 250 ms interval, so a timer left running would have added a frame by now.
    QTest::qWait(300);
    QCOMPARE(session.frameCount(), grabbed);
    QVERIFY(session.start(selection));
    // At most the first new frame may be counted; a higher number would mean the old recording was
    // kept.
    QVERIFY(session.frameCount() <= 1);
}

// A full-width region with a strip of screen left below: the panel becomes one row of buttons there,
// fully on the screen and off the recorded region.
void TestLongShotSession::panelKeepsOffAFullWidthRegion()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Full width leaves no room at the sides, and the strip of 70 rows below is less than the
    // 110-row panel of the position table.
    const QRect selection(screen.left(), screen.top(), screen.width(), screen.height() - 70);
    LongShotSession session;
    session.setGrabFunction(scrollingPage(nullptr));
    QVERIFY(session.start(selection));
    QWidget *panel = session.panel();
    QVERIFY(screen.contains(panel->geometry()));
    QVERIFY(!panel->geometry().intersects(selection));
    const auto buttons = panel->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 2);
    QVERIFY(buttons.first()->isVisible() && buttons.last()->isVisible());
    // The recording is still running here. A panel left visible would also be counted by
    // secondStartIsRefused().
    delete panel;
}

// Given the frozen picture, the first frame is that picture, at once; without one (or one of another
// size) the first frame is a grab.
void TestLongShotSession::firstFrameIsTheFrozenPicture()
{
    const QImage frozen = noisePage(120, 300);
    // The frozen picture is tried at the right size, at double size and as a null picture.
    for (const QImage &given : {frozen, frozen.scaled(240, 600), QImage()}) {
        LongShotSession session;
        QList<QRect> requested;
        session.setGrabFunction(scrollingPage(&requested));
        QVERIFY(session.start(QRect(0, 0, 120, 300), given));
        if (given.size() == QSize(120, 300)) {
            QCOMPARE(session.frameCount(), 1);
            QVERIFY(session.firstFrame() == frozen);
            // No grab was asked for: the frozen picture replaces the first one instead of being
            // added to it.
            QVERIFY(requested.isEmpty());
        } else {
            QCOMPARE(session.frameCount(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(session.frameCount(), 1, 1000);
            QCOMPARE(requested.size(), 1);
        }
        delete session.panel();
    }
}

void TestLongShotSession::secondStartIsRefused()
{
    LongShotSession session;
    session.setGrabFunction(scrollingPage(nullptr));
    QSignalSpy started(&session, &LongShotSession::aboutToStart);
    QVERIFY(session.start(QRect(0, 0, 120, 200)));
    // Two frames show that the recording is under way before the second start is tried.
    QTRY_VERIFY_WITH_TIMEOUT(session.frameCount() >= 2, 2000);
    QWidget *panel = session.panel();
    QTimer *timer = session.timer();
    const int frames = session.frameCount();

    QVERIFY(!session.start(QRect(10, 10, 120, 200)));
    QCOMPARE(started.count(), 1);
    QCOMPARE(session.panel(), panel);
    QCOMPARE(session.timer(), timer);
    QVERIFY(session.frameCount() >= frames);
    int panels = 0;
    // Looks through all visible top-level windows holding a button, because session.panel() alone
    // would not reveal a second panel.
    for (QWidget *w : QApplication::topLevelWidgets())
        panels += w->isVisible() && w->findChild<QPushButton *>() ? 1 : 0;
    QCOMPARE(panels, 1);
}

void TestLongShotSession::nullGrabsAreDropped()
{
    LongShotSession session;
    int calls = 0;
    session.setGrabFunction([&calls](const QRect &) {
        ++calls;
        return QImage();
    });
    QSignalSpy finished(&session, &LongShotSession::finished);
    QVERIFY(session.start(QRect(0, 0, 100, 100)));
    // A second call proves that a null grab is skipped and does not end the recording.
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 2, 2000);
    QCOMPARE(session.frameCount(), 0);

    // No frame at all: the preview gets a null image.
    PreviewReader reader;
    session.stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY(reader.seen);
    QVERIFY(reader.shown.isNull());
}

// A jump past the overlap reaches the preview as a notice, with both parts in the image.
void TestLongShotSession::gapIsShownInThePreview()
{
    const QImage page = noisePage(120, 3000);
    LongShotSession session;
    int calls = 0;
    session.setGrabFunction([&](const QRect &rect) {
        const int tops[] = {0, 100, 900, 1000};
        // From the fourth call on the page rests at row 1000.
        const int top = tops[qMin(calls++, 3)];
        return page.copy(0, top, rect.width(), rect.height());
    });
    QSignalSpy finished(&session, &LongShotSession::finished);
    QVERIFY(session.start(QRect(0, 0, 120, 300)));
    // The fifth frame repeats the fourth, so by then all four positions have been recorded.
    QTRY_VERIFY_WITH_TIMEOUT(session.frameCount() >= 5, 3000);
    PreviewReader reader;
    session.stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY(reader.notice.contains(QStringLiteral("1 处未能拼接")));
    // The first two frames cover page rows 0 to 399 and the last two rows 900 to 1299. The second
    // piece therefore starts at row 400 of the picture.
    QCOMPARE(session.result().gapRows, QVector<int>{400});
    QCOMPARE(reader.shown.height(), 400 + 400);
}

// A piece half made of rows recorded already is said to repeat them, not to miss a part.
void TestLongShotSession::repeatedPieceIsSaidToRepeat()
{
    const QImage page = noisePage(120, 3000);
    // The upper half shows page rows 60 to 209. The lower half is overdrawn with rows 321 to 470,
    // as both noise pages share their seed, so no single shift fits the whole frame.
    QImage mixed = page.copy(0, 60, 120, 300);
    QPainter(&mixed).drawImage(0, 150, noisePage(120, 500).copy(0, 321, 120, 150));
    LongShotSession session;
    int calls = 0;
    session.setGrabFunction([&](const QRect &rect) {
        const int tops[] = {0, 100, 200, 300};
        const int k = calls++;
        return k < 4 ? page.copy(0, tops[k], rect.width(), rect.height()) : mixed;
    });
    QSignalSpy finished(&session, &LongShotSession::finished);
    QVERIFY(session.start(QRect(0, 0, 120, 300)));
    QTRY_VERIFY_WITH_TIMEOUT(session.frameCount() >= 6, 3000);
    PreviewReader reader;
    session.stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY(reader.notice.contains(QStringLiteral("重复出现")));
    QVERIFY(!reader.notice.contains(QStringLiteral("缺少")));
    // Four frames with tops from 0 to 300 cover 600 rows, and the odd piece is put after them.
    QCOMPARE(session.result().repeatedRows, QVector<int>{600});
}

void TestLongShotSession::autoScrollsToTheEnd()
{
    FakeWindow window;
    LongShotSession session;
    const QRect selection(0, 0, 120, 300);
    session.setGrabFunction([&](const QRect &rect) { return window.grab(rect); });
    // Gives false for a point outside the selection, so wheel events sent elsewhere scroll
    // nothing.
    session.setWheelFunction([&](const QPoint &at, int notches) {
        if (!selection.contains(at)) return false;
        return window.wheel(notches, 300);
    });
    QSignalSpy finished(&session, &LongShotSession::finished);
    QVERIFY(session.start(selection, window.grab(selection)));
    // Automatic scrolling ends by itself and opens the preview without a call to stop(), so the
    // reader has to be ready first.
    PreviewReader reader;
    session.startAutoScroll();
    QVERIFY(session.isAutoScrolling());
    // The interval timer rests while automatic scrolling runs; grabs then follow the wheel steps.
    QVERIFY(!session.timer()->isActive());
    QCOMPARE(session.panel()->findChildren<QPushButton *>().last()->text(),
             QStringLiteral("停止自动滚动 (Esc)"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    // 1700 is not a multiple of 40, so the last step is cut short by the page's end and must still
    // be joined exactly.
    QCOMPARE(window.top, 2000 - 300);
    QVERIFY(reader.notice.isEmpty());
    QCOMPARE(reader.shown.size(), window.page.size());
    QVERIFY(reader.shown.convertToFormat(QImage::Format_RGB32) == window.page);
    // Steps grow once a notch's size is known: far fewer steps than 40 px ones.
    QVERIFY(window.wheelCalls < 1700 / 40);
}

void TestLongShotSession::autoScrollStopsAtTheHeightLimit()
{
    FakeWindow window;
    LongShotSession session;
    const QRect selection(0, 0, 120, 300);
    session.setGrabFunction([&](const QRect &rect) { return window.grab(rect); });
    session.setWheelFunction([&](const QPoint &, int notches) { return window.wheel(notches, 300); });
    session.setHeightLimit(1000);
    QSignalSpy finished(&session, &LongShotSession::finished);
    QVERIFY(session.start(selection, window.grab(selection)));
    PreviewReader reader;
    session.startAutoScroll();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QVERIFY(reader.shown.height() >= 1000);
    // A frame has to overlap the picture to be joined, so the one that crosses the limit adds
    // fewer than its 300 rows.
    QVERIFY(reader.shown.height() < 1000 + 300);
    QVERIFY(reader.notice.contains(QStringLiteral("已达到高度上限（1000 像素）")));
    QVERIFY(session.result().heightLimitReached);
    QVERIFY(reader.shown.convertToFormat(QImage::Format_RGB32) ==
            window.page.copy(0, 0, 120, reader.shown.height()));
}

// The same button stops the automatic scrolling; recording by hand goes on.
void TestLongShotSession::autoScrollButtonStopsIt()
{
    FakeWindow window;
    LongShotSession session;
    const QRect selection(0, 0, 120, 300);
    session.setGrabFunction([&](const QRect &rect) { return window.grab(rect); });
    session.setWheelFunction([&](const QPoint &, int notches) { return window.wheel(notches, 300); });
    QVERIFY(session.start(selection, window.grab(selection)));
    QPushButton *button = session.panel()->findChildren<QPushButton *>().last();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(session.isAutoScrolling());
    // Waits for real wheel steps, so the second click interrupts scrolling that is under way.
    QTRY_VERIFY_WITH_TIMEOUT(window.wheelCalls >= 2, 5000);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!session.isAutoScrolling());
    QCOMPARE(button->text(), QStringLiteral("自动滚动"));
    const int calls = window.wheelCalls;
    QVERIFY(session.isRecording());
    QVERIFY(session.timer()->isActive());
    // Long enough for a pending step to show itself; the count of wheel calls has to stay as it
    // was.
    QTest::qWait(300);
    QCOMPARE(window.wheelCalls, calls);
    delete session.panel();
}

// Recording by hand stops by itself at the same limit, and says so.
void TestLongShotSession::heightLimitStopsRecordingByHand()
{
    LongShotSession session;
    session.setGrabFunction(scrollingPage(nullptr));
    session.setHeightLimit(800);
    QSignalSpy finished(&session, &LongShotSession::finished);
    QVERIFY(session.start(QRect(0, 0, 120, 300)));
    PreviewReader reader;
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY(!session.isRecording());
    QVERIFY(reader.notice.contains(QStringLiteral("已达到高度上限（800 像素）")));
    QVERIFY(reader.shown.height() >= 800);
    // The height grows 300, 390 and so on to 750 and 840. The first value at or above 800 ends the
    // recording, less than one step past the limit.
    QVERIFY(reader.shown.height() < 800 + 90);
    QVERIFY(reader.shown.convertToFormat(QImage::Format_RGB32) ==
            noisePage(120, 4000).copy(0, 0, 120, reader.shown.height()));
}

QTEST_MAIN(TestLongShotSession)
#include "tst_longshotsession.moc"
