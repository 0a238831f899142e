// The capture outputs on a real overlay: rendering, copy, save (with its failure), paste.
#include "annotate/imageitem.h"
#include "annotate/lineitem.h"
#include "annotate/pixelscale.h"
#include "annotate/rectitem.h"
#include "imagefile/imagefile.h"
#include "pin/pinwidget.h"
#include "settings/settingsstore.h"
#include "tests/support/captureaccess.h"
#include "tests/support/modalanswer.h"
#include "tests/support/patternpicture.h"
#include "tests/support/readonlydir.h"
#include "tests/support/testmain.h"

#include <QClipboard>
#include <QImageReader>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmapCache>
#include <QStandardPaths>
#include <memory>
#include <sys/stat.h>

// Drives a real capture overlay through its rendering, copy, save, pin, paste and context menu
// paths and compares pixels, clipboard, files and undo history with known values. Each test starts
// from an exposed overlay and a pattern canvas, sets a selection through the access object, then
// calls the widget's own methods. File dialogs are replaced by a callable behind
// saveFileNameProvider(), and message boxes are answered by a ModalAnswer that must exist before
// the call that opens them. Clipboard, settings and that provider outlive a single test, so tests
// set what they rely on first.
class CaptureOutputTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each test function, and again for each data
    // row, so no overlay, item or undo step carries over. A slot ending in _data supplies the rows
    // for the slot of the same name without that ending.
    void init();
    void cleanup();
    void renderRectangle();
    void renderFreeFormTransparentOutside();
    void renderBoards_data();
    void renderBoards();
    void renderClipsItems();
    void renderPartlyOffCanvas();
    void renderNothingWithoutSelection();
    void renderAtScreenDensity_data();
    void renderAtScreenDensity();
    void copyPutsPixelsOnClipboardAndEnds();
    void saveWritesPngAndEnds();
    void endedCaptureKeepsNoCachedDialogPixmaps();
    void pinShowsWindowAtSelection();
    void saveCancelledKeepsOverlay();
    void saveIntoReadOnlyFolderShowsErrorAndStays();
    void pasteImageFits_data();
    void pasteImageFits();
    void pasteFileLinePosition();
    void pasteUnreadableFileWarns();
    void pasteSkipsNonImageLines();
    void pasteOfManyFilesIsOneStep_data();
    void pasteOfManyFilesIsOneStep();
    void pasteNamingAFifoDoesNotBlock();
    void contextMenuItems();

private:
    // Declared before the access object, which is built on this raw pointer, so default member
    // destruction also takes the access object first.
    std::unique_ptr<CaptureWidget> widget;
    std::unique_ptr<CaptureTestAccess> a;
    // As large as the widget, so at scale 1 a selection rectangle addresses the same pixels in the
    // canvas as on the overlay.
    QPixmap canvas;
};

void CaptureOutputTest::init()
{
    widget = std::make_unique<CaptureWidget>();
    a = std::make_unique<CaptureTestAccess>(widget.get());
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    canvas = patternPicture(widget->size());
    // The default answer is an empty path, which stands for a cancelled dialog. Setting it anew
    // before each test also replaces a lambda that captured an earlier test's locals by reference,
    // which must not be called once that test has returned.
    saveFileNameProvider() = [](QWidget *, const QString &, const QString &, const QString &) {
        return QString();
    };
}

void CaptureOutputTest::cleanup()
{
    // The access object was made from the widget's raw pointer, so it goes before the widget does.
    a.reset();
    widget.reset();
}

static ItemPtr filledRect(const QRect &r, const QColor &c)
{
    // Each call makes a new item, so a test may change or append it without touching another.
    // Callers sample pixels well inside the rectangle, where the fill decides the colour rather
    // than the 2 px outline.
    auto item = std::make_shared<RectItem>();
    item->rect = r;
    item->color = c;
    item->width = 2;
    item->filled = true;
    return item;
}

