// The overlay's toolbar on its own: each control reports its click and nothing else.
#include "annotate/widthbox.h"
#include "capture/capturetoolbar.h"

#include <QComboBox>
#include <QLayout>
#include <QPushButton>
#include <QtTest>

// Lets a Tool travel in a QVariant, which value<Tool>() needs when the recorded arguments of
// toolClicked are unpacked.
Q_DECLARE_METATYPE(Tool)

class CaptureToolbarSignalsTest : public QObject
{
    Q_OBJECT
private slots:
    // QSignalSpy looks up argument types at run time, so the type has to be registered before a
    // spy on toolClicked is made.
    void initTestCase() { qRegisterMetaType<Tool>("Tool"); }
    void buttonsReportTheirClick_data();
    void buttonsReportTheirClick();
    void quickSecondClickOfPenAndEraser();
    void selectDoubleClickIsTheBoard();
    void widthBoxShowsAndReports();
    void narrowScreenTakesTwoRows();

private:
    QPushButton *button(CaptureToolbar &bar, int index)
    {
        return qobject_cast<QPushButton *>(bar.layout()->itemAt(index)->widget());
    }
};

using Signal = void (CaptureToolbar::*)();
// The data table stores pointers to signals in its "signal" column, and QFETCH can only read types
// that are known to the meta type system.
Q_DECLARE_METATYPE(Signal)

void CaptureToolbarSignalsTest::buttonsReportTheirClick_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<Signal>("signal");
    QTest::addColumn<bool>("twoRows");
    // Only signals without arguments fit the Signal type. The tool buttons and the width box send
    // values along and have tests of their own.
    const QList<QPair<const char *, QPair<int, Signal>>> buttons{
        {"select", {0, &CaptureToolbar::selectClicked}},
        {"colour", {11, &CaptureToolbar::colorClicked}},
        {"undo", {13, &CaptureToolbar::undoClicked}},
        {"redo", {14, &CaptureToolbar::redoClicked}},
        {"pin", {15, &CaptureToolbar::pinClicked}},
        {"recognize", {16, &CaptureToolbar::ocrClicked}},
        {"translate", {17, &CaptureToolbar::translateClicked}},
        {"long screenshot", {18, &CaptureToolbar::longShotClicked}},
        {"save", {19, &CaptureToolbar::saveClicked}},
        {"copy", {20, &CaptureToolbar::copyClicked}},
        {"settings", {21, &CaptureToolbar::settingsClicked}},
        {"close", {22, &CaptureToolbar::closeClicked}},
    };
    // Twelve buttons in two layouts make 24 rows. The index stays the same in both, as the layout
    // keeps its order when the bar is split.
    for (bool twoRows : {false, true})
        for (const auto &b : buttons)
            QTest::addRow("%s%s", b.first, twoRows ? ", two rows" : "")
                << b.second.first << b.second.second << twoRows;
}

void CaptureToolbarSignalsTest::buttonsReportTheirClick()
{
    QFETCH(int, index);
    QFETCH(Signal, signal);
    QFETCH(bool, twoRows);
    QWidget overlay;
    CaptureToolbar bar(&overlay, 4, Qt::red);
    // One pixel less than the single row needs is enough to make the bar split.
    if (twoRows) bar.fitWidth(bar.width() - 1);
    QCOMPARE(bar.hasTwoRows(), twoRows);
    // One spy for each signal that the toolbar class itself declares. The "2" put before a
    // signature is the code that the SIGNAL() macro adds.
    QList<QSignalSpy *> all;
    for (const QMetaMethod &m : [&] {
             QList<QMetaMethod> out;
             const QMetaObject *mo = bar.metaObject();
             // Starting at methodOffset leaves out the signals inherited from QWidget and QObject,
             // which may fire for reasons that have nothing to do with the click.
             for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
                 if (mo->method(i).methodType() == QMetaMethod::Signal) out << mo->method(i);
             return out;
         }())
        all << new QSignalSpy(&bar, QByteArray("2") + m.methodSignature());
    // A second spy on the expected signal. It is not in the list, so the sum below counts that
    // signal once.
    QSignalSpy wanted(&bar, signal);
    overlay.show();
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    QTest::mouseClick(button(bar, index), Qt::LeftButton);
    QCOMPARE(wanted.count(), 1);
    int total = 0;
    for (QSignalSpy *spy : all)
        total += spy->count();
    QCOMPARE(total, 1); // that signal and no other
    qDeleteAll(all);
}

