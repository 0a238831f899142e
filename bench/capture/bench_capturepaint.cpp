// Repaint cost of the overlay during a selection drag next to one full-size draw of the
// canvas, at 1920x1080 and 3840x2160. Run with QT_QPA_PLATFORM=offscreen.
#include "capture/capturewidget.h"
#include "tests/support/dimmingreference.h"

#include <QApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

class CaptureTestAccess
{
public:
    explicit CaptureTestAccess(CaptureWidget *widget) : w(widget) {}
    void prepare(const QPixmap &canvas)
    {
        w->screenPixmap = canvas;
        w->screenImage = canvas.toImage();
        w->canvasPixmap = canvas;
        w->setGeometry(QRect(QPoint(0, 0), canvas.size()));
    }
    void press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) { w->handleLeftPress(p, mods); }
    void move(QPoint p) { w->handleMove(p, Qt::LeftButton, Qt::NoModifier); }
    void release(QPoint p) { w->handleLeftRelease(p, Qt::NoModifier); }
    // A pointer move without a button, painting what it asks to repaint into target (the
    // widget's own repaint is not reliable here: the paint must really happen to be measured).
    void hover(QPoint p, QImage &target, bool whole)
    {
        QRegion dirty = w->selectingPaintArea();
        w->currentPos = p;
        w->updateHover(dirty);
        dirty += w->selectingPaintArea();
        w->render(&target, QPoint(), whole ? QRegion(w->rect()) : dirty, QWidget::DrawWindowBackground);
    }
    void setSnapTargets(const QVector<SnapTarget> &targets)
    {
        w->windowSnap = WindowSnap(targets);
        w->hoverTarget = -1;
    }
    // True once the overlay has made its dimmed copy of the canvas (shortly after the first paint).
    bool dimmingReady() const { return w->dimmedCanvas.isCurrent(w->canvasPixmap); }
    // Runs the repaint that the last state change asked for, as the event loop would.
    void flush() { QCoreApplication::sendPostedEvents(w, QEvent::UpdateRequest); }

private:
    CaptureWidget *w;
};

class BenchCapturePaint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void canvasDraw_data() { sizes(); }
    void canvasDraw();
    void literalLayerRepaint_data() { sizes(); }
    void literalLayerRepaint();
    void selectingDrag_data() { sizes(); }
    void selectingDrag();
    void selectingDragFullRepaint_data() { sizes(); }
    void selectingDragFullRepaint();
    void freeFormDrag_data() { sizes(); }
    void freeFormDrag();
    void selectedMove_data() { sizes(); }
    void selectedMove();
    void hoverWithinWindow_data() { sizes(); }
    void hoverWithinWindow();
    void hoverAcrossWindows_data() { sizes(); }
    void hoverAcrossWindows();
    void hoverAcrossWindowsFullRepaint_data() { sizes(); }
    void hoverAcrossWindowsFullRepaint();

private:
    void sizes();
    QPixmap canvasOf(QSize size);
    void startAt(QSize size);
    void hoverAcross(bool whole);

    CaptureWidget *w = nullptr;
    std::unique_ptr<CaptureTestAccess> access;
};

namespace
{
// Two large windows side by side, a small one over the first, then the desktop.
QVector<SnapTarget> windowsOf(QSize size)
{
    const QRect left(size.width() / 10, size.height() / 10, size.width() * 4 / 10, size.height() * 7 / 10);
    const QRect right(size.width() / 2, size.height() / 8, size.width() * 4 / 10, size.height() * 6 / 10);
    const QRect small(left.left() + 40, left.top() + 40, 400, 300);
    const QRect all(QPoint(0, 0), size);
    return {{small, small}, {left, left}, {right, right}, {all, all}};
}
} // namespace

void BenchCapturePaint::sizes()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    QTest::newRow("3840x2160") << QSize(3840, 2160);
}

QPixmap BenchCapturePaint::canvasOf(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QRandomGenerator rng(3);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | (rng.generate() & 0xffffffu);
    }
    return QPixmap::fromImage(img);
}

void BenchCapturePaint::initTestCase()
{
    w = new CaptureWidget;
    access = std::make_unique<CaptureTestAccess>(w);
}

void BenchCapturePaint::startAt(QSize size)
{
    w->startCapture();
    access->prepare(canvasOf(size));
    // Painting starts only once the window is exposed.
    if (!QTest::qWaitForWindowExposed(w)) QFAIL("overlay not exposed");
    w->repaint();
    // Drags are measured as they run once the overlay has settled.
    if (!QTest::qWaitFor([this] { return access->dimmingReady(); }, 2000)) QFAIL("no dimmed copy");
}