void CaptureOutputTest::renderRectangle()
{
    a->select(QRect(30, 40, 120, 80), canvas);
    const QImage out = widget->renderSelection().toImage();
    QCOMPARE(out.size(), QSize(120, 80));
    // QImage equality also compares pixel formats, so the render is brought to RGB32 before it is
    // held against the canvas cut-out.
    QCOMPARE(out.convertToFormat(QImage::Format_RGB32), canvas.copy(30, 40, 120, 80).toImage());
}

void CaptureOutputTest::renderFreeFormTransparentOutside()
{
    // QPolygon's bounding rectangle includes both end points: x runs from 100 to 300, which is 201
    // columns, and y likewise. The sloping side is x + y = 400. Output pixel (190, 190) is canvas
    // (290, 290), sum 580, so outside; (20, 20) is canvas (120, 120), sum 240, so inside.
    a->selectFreeForm(QPolygon({QPoint(100, 100), QPoint(300, 100), QPoint(100, 300)}), canvas);
    const QPixmap out = widget->renderSelection();
    QCOMPARE(out.size(), QSize(201, 201));
    const QImage img = out.toImage();
    QCOMPARE(qAlpha(img.pixel(190, 190)), 0);
    QCOMPARE(img.pixelColor(20, 20), canvas.toImage().pixelColor(120, 120));

    QTemporaryDir dir;
    QString error;
    // The same picture goes out under both names. PNG must keep the transparent outside and the
    // opaque inside, while JPEG has no alpha channel, so that file need only be readable and
    // opaque.
    QVERIFY(writeImageAtomically(out.toImage(), dir.filePath("f.png"), &error));
    QVERIFY(writeImageAtomically(out.toImage(), dir.filePath("f.jpg"), &error));
    const QImage png(dir.filePath("f.png"));
    QVERIFY(png.hasAlphaChannel());
    QCOMPARE(qAlpha(png.pixel(190, 190)), 0);
    QCOMPARE(qAlpha(png.pixel(20, 20)), 255);
    const QImage jpg(dir.filePath("f.jpg"));
    QVERIFY(!jpg.isNull());
    QVERIFY(!jpg.hasAlphaChannel());
}

void CaptureOutputTest::renderBoards_data()
{
    // Column names and types must match the QFETCH lines in renderBoards(); a mismatch shows up at
    // run time, not when compiling.
    QTest::addColumn<int>("board");
    QTest::addColumn<QColor>("background");
    QTest::newRow("white board") << 1 << QColor(Qt::white);
    QTest::newRow("green board") << 2 << QColor("#006650");
}

void CaptureOutputTest::renderBoards()
{
    QFETCH(int, board);
    QFETCH(QColor, background);
    a->select(QRect(200, 100, 100, 100), canvas);
    a->board() = Board(board);
    // In output coordinates the item covers 40 to 59 both ways, since the selection starts at
    // (200, 100). The pixel at (50, 50) therefore shows the item, and those at (5, 5) and (95, 95)
    // show the board in place of the canvas.
    a->items().append(filledRect(QRect(240, 140, 20, 20), Qt::blue));
    const QImage out = widget->renderSelection().toImage();
    QCOMPARE(out.pixelColor(5, 5), background);
    QCOMPARE(out.pixelColor(95, 95), background);
    QCOMPARE(out.pixelColor(50, 50), QColor(Qt::blue));
}

void CaptureOutputTest::renderClipsItems()
{
    a->select(QRect(200, 100, 100, 100), canvas);
    // Reaches 50 px beyond the right edge.
    a->items().append(filledRect(QRect(260, 120, 90, 20), Qt::magenta));
    // The selection ends at canvas column 299, which is output column 99. Row 30 there is canvas
    // row 130, within the item's 120 to 139; row 80 is canvas row 180, below the item, so the
    // canvas must show through. The item must not widen the 100 px output.
    const QImage out = widget->renderSelection().toImage();
    QCOMPARE(out.size(), QSize(100, 100));
    QCOMPARE(out.pixelColor(99, 130 - 100), QColor(Qt::magenta));
    QCOMPARE(out.pixelColor(99, 180 - 100), canvas.toImage().pixelColor(299, 180));
}