void CaptureToolbarSignalsTest::quickSecondClickOfPenAndEraser()
{
    QWidget overlay;
    CaptureToolbar bar(&overlay, 4, Qt::red);
    overlay.show();
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    QSignalSpy tools(&bar, &CaptureToolbar::toolClicked);
    // Pen twice, eraser twice, pen a third time at once: it starts counting anew.
    for (int index : {1, 1, 8, 8, 1, 2, 2})
        QTest::mouseClick(button(bar, index), Qt::LeftButton);
    const QList<QPair<Tool, bool>> expected = {
        {Tool::Pen, false}, {Tool::Pen, true},   {Tool::Eraser, false}, {Tool::Eraser, true},
        {Tool::Pen, false}, {Tool::Rect, false}, {Tool::Rect, false}};
    QCOMPARE(tools.count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // The first argument is the tool, the second tells whether the click was the quick second
        // one. The two rectangle clicks both give false, since that button has no double click
        // meaning.
        QCOMPARE(tools.at(i).at(0).value<Tool>(), expected.at(i).first);
        QCOMPARE(tools.at(i).at(1).toBool(), expected.at(i).second);
    }
}

void CaptureToolbarSignalsTest::selectDoubleClickIsTheBoard()
{
    QWidget overlay;
    CaptureToolbar bar(&overlay, 4, Qt::red);
    overlay.show();
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    QSignalSpy select(&bar, &CaptureToolbar::selectClicked);
    QSignalSpy board(&bar, &CaptureToolbar::boardClicked);
    // Found by its object name, which controlsInOrder in the overlay's test ties to index 0.
    QPushButton *button = bar.findChild<QPushButton *>(QStringLiteral("btnSelect"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseDClick(button, Qt::LeftButton);
    // The double click's own release is swallowed: it is no second select click.
    QTest::mouseRelease(button, Qt::LeftButton);
    // A user who double-clicks thus gets selectClicked from the first click and then boardClicked,
    // each once.
    QCOMPARE(select.count(), 1);
    QCOMPARE(board.count(), 1);
}

void CaptureToolbarSignalsTest::widthBoxShowsAndReports()
{
    QWidget overlay;
    CaptureToolbar bar(&overlay, 5, Qt::red);
    // A width the list does not offer is shown as its own entry, in order.
    QCOMPARE(bar.widthBox->currentText(), QStringLiteral("5px"));
    QCOMPARE(bar.widthBox->itemText(bar.widthBox->currentIndex() - 1), QStringLiteral("4px"));
    QCOMPARE(bar.widthBox->itemText(bar.widthBox->currentIndex() + 1), QStringLiteral("6px"));
    QCOMPARE(bar.widthBox->focusPolicy(), Qt::NoFocus);
    QSignalSpy chosen(&bar, &CaptureToolbar::widthChosen);
    // Looked up by value, not by position: the extra 5px entry has moved the later entries one
    // place on.
    bar.widthBox->setCurrentIndex(bar.widthBox->findData(12));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().at(0).toInt(), 12);
    // The way in from outside: the box follows a width that was not chosen in it.
    bar.showPenWidth(15);
    QCOMPARE(bar.widthBox->currentText(), QStringLiteral("15px"));
}

void CaptureToolbarSignalsTest::narrowScreenTakesTwoRows()
{
    QWidget overlay;
    CaptureToolbar bar(&overlay, 4, Qt::red);
    const QSize oneRow = bar.size();
    bar.fitWidth(oneRow.width());
    QVERIFY(!bar.hasTwoRows());
    QCOMPARE(bar.size(), oneRow);

    // Two thirds of the full width, 600 for a bar of 900: too narrow for one row, yet wide enough
    // for two.
    const int available = oneRow.width() * 2 / 3;
    bar.fitWidth(available);
    QVERIFY(bar.hasTwoRows());
    QVERIFY2(bar.width() <= available, qPrintable(QString::number(bar.width())));
    QVERIFY(bar.height() > oneRow.height());
    // Every control lies inside the bar, and none covers another.
    overlay.show();
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    QList<QRect> places;
    for (int i = 0; i < bar.layout()->count(); ++i) {
        QWidget *control = bar.layout()->itemAt(i)->widget();
        // A hidden control keeps its place in the layout but takes no room; the count at the end
        // allows for exactly one of them.
        if (!control->isVisible()) continue;
        QVERIFY(bar.rect().contains(control->geometry()));
        // Each control is compared with those placed before it, which covers every pair once.
        for (const QRect &other : qAsConst(places))
            QVERIFY(!other.intersects(control->geometry()));
        places << control->geometry();
    }
    QCOMPARE(places.size(), bar.layout()->count() - 1); // all but the separator

    // A wide screen again: one row as before.
    bar.fitWidth(oneRow.width() + 100);
    QVERIFY(!bar.hasTwoRows());
    // The exact size is compared, so switching to two rows and back must leave no stretched height
    // or width behind.
    QCOMPARE(bar.size(), oneRow);
}

QTEST_MAIN(CaptureToolbarSignalsTest)
#include "tst_capturetoolbarsignals.moc"
