// A window whose pixel density changes after it has painted (a Wayland surface learning its
// output's scale) gets a new, empty buffer: the widget paints the whole of it again, at once or
// with the next thing that reaches it, and only then.
#include "capture/densityrepaint.h"

#include <QPaintEvent>
#include <QtTest>

namespace
{
class Painted : public QWidget
{
public:
    explicit Painted(int framesAfterShow = 0) : density(this, framesAfterShow, [this] { return ratio; }) {}
    qreal ratio = 1;
    int wholePaints = 0;
    QRegion partial; // every partial paint since the last reset

    void reset()
    {
        wholePaints = 0;
        partial = QRegion();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        density.painted(event->region());
        if ((QRegion(rect()) - event->region()).isEmpty())
            ++wholePaints;
        else
            partial += event->region();
    }

private:
    DensityRepaint density;
};
} // namespace

class DensityRepaintTest : public QObject
{
    Q_OBJECT
private slots:
    void repaintsWholeAfterADensityChange_data();
    void repaintsWholeAfterADensityChange();
    void repaintsWholeOnTheFramesAfterEachShow_data();
    void repaintsWholeOnTheFramesAfterEachShow();
};

namespace
{
// Shows w and waits until its first paints are done: a partial one asked after them is seen.
bool settled(Painted &w)
{
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return false;
    if (!QTest::qWaitFor([&] { return w.wholePaints > 0; })) return false;
    w.update(QRect(0, 0, 5, 5));
    return QTest::qWaitFor([&] { return w.partial.contains(QPoint(2, 2)); });
}
} // namespace

void DensityRepaintTest::repaintsWholeAfterADensityChange_data()
{
    QTest::addColumn<qreal>("after");
    QTest::addColumn<bool>("byPaint"); // else an event reaches the widget
    QTest::addColumn<bool>("whole");
    QTest::newRow("same density, a partial paint") << 1.0 << true << false;
    QTest::newRow("same density, an event") << 1.0 << false << false;
    QTest::newRow("doubled, a partial paint") << 2.0 << true << true;
    QTest::newRow("doubled, an event") << 2.0 << false << true;
    QTest::newRow("halved, an event") << 0.5 << false << true;
}

void DensityRepaintTest::repaintsWholeAfterADensityChange()
{
    QFETCH(qreal, after);
    QFETCH(bool, byPaint);
    QFETCH(bool, whole);
    Painted w;
    w.resize(200, 120);
    QVERIFY(settled(w));
    w.reset();

    w.ratio = after;
    if (byPaint) {
        w.update(QRect(10, 10, 20, 20));
        QTRY_VERIFY(w.partial.contains(QPoint(15, 15)) || w.wholePaints > 0);
    } else {
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&w, &enter);
    }
    // A later partial paint is the sign that whatever was asked before has been painted.
    w.update(QRect(150, 80, 10, 10));
    QTRY_VERIFY(w.partial.contains(QPoint(155, 85)) || w.wholePaints > 0);
    if (whole) QTRY_VERIFY(w.wholePaints > 0);
    QCOMPARE(w.wholePaints > 0, whole);
}

void DensityRepaintTest::repaintsWholeOnTheFramesAfterEachShow_data()
{
    QTest::addColumn<int>("frames");
    QTest::newRow("none") << 0;
    QTest::newRow("three") << 3;
}

void DensityRepaintTest::repaintsWholeOnTheFramesAfterEachShow()
{
    QFETCH(int, frames);
    Painted w(frames);
    w.resize(200, 120);
    for (int show = 0; show < 2; ++show) {
        w.reset();
        QVERIFY(settled(w));
        // The first paint of the show, then one whole paint a frame.
        QTRY_COMPARE(w.wholePaints, 1 + frames);
        w.update(QRect(150, 80, 10, 10));
        QTRY_VERIFY(w.partial.contains(QPoint(155, 85)));
        QCOMPARE(w.wholePaints, 1 + frames);
        w.hide();
    }
}

QTEST_MAIN(DensityRepaintTest)
#include "tst_densityrepaint.moc"