void CaptureOutputTest::renderPartlyOffCanvas()
{
    // Columns -20 to 39 are selected, so the first 20 output columns have no canvas behind them
    // and must stay transparent. Output (20, 0) is canvas (0, 10), and the last pixel (59, 39) is
    // canvas (39, 49). The output keeps the full selection size instead of shrinking to the
    // overlap.
    a->select(QRect(-20, 10, 60, 40), canvas);
    const QImage out = widget->renderSelection().toImage();
    QCOMPARE(out.size(), QSize(60, 40));
    QCOMPARE(qAlpha(out.pixel(5, 5)), 0);
    QCOMPARE(out.pixelColor(20, 0), canvas.toImage().pixelColor(0, 10));
    QCOMPARE(out.pixelColor(59, 39), canvas.toImage().pixelColor(39, 49));
}

void CaptureOutputTest::renderNothingWithoutSelection()
{
    // An empty rectangle stands for no selection. The marker text is put on the clipboard before
    // copying, so an overwrite by an empty picture would be noticed, and the overlay has to stay
    // open.
    a->select(QRect(), canvas);
    QVERIFY(widget->renderSelection().isNull());
    QApplication::clipboard()->setText(QStringLiteral("unchanged"));
    widget->copySelection();
    QVERIFY(widget->isVisible());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("unchanged"));
}

// Rows of column x holding the pens' red.
static int redRun(const QImage &image, int x)
{
    // Matching rows are counted whether or not they touch, so the result equals the line width
    // only if the column holds no other red. The limits accept shades close to pure red.
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() >= 200 && c.green() <= 60 && c.blue() <= 60) ++n;
    }
    return n;
}

void CaptureOutputTest::renderAtScreenDensity_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("logicalOutput");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("lineWidth");
    // Output size and line width both grow with the scale: at 1.5, 100 x 50 becomes 150 x 75 and a
    // 4 px pen becomes 6 rows. With logical-size output the result is back to 100 x 50 and 4 rows
    // even at scale 2.
    QTest::newRow("100 %") << 1.0 << false << QSize(100, 50) << 4;
    QTest::newRow("200 %") << 2.0 << false << QSize(200, 100) << 8;
    QTest::newRow("150 %") << 1.5 << false << QSize(150, 75) << 6;
    QTest::newRow("200 %, logical-size output") << 2.0 << true << QSize(100, 50) << 4;
}

