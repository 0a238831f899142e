/*
 * Checks that a long screenshot rebuilds a scrolled page pixel for pixel. The session's grab
 * function is wrapped so that the window scrolls after each grab, a poller accepts the modal
 * preview, and the picture shown there is compared with the matching part of the known page.
 */
#include "longshot/longshotsession.h"
#include "longshot/previewdialog.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// A window that shows a tall page from a given row, like a scrolled document.
class PageView : public QWidget
{
public:
    explicit PageView(const QImage &page)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), page(page)
    {
    }
    int offset = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(QPoint(0, 0), page, QRect(0, offset, width(), height()));
    }

private:
    QImage page;
};

} // namespace

class TestLongShotGrab : public QObject
{
    Q_OBJECT
private slots:
    void recordsScrollingWindow();
};

// The real (fast) screen grab of a window scrolled between frames rebuilds the page.
void TestLongShotGrab::recordsScrollingWindow()
{
    // Random noise makes the page's rows differ from one another, so an overlap between frames
    // fits at one shift only. The fixed seed repeats the same page on each run.
    QImage page(200, 2000, QImage::Format_RGB32);
    QRandomGenerator gen(3);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, 0xff000000u | (gen.generate() & 0xffffffu));

    PageView view(page);
    view.setGeometry(120, 90, 200, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(200);
    const QRect global(view.mapToGlobal(QPoint(0, 0)), view.size());

    LongShotSession session;
    const int step = 70, frames = 5;
    session.setGrabFunction([&](const QRect &rect) {
        const QImage frame = LongShotSession::grabScreen(rect);
        // Scrolling after the grab leaves row 0 at the top of the first frame. repaint() paints at
        // once, so the next grab finds the new rows.
        view.offset += step; // scroll between two grabs
        view.repaint();
        return frame;
    });
    QSignalSpy finished(&session, &LongShotSession::finished);
    QVERIFY(session.start(global));
    QTRY_COMPARE_WITH_TIMEOUT(session.frameCount(), frames, 5000);
    QCOMPARE(session.firstFrame().size(), global.size());

    QImage shown;
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<PreviewDialog *>(QApplication::activeModalWidget())) {
            closer.stop();
            shown = dialog->findChild<QLabel *>()->pixmap(Qt::ReturnByValue).toImage();
            dialog->accept();
        }
    });
    // The poller must run before stop(), because a modal dialog opened there would block this
    // function until accepted.
    closer.start();
    session.stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);

    // More than five frames may have arrived by now, so the height follows the real count: 5
    // frames give 300 + 4 * 70 = 580 rows.
    const int grabbed = session.frameCount();
    const QImage expected =
        page.copy(0, 0, 200, 300 + (grabbed - 1) * step).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), expected.size());
    QVERIFY(shown.convertToFormat(QImage::Format_ARGB32) == expected);
}

QTEST_MAIN(TestLongShotGrab)
#include "tst_longshotgrab.moc"
