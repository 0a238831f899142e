/*
 * Drives a RecordPanel on its own, without a recording behind it. User input goes in as real
 * clicks and key presses and comes out as signals counted by spies; state goes in through
 * showProgress and showPaused and is read back from the labels and the button. Child widgets are
 * found by object name, so renaming one breaks these tests.
 */
#include "record/recordpanel.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class RecordPanelTest : public QObject
{
    Q_OBJECT
private slots:
    void buttonsAndKeys_data()
    {
        QTest::addColumn<QString>("button"); // empty: Esc
        QTest::addColumn<int>("which");      // 0 pause, 1 stop, 2 cancel
        QTest::newRow("pause") << "recordPause" << 0;
        QTest::newRow("stop") << "recordStop" << 1;
        QTest::newRow("cancel") << "recordCancel" << 2;
        QTest::newRow("Esc cancels") << "" << 2;
    }
    void buttonsAndKeys()
    {
        QFETCH(QString, button);
        QFETCH(int, which);
        RecordPanel panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy pause(&panel, &RecordPanel::pauseClicked);
        QSignalSpy stop(&panel, &RecordPanel::stopClicked);
        QSignalSpy cancel(&panel, &RecordPanel::cancelClicked);
        if (button.isEmpty()) {
            QTest::keyClick(&panel, Qt::Key_Escape);
        } else {
            auto *b = panel.findChild<QPushButton *>(button);
            QVERIFY(b);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        // All three spies are checked in each row, so an action that also fires a second signal
        // fails.
        QCOMPARE(pause.count(), which == 0 ? 1 : 0);
        QCOMPARE(stop.count(), which == 1 ? 1 : 0);
        QCOMPARE(cancel.count(), which == 2 ? 1 : 0);
    }
    void showsWhatItIsTold()
    {
        RecordPanel panel;
        panel.showProgress(65000, 3 * 1024 * 1024);
        // 65000 ms is 65 s, one minute and five seconds. The size counts 1024 * 1024 bytes as one
        // MB, so 3145728 bytes give 3.0.
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("recordElapsed"))->text(), QStringLiteral("01:05"));
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("recordSize"))->text(), QStringLiteral("3.0 MB"));
        auto *pause = panel.findChild<QPushButton *>(QStringLiteral("recordPause"));
        QCOMPARE(pause->text(), QStringLiteral("暂停"));
        panel.showPaused(true);
        QCOMPARE(pause->text(), QStringLiteral("继续"));
        panel.showPaused(false);
        QCOMPARE(pause->text(), QStringLiteral("暂停"));
    }
};

QTEST_MAIN(RecordPanelTest)
#include "tst_recordpanel.moc"