void CaptureOutputTest::renderAtScreenDensity()
{
    QFETCH(qreal, scale);
    QFETCH(bool, logicalOutput);
    QFETCH(QSize, size);
    QFETCH(int, lineWidth);
    {
        // Written before rendering in both cases, so a row does not depend on the value a previous
        // row or test left behind.
        auto store = SettingsStore::open();
        SettingsStore::write(*store, SettingKey::LogicalSizeOutput, logicalOutput);
    }
    // The canvas holds device pixels while the selection, the line and the screen rectangle stay
    // in logical ones. The pixel ratio on the pixmap and the scale given to setScreens() must
    // agree.
    QPixmap dense = patternPicture(physicalSize(widget->size(), scale));
    dense.setDevicePixelRatio(scale);
    const QRect selection(30, 40, 100, 50);
    a->select(selection, dense);
    a->setScreens({{widget->rect(), scale}});
    auto line = std::make_shared<LineItem>();
    // The line runs from x 40 to 120 within a selection spanning 30 to 129, so the middle output
    // column crosses it. It lies 20 logical rows below the selection's top and, being 4 wide,
    // starts at about row 18.
    line->start = QPoint(40, 60);
    line->end = QPoint(120, 60);
    line->color = Qt::red;
    line->width = 4;
    a->items().append(line);

    QImage out = widget->renderSelection().toImage().convertToFormat(QImage::Format_RGB32);
    {
        // The setting is put back before the first comparison, because a failing QCOMPARE returns
        // at once and would leave logical-size output on for later tests.
        auto store = SettingsStore::open();
        SettingsStore::write(*store, SettingKey::LogicalSizeOutput, false);
    }
    QCOMPARE(out.size(), size);
    out.setDevicePixelRatio(1.0);
    QCOMPARE(redRun(out, out.width() / 2), lineWidth);
    // Logical-size output has fewer pixels than the dense canvas, so an exact pixel match is asked
    // of the device-size rows alone.
    if (logicalOutput) return;
    // Above the line: the canvas's own pixels, exactly.
    const QRect device = physicalRect(selection, scale);
    // The strip is 15 logical rows high, which ends above the line at about row 18. At scale 2
    // that is 30 device rows, compared pixel by pixel to show that the canvas was not resampled.
    QImage expected = dense.toImage().copy(device.x(), device.y(), device.width(),
                                           physicalRect(QRect(0, 0, 1, 15), scale).height());
    expected.setDevicePixelRatio(1.0);
    QCOMPARE(out.copy(0, 0, expected.width(), expected.height()), expected);
}

void CaptureOutputTest::copyPutsPixelsOnClipboardAndEnds()
{
    a->select(QRect(50, 60, 70, 30), canvas);
    widget->copySelection();
    // A successful copy ends the capture, unlike the copy without a selection, which leaves the
    // overlay open.
    QVERIFY(!widget->isVisible());
    const QImage clip = QApplication::clipboard()->image();
    QCOMPARE(clip.convertToFormat(QImage::Format_RGB32), canvas.copy(50, 60, 70, 30).toImage());
}

void CaptureOutputTest::saveWritesPngAndEnds()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("shot.png"));
    QString caption, initial, filter;
    QWidget *dialogParent = nullptr;
    saveFileNameProvider() = [&](QWidget *parent, const QString &c, const QString &i, const QString &f) {
        dialogParent = parent;
        caption = c;
        initial = i;
        filter = f;
        return target;
    };
    a->select(QRect(10, 20, 64, 48), canvas);
    widget->saveSelection();
    QCOMPARE(dialogParent, widget.get());
    QCOMPARE(caption, QStringLiteral("保存图片"));
    QCOMPARE(filter, QStringLiteral("Images (*.png);;Images (*.jpg)"));
    // The folder is escaped because a path may hold characters with a meaning in a regular
    // expression, such as dots. The suggested name needs eight digits and then six, as in
    // lumo_12345678_123456.png.
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(defaultSaveFolder()) +
                                "/lumo_\\d{8}_\\d{6}\\.png$")
                 .match(initial)
                 .hasMatch(),
             qPrintable(initial));
    QVERIFY(!widget->isVisible());
    QImageReader reader(target);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB32), canvas.copy(10, 20, 64, 48).toImage());
}

void CaptureOutputTest::endedCaptureKeepsNoCachedDialogPixmaps()
{
    // A fresh save dialog caches its icons' pixmaps under keys no later dialog asks for.
    QTemporaryDir dir;
    QPixmapCache::Key dialogIcon;
    bool cachedWhileOpen = false;
    saveFileNameProvider() = [&](QWidget *, const QString &, const QString &, const QString &) {
        QPixmap icon(16, 16);
        icon.fill(Qt::red);
        // The key turns invalid once its pixmap leaves the cache, so it can be tested later
        // without a lookup. Its state is also recorded while the dialog is open; otherwise a
        // failed insert would pass for a cleared cache.
        dialogIcon = QPixmapCache::insert(icon);
        cachedWhileOpen = dialogIcon.isValid();
        return dir.filePath(QStringLiteral("shot.png"));
    };
    a->select(QRect(10, 20, 64, 48), canvas);
    widget->saveSelection();
    QVERIFY(!widget->isVisible());
    QVERIFY(cachedWhileOpen);
    QVERIFY(!dialogIcon.isValid());
}