void BenchCapturePaint::canvasDraw()
{
    QFETCH(QSize, size);
    const QPixmap canvas = canvasOf(size);
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QPainter p(&target);
    QBENCHMARK
    {
        p.drawPixmap(0, 0, canvas);
    }
}

void BenchCapturePaint::literalLayerRepaint()
{
    // The plain composition, for reference: canvas plus a full-size layer per paint.
    QFETCH(QSize, size);
    const QPixmap canvas = canvasOf(size);
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    const QRect sel(QPoint(size.width() / 4, size.height() / 4), QPoint(size.width() / 2, size.height() / 2));
    QBENCHMARK
    {
        p.drawPixmap(0, 0, canvas);
        drawReferenceDimming(p, size, sel);
    }
}

void BenchCapturePaint::selectingDrag()
{
    QFETCH(QSize, size);
    startAt(size);
    const QPoint start(size.width() / 5, size.height() / 5);
    access->press(start);
    int i = 0;
    QBENCHMARK
    {
        ++i;
        access->move(start + QPoint(size.width() / 2 + (i % 40) * 7, size.height() / 2 + (i % 40) * 5));
        access->flush();
    }
    access->release(start);
}

void BenchCapturePaint::selectingDragFullRepaint()
{
    // The same drag with every frame repainted whole.
    QFETCH(QSize, size);
    startAt(size);
    const QPoint start(size.width() / 5, size.height() / 5);
    access->press(start);
    int i = 0;
    QBENCHMARK
    {
        ++i;
        access->move(start + QPoint(size.width() / 2 + (i % 40) * 7, size.height() / 2 + (i % 40) * 5));
        w->repaint();
    }
    access->release(start);
}

void BenchCapturePaint::freeFormDrag()
{
    QFETCH(QSize, size);
    startAt(size);
    const QPoint centre(size.width() / 2, size.height() / 2);
    access->press(centre + QPoint(size.height() / 3, 0), Qt::ShiftModifier);
    int i = 0;
    QBENCHMARK
    {
        ++i;
        const double a = i * 0.02;
        access->move(centre +
                     QPoint(int(std::cos(a) * size.height() / 3), int(std::sin(a) * size.height() / 3)));
        access->flush();
    }
    access->release(centre);
}

void BenchCapturePaint::selectedMove()
{
    QFETCH(QSize, size);
    startAt(size);
    const QPoint a(size.width() / 5, size.height() / 5);
    const QPoint b(size.width() * 3 / 5, size.height() * 3 / 5);
    access->press(a);
    access->move(b);
    access->release(b);
    access->flush();
    const QPoint grab = (a + b) / 2;
    access->press(grab);
    int i = 0;
    QBENCHMARK
    {
        ++i;
        access->move(grab + QPoint((i % 30) * 4, (i % 30) * 3));
        access->flush();
    }
    access->release(grab);
}

void BenchCapturePaint::hoverWithinWindow()
{
    // The pointer moves inside one window: only the loupe follows.
    QFETCH(QSize, size);
    startAt(size);
    access->setSnapTargets(windowsOf(size));
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    const QPoint start(size.width() * 6 / 10, size.height() / 3);
    access->hover(start, target, false);
    int i = 0;
    QBENCHMARK
    {
        ++i;
        access->hover(start + QPoint((i % 40) * 7, (i % 40) * 5), target, false);
    }
}

void BenchCapturePaint::hoverAcross(bool whole)
{
    QFETCH(QSize, size);
    startAt(size);
    access->setSnapTargets(windowsOf(size));
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    const QPoint inLeft(size.width() / 10 + 20, size.height() * 6 / 10);
    const QPoint inRight(size.width() * 7 / 10, size.height() / 2);
    // The dimmed copy of the canvas is made once, not on every paint.
    access->hover(inLeft, target, true);
    access->hover(inRight, target, true);
    int i = 0;
    QBENCHMARK
    {
        ++i;
        access->hover((i % 2 ? inLeft : inRight) + QPoint(i % 7, i % 5), target, whole);
    }
}

void BenchCapturePaint::hoverAcrossWindows()
{
    // Worst case: every move enters another window, so both outlines and insides repaint.
    hoverAcross(false);
}

void BenchCapturePaint::hoverAcrossWindowsFullRepaint()
{
    // The same with every frame painted whole, for reference.
    hoverAcross(true);
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchCapturePaint bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_capturepaint.moc"
