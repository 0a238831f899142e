#include "annotate/history.h"
#include "annotate/items.h"
#include "annotate/toolgeometry.h"

#include <QPainter>
#include <QtTest>

// A desktop-sized canvas with a mix of items, as a busy capture would have.
static ItemList busyItems(int count)
{
    ItemList items;
    for (int i = 0; i < count; ++i) {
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
        QBENCHMARK
        {
            history.takeSnapshot(canvas, items);
            history.recordHistory();
        }
    }
    void undoRedo()
    {
        QPixmap canvas(3840, 2160);
        canvas.fill(Qt::white);
        ItemList items = busyItems(300);
        History history;
        history.takeSnapshot(canvas, items);
        history.recordHistory();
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
        int x = 100;
        QBENCHMARK
        {
            applyMosaic(canvas, QPoint(x, 500), 8, QRect(0, 0, 3840, 2160));
            x = x % 3700 + 3;
        }
    }
    void hitTestMiss()
    {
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
