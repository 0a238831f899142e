// The cover of an output the overlay does not hold: its picture dimmed as the overlay dims,
// every key handed to the overlay, the pointer and the buttons reported with the output.
#include "capture/outputcover.h"
#include "tests/support/dimmingreference.h"
#include "tests/support/patternpicture.h"

#include <QCursor>
#include <QKeyEvent>
#include <QtTest>

Q_DECLARE_METATYPE(Qt::MouseButton)

namespace
{
class KeyRecorder : public QWidget
{
public:
    QList<QPair<int, QEvent::Type>> keys;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            keys << qMakePair(static_cast<QKeyEvent *>(e)->key(), e->type());
        return QWidget::event(e);
    }
};
} // namespace

class OutputCoverTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<Qt::MouseButton>("Qt::MouseButton"); }
    void showsThePictureDimmed();
    void handsKeysToTheOverlay();
    void reportsPointerAndButtonsWithItsOutput();
};

void OutputCoverTest::showsThePictureDimmed()
{
    const QPixmap picture = patternPicture(QSize(300, 200));
    KeyRecorder overlay;
    OutputCover cover(1, picture, &overlay);
    cover.showOn(QRect(40, 30, 300, 200));
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    QCOMPARE(cover.size(), QSize(300, 200));
    const QImage shown = cover.grab().toImage().convertToFormat(QImage::Format_RGB32);

    QPixmap reference = picture;
    {
        QPainter p(&reference);
        drawReferenceDimming(p, reference.size(), QRect());
    }
    QCOMPARE(shown, reference.toImage().convertToFormat(QImage::Format_RGB32));
}

void OutputCoverTest::handsKeysToTheOverlay()
{
    KeyRecorder overlay;
    OutputCover cover(0, patternPicture(QSize(50, 50)), &overlay);
    QTest::keyClick(&cover, Qt::Key_Escape);
    QTest::keyClick(&cover, Qt::Key_C, Qt::ControlModifier);
    const QList<QPair<int, QEvent::Type>> want{{Qt::Key_Escape, QEvent::KeyPress},
                                                {Qt::Key_Escape, QEvent::KeyRelease},
                                                {Qt::Key_Control, QEvent::KeyPress},
                                                {Qt::Key_C, QEvent::KeyPress},
                                                {Qt::Key_C, QEvent::KeyRelease},
                                                {Qt::Key_Control, QEvent::KeyRelease}};
    QCOMPARE(overlay.keys, want);
}

void OutputCoverTest::reportsPointerAndButtonsWithItsOutput()
{
    KeyRecorder overlay;
    OutputCover cover(2, patternPicture(QSize(120, 90)), &overlay);
    cover.showOn(QRect(100, 50, 120, 90));
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    // The move warps the real pointer; a run before this one on the same display may have left it
    // at that very spot, and a warp to where it stands sends no event. Start from outside.
    const QPoint outside = cover.mapToGlobal(QPoint(-20, -20));
    QCursor::setPos(outside);
    QTRY_COMPARE(QCursor::pos(), outside);
    QSignalSpy arrived(&cover, &OutputCover::pointerArrived);
    QSignalSpy pressed(&cover, &OutputCover::pressed);

    const QPoint inside = cover.mapToGlobal(QPoint(10, 20));
    QTest::mouseMove(&cover, QPoint(10, 20));
    QTRY_VERIFY(!arrived.isEmpty() && arrived.last().at(1).toPoint() == inside);
    QCOMPARE(arrived.last().at(0).toInt(), 2);

    QTest::mousePress(&cover, Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0).at(0).toInt(), 2);
    QCOMPARE(pressed.at(0).at(1).toPoint(), cover.mapToGlobal(QPoint(30, 40)));
    QCOMPARE(pressed.at(0).at(2).value<Qt::MouseButton>(), Qt::RightButton);
}

QTEST_MAIN(OutputCoverTest)
#include "tst_outputcover.moc"
