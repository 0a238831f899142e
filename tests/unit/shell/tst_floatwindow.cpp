/*
 * Drives the floating launcher window with hand-made mouse events and checks its clicks, drags,
 * stored position and painting. The rules for size, drag distance and staying on screen are free
 * functions, tested from tables without a window. The behaviour tests show a real window, wait
 * until it is exposed, send events at global positions and count the click signals with spies. A
 * single click is reported only after a 250 ms timer, so that a double click, a right press or
 * hiding can still cancel it; tests therefore wait longer than that before they count.
 */
#include "settings/settingsstore.h"
#include "shell/floatwindow.h"
#include "tests/support/testmain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TestFloatWindow : public QObject
{
    Q_OBJECT

    // Sends a mouse event at a global position; local positions follow the window.
    static void send(FloatWindow &w, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
                     Qt::MouseButtons buttons)
    {
        // The local position is worked out afresh from where the window is now. During a drag the
        // window moves between events, so a position computed once would no longer match the
        // global one.
        const QPointF local = global - w.frameGeometry().topLeft();
        // The button is the one that changed and the buttons are those held after the event: left
        // and left for a press, none and left for a move, left and none for a release.
        QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
        // Delivery is immediate, so the window's position and direct signals can be checked as
        // soon as this returns.
        QApplication::sendEvent(&w, &event);
    }

private slots:
    void sideByDpi_data()
    {
        // The side is 56 times the whole number of 96s in the dpi, and at least 56. 191 still
        // holds only one, 192 gives 112 and 288 gives 168; 144, at one and a half, is rounded
        // down.
        QTest::addColumn<qreal>("dpi");
        QTest::addColumn<int>("side");
        QTest::newRow("72") << 72.0 << 56;
        QTest::newRow("96") << 96.0 << 56;
        QTest::newRow("120") << 120.0 << 56;
        QTest::newRow("144") << 144.0 << 56;
        QTest::newRow("191") << 191.0 << 56;
        QTest::newRow("192") << 192.0 << 112;
        QTest::newRow("288") << 288.0 << 168;
    }

    void sideByDpi()
    {
        QFETCH(qreal, dpi);
        QFETCH(int, side);
        QCOMPARE(floatWindowSide(dpi), side);
    }

    void dragThreshold_data()
    {
        // The distance is the sum of both axes, and 6 is the first value that counts as a drag:
        // (3, -2) makes 5 and is none, (3, 3) makes 6 and is one.
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<bool>("drag");
        QTest::newRow("still") << QPoint(0, 0) << false;
        QTest::newRow("5 right") << QPoint(5, 0) << false;
        QTest::newRow("3+2 diagonal") << QPoint(3, -2) << false;
        QTest::newRow("5 up") << QPoint(0, -5) << false;
        QTest::newRow("6 left") << QPoint(-6, 0) << true;
        QTest::newRow("3+3 diagonal") << QPoint(3, 3) << true;
        QTest::newRow("far") << QPoint(40, -25) << true;
    }

    void dragThreshold()
    {
        QFETCH(QPoint, delta);
        QFETCH(bool, drag);
        const QPoint current(300, 200);
        QCOMPARE(isDragStep(current + delta, current), drag);
    }

    void construction()
    {
        FloatWindow w;
        QCOMPARE(w.size(), QSize(floatWindowSide(w.logicalDpiX()), floatWindowSide(w.logicalDpiX())));
        // Equal minimum and maximum sizes make the window impossible to resize.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        // Qt::Tool is made of several bits (0xB), so the combined value is compared instead of
        // testing for any common bit. The frameless hint adds 0x800 and staying on top 0x40000.
        QCOMPARE(int(w.windowFlags() & (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)),
                 0x4080B);
        // Showing the launcher must not take the keyboard focus from the program the user is
        // working in.
        QVERIFY(w.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(w.toolTip(), QStringLiteral("单击：快速截图<br>双击：全屏截图<br>右击：快捷菜单"));
    }

    // Press, move by delta, release: a small move is a click 250 ms later, a larger one a drag.
    void clickOrDrag_data()
    {
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<bool>("click");
        QTest::newRow("no move") << QPoint(0, 0) << true;
        // Together with the next row this marks the border on the real window: 2 + 3 is still a
        // click, 3 + 3 is a drag.
        QTest::newRow("5 px Manhattan") << QPoint(2, 3) << true;
        QTest::newRow("6 px Manhattan") << QPoint(3, 3) << false;
        QTest::newRow("6 px straight") << QPoint(0, -6) << false;
        QTest::newRow("long drag") << QPoint(-80, 45) << false;
    }

    void clickOrDrag()
    {
        QFETCH(QPoint, delta);
        QFETCH(bool, click);
        FloatWindow w;
        w.move(400, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy single(&w, &FloatWindow::singleClicked);
        QSignalSpy dbl(&w, &FloatWindow::doubleClicked);
        QSignalSpy right(&w, &FloatWindow::rightClicked);
        // A point 20 px inside the window, whose side is at least 56, so the press lands on it.
        const QPoint start = w.frameGeometry().topLeft() + QPoint(20, 20);
        const QPoint origin = w.frameGeometry().topLeft();

        send(w, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        send(w, QEvent::MouseMove, start + delta, Qt::NoButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, start + delta, Qt::LeftButton, Qt::NoButton);

        // A drag moves the window by the whole distance, without taking off the 6 px it took to
        // begin. A click leaves it exactly in place.
        QCOMPARE(w.frameGeometry().topLeft(), click ? origin : origin + delta);
        auto *timer = w.findChild<QTimer *>();
        QVERIFY(timer);
        // The waiting timer is how the window remembers a click. After a drag it must not run, or
        // the drag would end in a capture.
        QCOMPARE(timer->isActive(), click);
        if (click) {
            QCOMPARE(timer->interval(), 250);
            QVERIFY(timer->isSingleShot());
        }
        // The click is not reported on the release itself, since a second press could still make
        // it a double click.
        QCOMPARE(single.count(), 0);
        QTest::qWait(400);
        QCOMPARE(single.count(), click ? 1 : 0);
        QCOMPARE(dbl.count(), 0);
        QCOMPARE(right.count(), 0);
    }

    void dragFollowsInSteps()
    {
        FloatWindow w;
        w.move(400, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QPoint origin = w.frameGeometry().topLeft();
        const QPoint start = origin + QPoint(10, 10);
        send(w, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // The press point stays the reference for the whole drag: each position is the origin plus
        // the pointer's distance from the press.
        send(w, QEvent::MouseMove, start + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(w.frameGeometry().topLeft(), origin + QPoint(10, 0));
        // Compared with the current place, a further 4 px is too little.
        send(w, QEvent::MouseMove, start + QPoint(14, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(w.frameGeometry().topLeft(), origin + QPoint(10, 0));
        // Now the pointer is 16 from the press and the window stands at 10, so the step is 6 and
        // the window jumps to 16. The 4 px ignored before are not lost.
        send(w, QEvent::MouseMove, start + QPoint(16, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(w.frameGeometry().topLeft(), origin + QPoint(16, 0));
        // Moves without the left button never drag.
        send(w, QEvent::MouseButtonRelease, start + QPoint(16, 0), Qt::LeftButton, Qt::NoButton);
        // The release must have ended the drag. If it had not, merely passing over the launcher
        // would carry it along.
        send(w, QEvent::MouseMove, start + QPoint(60, 60), Qt::NoButton, Qt::NoButton);
        QCOMPARE(w.frameGeometry().topLeft(), origin + QPoint(16, 0));
    }

    void keptOnScreens_data()
    {
        // The window is 56 by 56, and all positions are its top left corner.
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QPoint>("kept");
        // two screens side by side: 0,0 1280x800 and 1280,0 1024x768
        QTest::newRow("inside") << QPoint(100, 100) << QPoint(100, 100);
        // The second screen ends at 1280 + 1024 = 2304, so the largest left position is 2304 - 56
        // = 2248.
        QTest::newRow("past the right edge of the second") << QPoint(2290, 100) << QPoint(2248, 100);
        QTest::newRow("above the first") << QPoint(100, -40) << QPoint(100, 0);
        // The bottom limit is that of the screen the window is on: 768 - 56 = 712, although 760
        // would be nearer to fitting on the taller first screen.
        QTest::newRow("below the second, which is shorter") << QPoint(1500, 760) << QPoint(1500, 712);
        // From 1250 the window covers 30 px of the first screen and 26 of the second. The first
        // one wins, and the window moves fully onto it: 1280 - 56 = 1224.
        QTest::newRow("across the seam, mostly on the first") << QPoint(1250, 100) << QPoint(1224, 100);
        // With no overlap at all there is no larger part to go by, so distance decides.
        QTest::newRow("far away: the nearest screen") << QPoint(-5000, -5000) << QPoint(0, 0);
        QTest::newRow("right corner of the second") << QPoint(2248, 712) << QPoint(2248, 712);
    }
    void keptOnScreens()
    {
        QFETCH(QPoint, topLeft);
        QFETCH(QPoint, kept);
        const QList<QRect> screens{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
        // The leading colons are needed because this test has the same name as the function and
        // would hide it.
        QCOMPARE(::keptOnScreens(topLeft, QSize(56, 56), screens), kept);
    }

    // A drag cannot take the launcher off the screen, and where it ends is where the next start
    // puts it.
    void dragStaysOnScreenAndIsRemembered()
    {
        // Without this, a position stored earlier would be used instead of the fallback of 400,
        // 300 that the first check expects.
        SettingsStore::open()->clear();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        {
            FloatWindow w;
            w.placeAtStoredPosition(QPoint(400, 300));
            QCOMPARE(w.pos(), QPoint(400, 300));
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            const QPoint start = w.frameGeometry().topLeft() + QPoint(10, 10);
            send(w, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
            send(w, QEvent::MouseMove, start + QPoint(100, 50), Qt::NoButton, Qt::LeftButton);
            // The pointer goes far beyond the lower right corner, as it can when another screen
            // lies there. The window has to stop at the edge.
            send(w, QEvent::MouseMove, QPoint(screen.right() + 500, screen.bottom() + 500), Qt::NoButton,
                 Qt::LeftButton);
            QVERIFY2(screen.contains(w.frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2").arg(w.x()).arg(w.y())));
            QCOMPARE(w.frameGeometry().bottomRight(), screen.bottomRight());
            send(w, QEvent::MouseButtonRelease, QPoint(screen.right() + 500, screen.bottom() + 500),
                 Qt::LeftButton, Qt::NoButton);
        }
        // A new window stands for the next start. It is given the same fallback and has to prefer
        // the stored place.
        FloatWindow again;
        again.placeAtStoredPosition(QPoint(400, 300));
        // QRect's bottom right is the last pixel inside, so a 56 px window that ends there starts
        // 55 px before it.
        QCOMPARE(again.pos(), screen.bottomRight() - QPoint(55, 55));
        // a place stored on a screen that is gone comes back onto the screens there are
        {
            // The position is stored directly, since no drag could reach a place outside the
            // screens.
            auto store = SettingsStore::open();
            SettingsStore::write(*store, SettingKey::FloatWindowPosition, QPoint(9000, 9000));
        }
        FloatWindow moved;
        moved.placeAtStoredPosition(QPoint(400, 300));
        QCOMPARE(moved.pos(), screen.bottomRight() - QPoint(55, 55));
        // a click is no drag and stores nothing new
        SettingsStore::open()->clear();
        moved.show();
        QVERIFY(QTest::qWaitForWindowExposed(&moved));
        const QPoint at = moved.frameGeometry().topLeft() + QPoint(10, 10);
        send(moved, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(moved, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        // The store was emptied before the click, so finding the key now would mean that a plain
        // click had written it.
        QVERIFY(!SettingsStore::open()->contains(SettingsStore::keyName(SettingKey::FloatWindowPosition)));
    }

    void doubleClickEmitsOnlyDoubleClicked()
    {
        FloatWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy single(&w, &FloatWindow::singleClicked);
        QSignalSpy dbl(&w, &FloatWindow::doubleClicked);
        const QPoint p = w.frameGeometry().topLeft() + QPoint(15, 15);
        send(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        // Well inside the 250 ms, so the first click is still waiting when the double click
        // arrives.
        QTest::qWait(50);
        send(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        // The release that belongs to the double click must not start the timer again, or a single
        // click would follow.
        send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        // A double click is reported at once; there is nothing left to wait for.
        QCOMPARE(dbl.count(), 1);
        QTest::qWait(400);
        QCOMPARE(single.count(), 0);
        QCOMPARE(dbl.count(), 1);

        // The next plain click is a single click again.
        send(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        // Polls until the timer has fired. It also shows that the double click left no state that
        // swallows the next release.
        QTRY_COMPARE(single.count(), 1);
    }

    // The controller hides the launcher at every capture start, often before the release of the
    // press that started it. Whatever was half done then must not carry over.
    void hidingForgetsHalfDoneClicks_data()
    {
        // The steps are words separated by spaces, played in order by the test, and the second
        // column adds a late release after the window is hidden.
        QTest::addColumn<QString>("beforeHide");
        QTest::addColumn<bool>("releaseAfterHide");
        QTest::newRow("double click, its release lost") << "press release press dblclick" << false;
        QTest::newRow("double click, release after hiding") << "press release press dblclick" << true;
        QTest::newRow("press, release after hiding") << "press" << true;
        // Here the timer is already running when the window is hidden, so hiding has to stop it.
        QTest::newRow("single click still waiting") << "press release" << false;
        QTest::newRow("drag, release after hiding") << "press drag" << true;
    }

    void hidingForgetsHalfDoneClicks()
    {
        QFETCH(QString, beforeHide);
        QFETCH(bool, releaseAfterHide);
        FloatWindow w;
        w.move(300, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy single(&w, &FloatWindow::singleClicked);
        QSignalSpy dbl(&w, &FloatWindow::doubleClicked);
        // What the controller does on a double click: a capture starts and hides the launcher.
        connect(&w, &FloatWindow::doubleClicked, &w, &QWidget::hide);
        // Not constant, because a drag step moves the pointer and the late release must come from
        // where it ended.
        QPoint p = w.frameGeometry().topLeft() + QPoint(15, 15);
        for (const QString &step : beforeHide.split(' ')) {
            if (step == "press") send(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            if (step == "release") send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
            if (step == "dblclick") send(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
            if (step == "drag") {
                p += QPoint(40, 0);
                send(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
            }
        }
        // In the double click rows the connection above has already hidden the window; in the
        // others this is the first hide.
        w.hide();
        // The event reaches a hidden window whose press has been forgotten, so it must not count
        // as the end of a click.
        if (releaseAfterHide) send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        // Waits longer than the click timer, so a click that was still pending would have shown
        // itself by now.
        QTest::qWait(FloatWindow::clickInterval + 150);
        QCOMPARE(single.count(), 0);
        // One or none, depending on the row. What matters below is that no further double click is
        // added.
        const int doubles = dbl.count();

        // Shown again after the capture: the first plain click is a single click.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Taken again, since the drag row has moved the window.
        p = w.frameGeometry().topLeft() + QPoint(15, 15);
        send(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        QTRY_COMPARE(single.count(), 1);
        QCOMPARE(dbl.count(), doubles);
    }

    void rightPressCancelsWaitingClick()
    {
        FloatWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy single(&w, &FloatWindow::singleClicked);
        QSignalSpy right(&w, &FloatWindow::rightClicked);
        const QPoint p = w.frameGeometry().topLeft() + QPoint(15, 15);
        send(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        // Comes while the left click is still waiting. Without the cancelling, a capture would
        // start while the user is looking at the menu.
        send(w, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
        send(w, QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
        QTest::qWait(FloatWindow::clickInterval + 150);
        QCOMPARE(right.count(), 1);
        QCOMPARE(single.count(), 0);
    }

    void otherButtonsDoNotClick()
    {
        FloatWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy single(&w, &FloatWindow::singleClicked);
        QSignalSpy dbl(&w, &FloatWindow::doubleClicked);
        QSignalSpy right(&w, &FloatWindow::rightClicked);
        const QPoint p = w.frameGeometry().topLeft() + QPoint(15, 15);
        send(w, QEvent::MouseButtonPress, p, Qt::MiddleButton, Qt::MiddleButton);
        send(w, QEvent::MouseButtonRelease, p, Qt::MiddleButton, Qt::NoButton);
        // A second quick right press arrives as a double click event. It must report neither a
        // double click, which belongs to the left button, nor a right click.
        send(w, QEvent::MouseButtonDblClick, p, Qt::RightButton, Qt::RightButton);
        send(w, QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
        QTest::qWait(350);
        // Counts cannot be negative, so a sum of zero means that none of the three signals was
        // sent.
        QCOMPARE(single.count() + dbl.count() + right.count(), 0);
    }

    void rightPressDuringLeftDrag()
    {
        FloatWindow w;
        w.move(300, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy single(&w, &FloatWindow::singleClicked);
        QSignalSpy right(&w, &FloatWindow::rightClicked);
        const QPoint p = w.frameGeometry().topLeft() + QPoint(15, 15);
        send(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        // 30 px is well past the threshold, so a left drag is under way when the right button goes
        // down.
        send(w, QEvent::MouseMove, p + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(right.count(), 0);
        send(w, QEvent::MouseButtonPress, p + QPoint(30, 0), Qt::RightButton,
             Qt::LeftButton | Qt::RightButton);
        QCOMPARE(right.count(), 1); // on the press, not the release
        // The left button is still held at this point, so the release of the right one must
        // neither end the gesture as a click nor report a second right click.
        send(w, QEvent::MouseButtonRelease, p + QPoint(30, 0), Qt::RightButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, p + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
        QTest::qWait(350);
        QCOMPARE(right.count(), 1);
        QCOMPARE(single.count(), 0);
    }

    static QImage grab(FloatWindow &w)
    {
        QImage image(w.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // The window background is left out of the drawing flags, so spots that the launcher does
        // not paint stay fully transparent and can be told apart by their alpha.
        w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // Hovering adds the grey rounded backdrop; the round logo (or the drawn circle) leaves the corners clear.
    void paintsHover()
    {
        FloatWindow w;
        // Taken before any enter event and kept as the reference for the comparisons below. The
        // window is never shown; render works without that.
        const QImage idle = grab(w);
        QCOMPARE(qAlpha(idle.pixel(0, 0)), 0);
        // Chosen to lie outside the round logo but inside the hover backdrop, so this one pixel
        // tells the two states apart.
        QCOMPARE(qAlpha(idle.pixel(6, 6)), 0);
        QVERIFY(qAlpha(idle.pixel(w.width() / 2, w.height() / 2)) > 0);

        // Sent by hand, so the result does not depend on where the real pointer is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&w, &enter);
        const QImage hovered = grab(w);
        const QColor backdrop = hovered.pixelColor(6, 6);
        QVERIFY(qAbs(backdrop.alpha() - 100) <= 1);
        // Colours are multiplied by alpha while blending: 200 * 100 / 255 is stored as 78, which
        // turns back into about 199, so an exact match cannot be expected.
        QVERIFY(qAbs(backdrop.red() - 200) <= 2); // premultiplied rounding
        // Even with the backdrop the outermost pixel stays clear, because its corners are rounded.
        QCOMPARE(qAlpha(hovered.pixel(0, 0)), 0);
        // Full opacity while hovered: the middle is more opaque than when idle.
        QVERIFY(qAlpha(hovered.pixel(w.width() / 2, w.height() / 2)) >
                qAlpha(idle.pixel(w.width() / 2, w.height() / 2)));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&w, &leave);
        // Leaving has to restore the idle picture pixel for pixel, with nothing of the hover state
        // remaining.
        QCOMPARE(grab(w), idle);
    }
};

SNIPORA_PRIVATE_HOME_TEST_MAIN(TestFloatWindow)
#include "tst_floatwindow.moc"