void CaptureOutputTest::pinShowsWindowAtSelection()
{
    a->select(QRect(40, 30, 90, 60), canvas);
    widget->pinSelection();
    QVERIFY(!widget->isVisible());
    PinWidget *pin = nullptr;
    // The test gets no pointer from pinSelection(), so the pin is looked up among the
    // application's top-level windows.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<PinWidget *>(top)) pin = p;
    QVERIFY(pin);
    QPointer<PinWidget> guard(pin);
    QVERIFY(pin->isVisible());
    // The selection is relative to the overlay, while a window position is on the desktop, hence
    // the added origin. Pinning also puts the picture on the clipboard.
    QCOMPARE(pin->pos(), QPoint(40, 30) + widget->desktopGeometry().topLeft());
    QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
             canvas.copy(40, 30, 90, 60).toImage());
    // The pin saves the picture it shows through the capture's save dialog, even after the
    // controller has moved on to another capture with another selection.
    a->select(QRect(0, 0, 20, 20), canvas);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("pin.png"));
    int asked = 0;
    QString caption;
    // The provider is set after pinning, so the count of one belongs to the pin's own save
    // request. The file must hold the pinned 90 x 60 picture, not the 20 x 20 area selected since.
    saveFileNameProvider() = [&](QWidget *, const QString &c, const QString &, const QString &) {
        ++asked;
        caption = c;
        return target;
    };
    emit pin->saveImage();
    QCOMPARE(asked, 1);
    QCOMPARE(caption, QStringLiteral("保存图片"));
    QCOMPARE(QImage(target).convertToFormat(QImage::Format_RGB32), canvas.copy(40, 30, 90, 60).toImage());
    pin->close();
    // QTRY_VERIFY keeps processing events while it waits, which allows for a pin that is deleted
    // some time after close() returns. The QPointer becomes null on deletion, so it can be read
    // when the raw pointer no longer can.
    QTRY_VERIFY(guard.isNull());
}

void CaptureOutputTest::saveCancelledKeepsOverlay()
{
    a->select(QRect(10, 20, 64, 48), canvas);
    // The provider from init() returns an empty path here, so the save counts as cancelled and the
    // capture goes on.
    widget->saveSelection();
    QVERIFY(widget->isVisible());
}

void CaptureOutputTest::saveIntoReadOnlyFolderShowsErrorAndStays()
{
    ReadOnlyDir ro;
    if (!ro.protect()) QSKIP("cannot make a read-only folder here");
    const QString target = ro.dir.filePath(QStringLiteral("shot.png"));
    saveFileNameProvider() = [&](QWidget *, const QString &, const QString &, const QString &) {
        return target;
    };
    a->select(QRect(10, 20, 64, 48), canvas);
    QString title, text;
    QWidget *parent = nullptr;
    // Armed before saving, since the error box is handled while saveSelection() is still running.
    // QVERIFY inside the callback returns from the callback only; the test body carries on and
    // compares the strings it recorded.
    ModalAnswer answer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        parent = box->parentWidget();
        box->accept();
    });
    widget->saveSelection();
    QCOMPARE(title, QStringLiteral("错误"));
    QVERIFY2(text.contains(QStringLiteral("无法保存")) && text.contains(target), qPrintable(text));
    QCOMPARE(parent, widget.get());
    QVERIFY(widget->isVisible());
    // A failed save must leave nothing under the target name, besides naming that path in the
    // message and keeping the overlay open for another try.
    QVERIFY(!QFile::exists(target));
}

void CaptureOutputTest::pasteImageFits_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QRect>("expected");
    // Selection (100, 0) 1000 x 800.
    QTest::newRow("large image fitted to 80 %") << QSize(2000, 1000) << QRect(200, 200, 800, 400);
    QTest::newRow("small image keeps its size") << QSize(200, 100) << QRect(500, 350, 200, 100);
}

