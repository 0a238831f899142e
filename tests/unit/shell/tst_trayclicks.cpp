/*
 * Checks how TrayClicks turns a stream of tray activations into single and double click signals.
 * Tests feed it activations and count the signals with spies. A double click is expected at once,
 * a single click only after the double click time has passed with nothing to cancel it, so several
 * tests have to wait in real time.
 */
#include "shell/trayclicks.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// The tray icon's reports for what the user does, as Qt gives them: every left press is a
// Trigger, and the second press of a double click is followed by a DoubleClick.
class TestTrayClicks : public QObject
{
    Q_OBJECT

    static void feed(TrayClicks &clicks, const QString &reports)
    {
        // Words are fed in order without running the event loop between them, so no timer can fire
        // in the middle of a sequence. A word that matches none of the four is skipped.
        for (const QString &r : reports.split(' ', Qt::SkipEmptyParts)) {
            if (r == "trigger") clicks.activate(QSystemTrayIcon::Trigger);
            if (r == "double") clicks.activate(QSystemTrayIcon::DoubleClick);
            if (r == "context") clicks.activate(QSystemTrayIcon::Context);
            if (r == "middle") clicks.activate(QSystemTrayIcon::MiddleClick);
        }
    }

private slots:
    void tellsClicksApart_data()
    {
        QTest::addColumn<QString>("reports");
        QTest::addColumn<int>("singles");
        QTest::addColumn<int>("doubles");
        QTest::newRow("single click") << "trigger" << 1 << 0;
        // The first trigger starts the wait, and the double report must both signal the double
        // click and drop the waiting single one.
        QTest::newRow("double click") << "trigger trigger double" << 0 << 1;
        QTest::newRow("double click without the second trigger") << "trigger double" << 0 << 1;
        QTest::newRow("context menu") << "context" << 0 << 0;
        QTest::newRow("middle button") << "middle" << 0 << 0;
        QTest::newRow("two quick presses, no double click") << "trigger trigger" << 1 << 0;
        // Another button during the wait cancels the click: the trigger alone would have given one
        // single click.
        QTest::newRow("click, then the context menu") << "trigger context" << 0 << 0;
        QTest::newRow("click, then the middle button") << "trigger middle" << 0 << 0;
    }

    void tellsClicksApart()
    {
        QFETCH(QString, reports);
        QFETCH(int, singles);
        QFETCH(int, doubles);
        TrayClicks clicks;
        QSignalSpy single(&clicks, &TrayClicks::singleClicked);
        QSignalSpy dbl(&clicks, &TrayClicks::doubleClicked);
        feed(clicks, reports);
        // Nothing opens on the press itself: the second click would land on the overlay.
        QCOMPARE(single.count(), 0);
        // Checked before the event loop runs, so doubleClicked has to be emitted from within
        // activate().
        QCOMPARE(dbl.count(), doubles);
        // An expected signal can be polled for, but its absence shows only once the whole interval
        // is over; 150 ms are added as a margin.
        if (singles > 0)
            QTRY_COMPARE(single.count(), singles);
        else
            QTest::qWait(QApplication::doubleClickInterval() + 150);
        QCOMPARE(single.count(), singles);
        QCOMPARE(dbl.count(), doubles);
        QVERIFY(!clicks.singleClickPending());
    }

    void singleClickWaitsForTheDoubleClickTime()
    {
        TrayClicks clicks;
        QSignalSpy single(&clicks, &TrayClicks::singleClicked);
        clicks.activate(QSystemTrayIcon::Trigger);
        QVERIFY(clicks.singleClickPending());
        // The lookup works only while the timer is a QObject child of TrayClicks.
        auto *timer = clicks.findChild<QTimer *>();
        QVERIFY(timer);
        QCOMPARE(timer->interval(), QApplication::doubleClickInterval());
        QVERIFY(timer->isSingleShot());
        // The 5000 ms are just an upper limit; wait() returns as soon as the signal arrives.
        QVERIFY(single.wait(5000));
        QCOMPARE(single.count(), 1);
    }

    void resetDropsTheWaitingClick()
    {
        TrayClicks clicks;
        QSignalSpy single(&clicks, &TrayClicks::singleClicked);
        clicks.activate(QSystemTrayIcon::Trigger);
        clicks.reset();
        QVERIFY(!clicks.singleClickPending());
        // Waits past the moment at which the dropped click would have been signalled.
        QTest::qWait(QApplication::doubleClickInterval() + 150);
        QCOMPARE(single.count(), 0);
    }
};

QTEST_MAIN(TestTrayClicks)
#include "tst_trayclicks.moc"
