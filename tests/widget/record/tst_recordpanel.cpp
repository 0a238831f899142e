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
        QTest::addColumn<bool>("stops");
        QTest::newRow("stop") << "recordStop" << true;
        QTest::newRow("cancel") << "recordCancel" << false;
        QTest::newRow("Esc cancels") << "" << false;
    }
    void buttonsAndKeys()
    {
        QFETCH(QString, button);
        QFETCH(bool, stops);
        RecordPanel panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy stop(&panel, &RecordPanel::stopClicked);
        QSignalSpy cancel(&panel, &RecordPanel::cancelClicked);
        if (button.isEmpty()) {
            QTest::keyClick(&panel, Qt::Key_Escape);
        } else {
            auto *b = panel.findChild<QPushButton *>(button);
            QVERIFY(b);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QCOMPARE(stop.count(), stops ? 1 : 0);
        QCOMPARE(cancel.count(), stops ? 0 : 1);
    }
    void showsWhatItIsTold()
    {
        RecordPanel panel;
        panel.showProgress(65000, 3 * 1024 * 1024);
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("recordElapsed"))->text(), QStringLiteral("01:05"));
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("recordSize"))->text(), QStringLiteral("3.0 MB"));
    }
};

QTEST_MAIN(RecordPanelTest)
#include "tst_recordpanel.moc"