void CaptureOutputTest::pasteImageFits()
{
    QFETCH(QSize, image);
    QFETCH(QRect, expected);
    a->select(QRect(100, 0, 1000, 800), canvas);
    // Starts from another tool, so the later check proves that pasting switches to Select. The
    // pasted item is also selected and recorded as a single undo step.
    a->tool() = Tool::Rect;
    QImage picture(image, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QApplication::clipboard()->setImage(picture);
    widget->pasteFromClipboard();
    QCOMPARE(a->items().size(), 1);
    auto *item = dynamic_cast<ImageItem *>(a->items().first().get());
    QVERIFY(item);
    QCOMPARE(item->rect, expected);
    QCOMPARE(a->history().undoStack.size(), 1);
    QCOMPARE(a->selectedItems(), QList<int>{0});
    QCOMPARE(widget->tool(), Tool::Select);
}

void CaptureOutputTest::pasteFileLinePosition()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.png"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(file));
    a->select(QRect(100, 100, 400, 300), canvas);
    // Covers a path written as a file URL and a trailing newline, which must not count as a second
    // entry.
    QApplication::clipboard()->setText(QStringLiteral("file://") + file + QStringLiteral("\n"));
    widget->pasteFromClipboard();
    QCOMPARE(a->items().size(), 1);
    const QRect rect = a->items().first()->boundingRect();
    // The left edge sits on the selection's middle, 100 + 400 / 2 = 300. Centring the 40 px wide
    // picture, as is done for pasted image data, would give 280.
    QCOMPARE(rect.left(), 300);
    QCOMPARE(rect.size(), QSize(40, 30));
}

void CaptureOutputTest::pasteUnreadableFileWarns()
{
    a->select(QRect(100, 100, 400, 300), canvas);
    // The name looks like a picture but the file does not exist, so the paste ends in a warning
    // and must add neither an item nor an undo step.
    QApplication::clipboard()->setText(QStringLiteral("/nonexistent/folder/missing.png"));
    QString title, text;
    ModalAnswer answer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    widget->pasteFromClipboard();
    QCOMPARE(title, QStringLiteral("错误"));
    QCOMPARE(text, QStringLiteral("无法读取图片！"));
    QVERIFY(a->items().isEmpty());
    QVERIFY(a->history().undoStack.isEmpty());
}

void CaptureOutputTest::pasteSkipsNonImageLines()
{
    QTemporaryDir dir;
    const QString upper = dir.filePath(QStringLiteral("photo.PNG"));
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The format is named explicitly and the save is verified, so a readable picture does exist at
    // this path. The text as a whole must still add no item and no undo step.
    QVERIFY(picture.save(upper, "PNG"));
    a->select(QRect(100, 100, 400, 300), canvas);
    QApplication::clipboard()->setText(upper + QStringLiteral("\nsome words"));
    widget->pasteFromClipboard();
    QVERIFY(a->items().isEmpty());
    QVERIFY(a->history().undoStack.isEmpty());
}

void CaptureOutputTest::pasteOfManyFilesIsOneStep_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pasted");
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("as many as one paste takes") << 100 << 100;
    QTest::newRow("ten thousand names of one file") << 10000 << 100;
}

