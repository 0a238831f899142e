/*
 * Times the annotation code with 300 mixed items on 3840x2160 surfaces: history snapshots, undo,
 * mosaic, hit testing and painting. Each slot builds its own canvas, items and history, so the
 * slots share no state and can run in any order. QBENCHMARK picks the repeat count in all but
 * mosaicStrokesMemory, which runs one fixed workload and prints its own memory and time figures.
 * Nothing is asserted.
 */
#include "annotate/history.h"
#include "annotate/items.h"
#include "annotate/toolgeometry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QtTest>

#include <sys/resource.h>

// A desktop-sized canvas with a mix of items, as a busy capture would have.
static ItemList busyItems(int count)
{
    ItemList items;
    for (int i = 0; i < count; ++i) {
        // Fixed strides scatter the origins the same way on each run, so results stay comparable:
        // item 100 lands at 100,1300.
        const int x = (i * 37) % 3600, y = (i * 53) % 2000;
        if (i % 3 == 0) {
            auto p = std::make_shared<PenItem>();
            p->width = 4;
            p->color = Qt::red;
            for (int k = 0; k < 100; ++k)
                p->points.append(PenPoint{double(x + k * 2), double(y + (k % 7)), 3.5});
            items.append(p);
        } else if (i % 3 == 1) {
            auto r = std::make_shared<RectItem>();
            r->width = 4;
            r->color = Qt::blue;
            r->rect = QRect(x, y, 120, 80);
            r->angle = 30;
            items.append(r);
        } else {
            auto a = std::make_shared<ArrowItem>();
            a->width = 4;
            a->color = Qt::green;
            a->start = QPoint(x, y);
            a->end = QPoint(x + 150, y + 60);
            items.append(a);
        }
    }
    return items;
}

// Takes the first number after the label, in kB. An unreadable file or a missing label gives 0.
static qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// User plus system time of the whole process, all threads together, so it can exceed wall time.
// Callers use differences only.
static double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class BenchAnnotate : public QObject
{
    Q_OBJECT
private slots:
    void snapshotAndRecord()
    {
        QPixmap canvas(3840, 2160);
        canvas.fill(Qt::white);
        const ItemList items = busyItems(300);
        History history;
        // Nothing draws between the two calls, so this is the cost of a step that leaves the
        // canvas unchanged.
        QBENCHMARK
        {
            history.takeSnapshot(canvas, items);
            history.recordHistory(canvas);
        }
    }
    void undoRedo()
    {
        QPixmap canvas(3840, 2160);
        canvas.fill(Qt::white);
        ItemList items = busyItems(300);
        History history;
        history.takeSnapshot(canvas, items);
        history.recordHistory(canvas);
        // Undo and redo are paired so that each iteration ends where it began and the next one has
        // a step to undo.
        QBENCHMARK
        {
            history.undo(canvas, items);
            history.redo(canvas, items);
        }
    }
    void mosaicStep()
    {
        QPixmap canvas(3840, 2160);
        canvas.fill(Qt::white);
        // x moves 3 pixels per call and wraps: 3697 gives 3700, then 3700 gives 3. It never passes
        // 3702, so the point stays on the canvas however often the body repeats.
        int x = 100;
        QBENCHMARK
        {
            applyMosaic(canvas, QPoint(x, 500), 8, QRect(0, 0, 3840, 2160));
            x = x % 3700 + 3;
        }
    }
    // 40 mosaic strokes on a 1920x1080 capture, each recorded as one step: what the history
    // keeps (its tile bytes) and what the process's resident memory grew by.
    void mosaicStrokesMemory()
    {
        QImage picture(1920, 1080, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255));
        const QPixmap screen = QPixmap::fromImage(picture);
        picture = QImage();
        // Shares its pixels with screen until the first write. The separate copy, about 8 MB, is
        // then made after the baseline reading and counts in the growth.
        QPixmap canvas = screen;
        ItemList items;
        History history;
        const qint64 rssBefore = residentKb();
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        for (int s = 0; s < 40; ++s) {
            history.takeSnapshot(canvas, items);
            // A 600-pixel diagonal drag, one mosaic block per 3 pixels of mouse movement.
            const QPoint from(100 + (s * 97) % 1500, 100 + (s * 61) % 500);
            // Later strokes can leave the canvas: stroke 15 runs from 1555,515 to 1955,915, past
            // the last column, 1919. The canvas rectangle is passed along as the bounds.
            for (int i = 0; i <= 200; ++i)
                applyMosaic(canvas, from + QPoint(i * 2, i * 2), 4, canvas.rect());
            history.recordHistory(canvas);
        }
        const double strokeWall = wall.nsecsElapsed() / 1e6, strokeCpu = (cpuSeconds() - cpuBefore) * 1e3;
        // Tallied before the undo loop, while the recorded steps are still on the undo stack. A
        // full background counts 4 bytes per pixel.
        qint64 bytes = 0;
        for (const CanvasState &e : history.undoStack)
            bytes += tileBytes(e.tiles) +
                     (e.background.isNull() ? 0 : qint64(e.background.width()) * e.background.height() * 4);
        const qint64 rssAfter = residentKb();
        wall.restart();
        const double cpuUndo = cpuSeconds();
        // The calls do all the work; each loop ends when its call returns false.
        while (history.undo(canvas, items)) {
        }
        while (history.redo(canvas, items)) {
        }
        const double undoWall = wall.nsecsElapsed() / 1e6, undoCpu = (cpuSeconds() - cpuUndo) * 1e3;
        qInfo("40 mosaic strokes at 1920x1080: history holds %.1f MB; VmRSS %.1f -> %.1f MB (+%.1f MB)",
              bytes / 1048576.0, rssBefore / 1024.0, rssAfter / 1024.0, (rssAfter - rssBefore) / 1024.0);
        qInfo("strokes with their records: %.0f ms wall, %.0f ms CPU; 40 undos + 40 redos: %.0f ms wall, "
              "%.0f ms CPU",
              strokeWall, strokeCpu, undoWall, undoCpu);
    }
    void hitTestMiss()
    {
        // Item coordinates reach at most 3797 across, a pen stroke's last point, so this point
        // lies beyond them all and no match can end the search.
        const ItemList items = busyItems(300);
        QBENCHMARK
        {
            hitTestTopmost(items, QPoint(3830, 2150));
        }
    }
    void paintAll()
    {
        QImage target(3840, 2160, QImage::Format_ARGB32_Premultiplied);
        const ItemList items = busyItems(300);
        // The painter is created and ended inside the body, so its setup is part of the figure.
        QBENCHMARK
        {
            QPainter p(&target);
            p.setRenderHint(QPainter::Antialiasing);
            for (const ItemPtr &item : items)
                item->paint(p);
        }
    }
};

QTEST_MAIN(BenchAnnotate)
#include "bench_annotate.moc"
