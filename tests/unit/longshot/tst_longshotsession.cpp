#include "longshot/longshotsession.h"
#include "longshot/previewdialog.h"
#include "longshot/stitch.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TestLongShotSession : public QObject
{
    Q_OBJECT
private slots:
    void panelPosition_data();
    void panelPosition();
    void emptySelectionDoesNothing();
    void recordsAndStops();
    void secondStartIsRefused();
    void nullGrabsAreDropped();

private:
    LongShotSession::GrabFunction scrollingPage(QList<QRect> *requested);
};

LongShotSession::GrabFunction TestLongShotSession::scrollingPage(QList<QRect> *requested)
{
    QImage page(120, 4000, QImage::Format_RGB32);
    QRandomGenerator gen(5);
    for (int y = 0; y < page.height(); ++y) {
        auto *px = reinterpret_cast<quint32 *>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x)
            px[x] = 0xff000000u | (gen.generate() & 0xffffffu);
    }
    auto calls = std::make_shared<int>(0);
    return [page, calls, requested](const QRect &rect) {
        if (requested) requested->append(rect);
        const int top = qMin(90 * (*calls)++, page.height() - rect.height());
        return page.copy(0, top, rect.width(), rect.height());
    };
}

void TestLongShotSession::panelPosition_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<QPoint>("expected");
    // right() is inclusive: x + width - 1.
    QTest::newRow("room on the right") << QRect(100, 50, 400, 300) << 1920 << QPoint(514, 50);
    QTest::newRow("right + 164 just below the width")
        << QRect(100, 50, 1656, 300) << 1920 << QPoint(1770, 50);
    QTest::newRow("right + 164 reaches the width") << QRect(100, 50, 1657, 300) << 1920 << QPoint(-65, 50);
    QTest::newRow("full width") << QRect(0, 0, 1920, 1080) << 1920 << QPoint(-165, 0);
}

void TestLongShotSession::panelPosition()
{
    QFETCH(QRect, selection);
    QFETCH(int, screenWidth);
    QFETCH(QPoint, expected);
    QCOMPARE(scrollPanelPosition(selection, screenWidth), expected);
}

void TestLongShotSession::emptySelectionDoesNothing()
{
    LongShotSession session;
    QList<QRect> requested;
    session.setGrabFunction(scrollingPage(&requested));
    QSignalSpy started(&session, &LongShotSession::aboutToStart);
    QVERIFY(!session.start(QRect()));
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
    // Nothing is grabbed until the overlay has had time to disappear.
    QVERIFY(session.frames().isEmpty());
    QTest::qWait(150);
    QVERIFY(requested.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(requested.size(), 1, 1000);
    QCOMPARE(requested.first(), selection);
    QCOMPARE(session.frames().size(), 1);

    QPointer<QWidget> panel = session.panel();
    QVERIFY(panel && panel->isVisible());
    QVERIFY(!panel->parent());
    QCOMPARE(int(panel->windowFlags() & (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)),
             0x4080B);
    QCOMPARE(panel->styleSheet(),
             QStringLiteral("background-color: #ffcccc; border: 2px solid red; border-radius: 5px;"));
    QCOMPARE(panel->pos(),
             scrollPanelPosition(selection, QGuiApplication::primaryScreen()->geometry().width()));
    const auto labels = panel->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), QStringLiteral("请向下滚动，到底部后点击停止"));
    const auto buttons = panel->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), QString::fromUtf8("\xE2\x8F\xB9\xEF\xB8\x8F 停止并生成长图"));
    QCOMPARE(buttons.first()->styleSheet(),
             QStringLiteral("background-color: white; padding: 5px; font-weight: bold;"));

    QVERIFY(session.timer());
    QCOMPARE(session.timer()->interval(), 250);
    QVERIFY(session.timer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(session.frames().size() >= 3, 2000);

    // The preview runs modally: read what it shows, then close it.
    QImage shown;
    bool cursorRestored = false;
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<PreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog) return;
        closer.stop();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("长截图预览"));
        shown = dialog->findChild<QLabel *>()->pixmap(Qt::ReturnByValue).toImage();
        cursorRestored = !QApplication::overrideCursor();
        dialog->accept();
    });
    closer.start();
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);

    QVERIFY(!session.timer());
    QVERIFY(!session.panel());
    QTRY_VERIFY(panel.isNull()); // deleted later
    QVERIFY(!session.isActive());
    QVERIFY(cursorRestored);
    QVERIFY(!QApplication::overrideCursor());

    const int grabbed = session.frames().size();
    QVERIFY(grabbed >= 3);
    const QImage stitched = stitchFrames(session.frames());
    QVERIFY(stitched.height() > 300);
    QCOMPARE(shown.size(), stitched.size());
    QVERIFY(shown.convertToFormat(QImage::Format_ARGB32) == stitched);

    // Frames stay until the next start, which empties them.
    QTest::qWait(300);
    QCOMPARE(session.frames().size(), grabbed);
    QVERIFY(session.start(selection));
    QVERIFY(session.frames().isEmpty());
}

void TestLongShotSession::secondStartIsRefused()
{
    LongShotSession session;
    session.setGrabFunction(scrollingPage(nullptr));
    QSignalSpy started(&session, &LongShotSession::aboutToStart);
    QVERIFY(session.start(QRect(0, 0, 120, 200)));
    QTRY_VERIFY_WITH_TIMEOUT(session.frames().size() >= 2, 2000);
    QWidget *panel = session.panel();
    QTimer *timer = session.timer();
    const int frames = session.frames().size();

    QVERIFY(!session.start(QRect(10, 10, 120, 200)));
    QCOMPARE(started.count(), 1);
    QCOMPARE(session.panel(), panel);
    QCOMPARE(session.timer(), timer);
    QVERIFY(session.frames().size() >= frames);
    int panels = 0;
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
    QVERIFY(session.start(QRect(0, 0, 100, 100)));
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 2, 2000);
    QVERIFY(session.frames().isEmpty());

    // No frame at all: the preview gets a null image.
    bool nullShown = false;
    QTimer::singleShot(50, [&] {
        auto *dialog = qobject_cast<PreviewDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        nullShown = dialog->findChild<QLabel *>()->pixmap(Qt::ReturnByValue).isNull();
        dialog->reject();
    });
    session.stop();
    QVERIFY(nullShown);
}

QTEST_MAIN(TestLongShotSession)
#include "tst_longshotsession.moc"