void CaptureOutputTest::pasteOfManyFilesIsOneStep()
{
    QFETCH(int, lines);
    QFETCH(int, pasted);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.png"));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(file));
    a->select(QRect(100, 100, 400, 300), canvas);
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << file;
    QApplication::clipboard()->setText(text.join(QLatin1Char('\n')));
    QString message;
    ModalAnswer answer([&](QWidget *modal) {
        // The message stays empty when no box appears, which is what the rows within the limit
        // expect.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            message = box->text();
            box->accept();
        }
    });
    QElapsedTimer clock;
    clock.start();
    widget->pasteFromClipboard();
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(a->items().size(), pasted);
    QCOMPARE(a->history().undoStack.size(), 1);
    QCOMPARE(a->selectedItems().size(), pasted);
    if (pasted < lines) {
        // Both numbers must appear. For 9900 and 100 neither contains the other, so one number
        // cannot satisfy both checks.
        QVERIFY2(message.contains(QString::number(lines - pasted)), qPrintable(message));
        QVERIFY2(message.contains(QString::number(pasted)), qPrintable(message));
    } else {
        QVERIFY2(message.isEmpty(), qPrintable(message));
    }
    // One undo takes the whole paste away.
    widget->undo();
    QVERIFY(a->items().isEmpty());
}

void CaptureOutputTest::pasteNamingAFifoDoesNotBlock()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // does here. The .png name makes it look like a picture, so the paste has to turn it down
    // without waiting and give the usual unreadable-image warning.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    a->select(QRect(100, 100, 400, 300), canvas);
    QApplication::clipboard()->setText(fifo);
    QString text;
    ModalAnswer answer([&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            text = box->text();
            box->accept();
        }
    });
    QElapsedTimer clock;
    clock.start();
    widget->pasteFromClipboard();
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(text, QStringLiteral("无法读取图片！"));
    QVERIFY(a->items().isEmpty());
    QVERIFY(a->history().undoStack.isEmpty());
}

void CaptureOutputTest::contextMenuItems()
{
    a->select(QRect(100, 100, 400, 300), canvas);
    const QStringList expectedTexts = {"启动画笔", "钉住截图", "截取长图", "识别截图", "翻译文本",
                                       "保存图片", "复制图片", "粘贴图片", "清空画布", "取消截图"};
    // Paired by position with the texts above, so an entry added or moved in one list needs the
    // same change in the other.
    const QStringList icons = {"pen",  "nail", "longshot", "ocr",    "translate",
                               "save", "copy", "paste",    "eraser", "close"};
    QStringList texts;
    bool iconsMatch = true;
    QString style;
    int maxWidth = 0;
    QPoint menuPos;
    // The timer is started before the menu is shown because showContextMenu() is expected to
    // return only after the menu closes. The callback collects values into locals and the
    // comparisons follow outside it, so a failure cannot leave the menu open.
    QTimer::singleShot(200, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) return;
        style = menu->styleSheet();
        maxWidth = menu->maximumWidth();
        menuPos = menu->pos();
        const QList<QAction *> actions = menu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            texts << actions.at(i)->text();
            const QString resource = QStringLiteral(":/res/%1.png").arg(icons.value(i));
            // QIcon has no equality operator, so both icons are drawn at 16 px and compared as
            // images.
            iconsMatch = iconsMatch &&
                         actions.at(i)->icon().pixmap(16).toImage() == QIcon(resource).pixmap(16).toImage();
        }
        // Triggers the first entry, which must switch the tool to Pen and keep the overlay open.
        // Closing the menu afterwards lets showContextMenu() return.
        actions.first()->trigger();
        menu->close();
    });
    const QPoint at = widget->mapToGlobal(QPoint(200, 200));
    a->showContextMenu(at);
    QCOMPARE(texts, expectedTexts);
    QVERIFY(iconsMatch);
    QVERIFY(style.startsWith(QStringLiteral("QMenu { background-color: #ffffff;")));
    // The width limit is 120 px at 96 dpi and grows with the widget's logical density, for example
    // 180 px at 144 dpi.
    QCOMPARE(maxWidth, int(widget->logicalDpiX() * 120 / 96));
    QCOMPARE(menuPos, at);
    QCOMPARE(widget->tool(), Tool::Pen);
    QVERIFY(widget->isVisible());
}

SNIPORA_PRIVATE_HOME_TEST_MAIN(CaptureOutputTest)
#include "tst_captureoutput.moc"
