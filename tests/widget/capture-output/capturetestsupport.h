/*
 * Gives tests direct control of a capture overlay and a controlled surrounding: known pictures,
 * answered dialogs, an unwritable folder and a private home. A test first puts the overlay in its
 * selected state through the accessor, then changes tools, items and history through references
 * into the widget itself, so a write takes effect at once and the widget must outlive the
 * accessor. The dialog answerer has to be armed before the call that opens the dialog, because a
 * modal call does not return until it is answered. The main macro sets the environment before it
 * creates QApplication, so that paths looked up later fall in the temporary home.
 */
#pragma once

#include "capture/capturewidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <unistd.h>

// Reaches the overlay's private state for the output and toolbar tests.
class CaptureTestAccess
{
public:
    explicit CaptureTestAccess(CaptureWidget *widget) : w(widget) {}

    // A finished rectangle selection over a known canvas.
    void select(const QRect &rect, const QPixmap &canvas)
    {
        // The fields are set directly, without any mouse event. Clearing the free-form flag and
        // path keeps an outline from an earlier selectFreeForm() out of a plain rectangle.
        w->canvasPixmap = canvas;
        w->selection = rect;
        w->freeForm = false;
        w->freePath = QPainterPath();
        w->phase = CaptureWidget::Selected;
    }
    void selectFreeForm(const QPolygon &outline, const QPixmap &canvas)
    {
        // This has to come first: select() clears freeForm and freePath, so calling it last would
        // wipe the outline.
        select(outline.boundingRect(), canvas);
        w->freeForm = true;
        w->freePoints = QVector<QPoint>(outline.begin(), outline.end());
        w->freePath = QPainterPath();
        w->freePath.addPolygon(QPolygonF(outline));
        // addPolygon() leaves the path open unless the last point equals the first; closing it
        // adds the final edge.
        w->freePath.closeSubpath();
    }
    // The frozen desktop's screens (their places and scales).
    void setScreens(const QVector<ScreenArea> &screens) { w->frozenScreens = screens; }
    ItemList &items() { return w->items; }
    QList<int> &selectedItems() { return w->itemEditor.selectedItems; }
    History &history() { return w->history; }
    int &board() { return w->board; }
    Tool &currentTool() { return w->currentTool; }
    bool &highlighter() { return w->highlighter; }
    bool &drawing() { return w->drawing; }
    QColor &currentColor() { return w->currentColor; }
    int &penWidth() { return w->penWidth; }
    int &nextStepNumber() { return w->nextStepNumber; }
    QVector<QPoint> &polygonPoints() { return w->polygonPoints; }
    QPushButton *colorButton() { return w->toolbar->colorButton; }
    QComboBox *widthBox() { return w->toolbar->widthBox; }
    void detachTextServices() { w->textServices = nullptr; }
    void showContextMenu(QPoint globalPos) { w->showContextMenu(globalPos); }
    // Both times are static, so they outlive one toolbar and one test. Zeroing them keeps a click
    // from an earlier test out of the next one's timing.
    static void resetClickTimes() { CaptureToolbar::lastPenClick = CaptureToolbar::lastEraserClick = 0; }

    CaptureWidget *w;
};

// Answers the next visible modal widget from the event loop; gives up after five seconds.
inline void answerNextModal(std::function<void(QWidget *)> answer)
{
    // The function returns at once; the polling goes on in whatever event loop runs next,
    // including the nested one of a modal dialog.
    auto *timer = new QTimer(qApp);
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, answer] {
        QWidget *modal = QApplication::activeModalWidget();
        if ((modal && modal->isVisible()) || clock->elapsed() > 5000) {
            // Stopped before the answer runs, since the answer may spin an event loop and a
            // further tick would use the deleted clock.
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (modal) answer(modal);
        }
    });
    timer->start(20);
}

// A picture with a distinct colour at every pixel, so an offset shows.
inline QPixmap gradientCanvas(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    // Red and green give the place inside a 256-pixel tile and blue tells tiles apart: (300, 10)
    // becomes 44, 10, 40.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256 * 40 + y / 256 * 90) % 256));
    return QPixmap::fromImage(image);
}

// A folder nobody can write to: mode 0555, and immutable when we are root.
class ReadOnlyDir
{
public:
    bool protect()
    {
        QFile::setPermissions(dir.path(),
                              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        // Root is not held back by mode bits, so it needs the immutable flag as well.
        if (geteuid() == 0)
            immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir.path()}) == 0;
        // Only a real attempt to write shows whether the protection took hold; on false the caller
        // has a folder that is still writable.
        QFile probe(dir.filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return false;
        }
        return true;
    }
    ~ReadOnlyDir()
    {
        // The flag must go before the permissions can change, and both before the member dir
        // removes the folder in its own destructor, which runs after this body.
        if (immutable) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir.path()});
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryDir dir;

private:
    bool immutable = false;
};

// Settings, desktop folder and temp files of the test live in a private home.
#define CAPTURE_TEST_MAIN(TestObject)                                                                        \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir home;                                                                                  \
        qputenv("HOME", QFile::encodeName(home.path()));                                                     \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));                             \
        QDir(home.path()).mkpath(QStringLiteral("Desktop"));                                                 \
        QApplication app(argc, argv);                                                                        \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
