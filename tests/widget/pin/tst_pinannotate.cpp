// Drawing on a pinned window through mouse and context-menu events: pen dabs, shapes, polygon,
// mosaic, eraser, steps, text, paste and the history.
#include "pintestsupport.h"

// The tests pick a tool with toolClicked(), send events to the pin and then read its state
// directly. Shapes, steps, text and pasted images end up as objects in items, while freehand ink,
// mosaic and erasing change the pixels of canvas. Both kinds are recorded in history.undoStack, so
// its size tells how many undo steps an action cost.
class TstPinAnnotate : public QObject
{
    Q_OBJECT
    PinFixture fixture;
    PinWidget *makePin(const QPixmap &image, const QPoint &at = QPoint(100, 100), bool show = true)
    {
        return fixture.makePin(image, at, show);
    }

private slots:
    // Runs before the first pin exists, so no pin reads or writes the user's own settings.
    void initTestCase() { QVERIFY(fixture.useTemporarySettings()); }
    void cleanup() { fixture.cleanup(); }

    void polygonRightClick_data()
    {
        QTest::addColumn<int>("vertices");
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<bool>("item");
        QTest::newRow("one vertex: no item") << 1 << Qt::KeyboardModifiers() << false;
        QTest::newRow("three vertices") << 3 << Qt::KeyboardModifiers() << true;
        QTest::newRow("ctrl+alt: filled, dashed")
            << 3 << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << true;
    }
    void polygonRightClick()
    {
        QFETCH(int, vertices);
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(bool, item);
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)));
        pin->toolClicked(Tool::Polygon);
        const QList<QPoint> points{{20, 20}, {120, 30}, {60, 80}};
        for (int i = 0; i < vertices; ++i) {
            // A click adds one vertex. The polygon stays open between clicks, which the checks on
            // drawing and polygonPoints confirm.
            mouse(pin, QEvent::MouseButtonPress, points[i], Qt::LeftButton, Qt::LeftButton);
            mouse(pin, QEvent::MouseButtonRelease, points[i], Qt::LeftButton, Qt::NoButton);
        }
        QVERIFY(pin->drawing);
        QCOMPARE(pin->polygonPoints.size(), vertices);
        bool menuShown = false;
        // Set up before the right click: if a menu did open, it is noted and closed at once
        // instead of blocking the test.
        const ModalAnswer watch(
            [&](QWidget *popup) {
                menuShown = true;
                popup->close();
            },
            nullptr, ModalAnswer::Watch::PopupOrModal);
        // The modifiers travel in the context-menu event itself. Its position, (90, 50), does not
        // become a vertex: the finished polygon still has three points.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(90, 50), pin->mapToGlobal(QPoint(90, 50)),
                                mods);
        QApplication::sendEvent(pin, &event);
        QVERIFY(event.isAccepted());
        // Leaves time for a menu that opens late, so that its absence means something.
        QTest::qWait(150);
        QVERIFY(!menuShown);
        QVERIFY(!pin->drawing);
        QVERIFY(pin->polygonPoints.isEmpty());
        // A right click with one vertex ends the drawing without a trace: no item and no undo
        // step.
        QCOMPARE(pin->items.size(), item ? 1 : 0);
        QCOMPARE(pin->history.undoStack.size(), item ? 1 : 0);
        if (item) {
            auto polygon = std::dynamic_pointer_cast<PolygonItem>(pin->items.first());
            QVERIFY(polygon);
            QCOMPARE(polygon->points.size(), 3);
            QCOMPARE(polygon->filled, bool(mods & Qt::ControlModifier));
            QCOMPARE(polygon->dashed, bool(mods & Qt::AltModifier));
        }
    }

    void freehandPenIsPixelsWithOneUndoStep()
    {
        const QPixmap image = patternPicture(QSize(200, 100));
        PinWidget *pin = makePin(image);
        pin->toolClicked(Tool::Pen);
        // 160 pixels in steps of 3 make 53 moves, yet the whole stroke must cost a single undo
        // step.
        drag(pin, QPoint(20, 50), QPoint(180, 50), {}, {}, 3);
        QVERIFY(pin->items.isEmpty());
        QCOMPARE(pin->history.undoStack.size(), 1);
        const QImage original = image.toImage();
        QCOMPARE(pin->canvas.toImage().pixelColor(100, 50), QColor(Qt::red));
        // The ink must show in the canvas and also in the rendered picture, although no item holds
        // it.
        QCOMPARE(pin->renderPicture().toImage().pixelColor(100, 50), QColor(Qt::red));
        pin->undo();
        // Undo has to restore the pixels exactly, not just remove the red.
        QCOMPARE(pin->canvas.toImage(), original);
        pin->redo();
        QCOMPARE(pin->canvas.toImage().pixelColor(100, 50), QColor(Qt::red));
    }

    void penSpeedNarrowsTheInk()
    {
        const QPixmap image = patternPicture(QSize(300, 100));
        const QImage original = image.toImage();
        PinWidget *pin = makePin(image);
        pin->toolClicked(Tool::Pen);
        pin->penWidth = 8;
        // Steps of 3 pixels imitate a slow hand: 280 / 3 gives 93 moves, enough for the width to
        // settle.
        drag(pin, QPoint(10, 30), QPoint(290, 30), {}, {}, 3);
        // Column 280 lies near the end of the stroke, where the width no longer depends on how it
        // began.
        const int slow = inkRowsInColumn(pin->canvas.toImage(), 280, original);
        // Steps of 70 pixels imitate a fast hand with just four moves, at x = 80, 150, 220 and
        // 290. Column 280 is crossed by the last one.
        drag(pin, QPoint(10, 70), QPoint(290, 70), {}, {}, 70);
        const QImage both = pin->canvas.toImage();
        // Both strokes cross column 280, so the rows of the first are subtracted to leave those of
        // the second.
        const int fast = inkRowsInColumn(both, 280, original) - slow;
        // slow: 0.3 * 8 * 0.93 + 0.7 w converges near 7.4; fast: toward 8 * 0.3 = 2.4
        QVERIFY2(slow >= 7 && slow <= 9, qPrintable(QString::number(slow)));
        QVERIFY2(fast >= 3 && fast <= 5, qPrintable(QString::number(fast)));
    }

    // Ink appears only with movement, so a bare click leaves the canvas equal to the picture. The
    // undo step is recorded all the same.
    void penClickPaintsNothingButRecords()
    {
        const QPixmap image = patternPicture(QSize(200, 100));
        PinWidget *pin = makePin(image);
        pin->toolClicked(Tool::Pen);
        mouse(pin, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
        mouse(pin, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(pin->canvas.toImage(), image.toImage());
        QCOMPARE(pin->history.undoStack.size(), 1);
    }

    void straightPen_data()
    {
        // The modifiers during press and moves are kept apart from those at release, because a
        // user may let go of the key before the button.
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::addColumn<Qt::KeyboardModifiers>("atRelease");
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<bool>("dashed");
        QTest::newRow("ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier)
                              << Qt::KeyboardModifiers(Qt::ControlModifier) << QPoint(150, 70) << false;
        QTest::newRow("alt at release: dashed")
            << Qt::KeyboardModifiers(Qt::AltModifier) << Qt::KeyboardModifiers(Qt::AltModifier)
            << QPoint(150, 70) << true;
        // The drag goes 120 pixels across and 40 down, so the line snaps to horizontal and its end
        // keeps the start's y of 30. Shift is already up at release, so the snapping during the
        // moves must persist.
        QTest::newRow("shift: horizontal") << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                           << Qt::KeyboardModifiers() << QPoint(150, 30) << false;
    }
    void straightPen()
    {
        QFETCH(Qt::KeyboardModifiers, held);
        QFETCH(Qt::KeyboardModifiers, atRelease);
        QFETCH(QPoint, end);
        QFETCH(bool, dashed);
        const QPixmap image = patternPicture(QSize(200, 100));
        PinWidget *pin = makePin(image);
        pin->toolClicked(Tool::Pen);
        drag(pin, QPoint(30, 30), QPoint(150, 70), held, atRelease);
        // With a modifier held, the pen makes a line object instead of ink, which is why the
        // canvas is expected to be unchanged at the end.
        QCOMPARE(pin->items.size(), 1);
        auto line = std::dynamic_pointer_cast<LineItem>(pin->items.first());
        QVERIFY(line);
        QCOMPARE(line->start, QPoint(30, 30));
        QCOMPARE(line->end, end);
        QCOMPARE(line->dashed, dashed);
        // Red and a width of 4 are the values a pin starts with when the settings are empty.
        QCOMPARE(line->color, QColor(Qt::red));
        QCOMPARE(line->width, 4);
        QCOMPARE(pin->canvas.toImage(), image.toImage());
    }

    void shapes_data()
    {
        // The tool travels as an int, which needs no metatype declaration, and is cast back in
        // shapes().
        QTest::addColumn<int>("tool");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<Qt::KeyboardModifiers>("atRelease");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("filled");
        // Dragged from bottom right to top left, the rectangle must still come out normalised.
        // Built from two corner points, a QRect includes both, so it measures 101 x 61.
        QTest::newRow("rect backwards")
            << int(Tool::Rect) << QPoint(150, 80) << QPoint(50, 20) << Qt::KeyboardModifiers()
            << QRect(QPoint(50, 20), QPoint(150, 80)) << false;
        QTest::newRow("rect ctrl filled")
            << int(Tool::Rect) << QPoint(50, 20) << QPoint(150, 80)
            << Qt::KeyboardModifiers(Qt::ControlModifier) << QRect(QPoint(50, 20), QPoint(150, 80)) << true;
        QTest::newRow("ellipse shift changes nothing")
            << int(Tool::Ellipse) << QPoint(50, 20) << QPoint(150, 80)
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << QRect(QPoint(50, 20), QPoint(150, 80)) << false;
        // Press and release on the same pixel still make an item. Its rectangle covers that one
        // pixel, hence 1 x 1.
        QTest::newRow("click-sized rect") << int(Tool::Rect) << QPoint(60, 60) << QPoint(60, 60)
                                          << Qt::KeyboardModifiers() << QRect(60, 60, 1, 1) << false;
        // An arrow keeps its two end points in drag order and is compared with from and to, so the
        // rectangle column stays empty.
        QTest::newRow("arrow") << int(Tool::Arrow) << QPoint(20, 20) << QPoint(180, 90)
                               << Qt::KeyboardModifiers() << QRect() << false;
    }
    void shapes()
    {
        QFETCH(int, tool);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(Qt::KeyboardModifiers, atRelease);
        QFETCH(QRect, rect);
        QFETCH(bool, filled);
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)));
        pin->toolClicked(Tool(tool));
        // The same modifiers are held for the whole drag, unlike in straightPen().
        drag(pin, from, to, atRelease, atRelease);
        QCOMPARE(pin->items.size(), 1);
        QCOMPARE(pin->history.undoStack.size(), 1);
        const ItemPtr item = pin->items.first();
        // The type of the item that was created picks the checks. An item of an unexpected type
        // ends in the last branch and fails there.
        if (auto r = std::dynamic_pointer_cast<RectItem>(item)) {
            QCOMPARE(r->rect, rect);
            QCOMPARE(r->filled, filled);
            QVERIFY(!r->dashed);
        } else if (auto c = std::dynamic_pointer_cast<CircleItem>(item)) {
            QCOMPARE(c->rect, rect);
            QCOMPARE(c->filled, filled);
        } else {
            auto a = std::dynamic_pointer_cast<ArrowItem>(item);
            QVERIFY(a);
            QCOMPARE(a->start, from);
            QCOMPARE(a->end, to);
        }
    }

    void rasterDabs_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QRect>("changed");
        // A mosaic dab is 18 pixels wide and starts 9 before the point: 100 - 9 = 91. At (3, 2) it
        // would span -6 to 11 and -7 to 10, so 12 x 11 pixels remain inside the picture.
        QTest::newRow("mosaic inside") << int(Tool::Mosaic) << QPoint(100, 50) << QRect(91, 41, 18, 18);
        QTest::newRow("mosaic clipped top-left") << int(Tool::Mosaic) << QPoint(3, 2) << QRect(0, 0, 12, 11);
        QTest::newRow("mosaic clipped bottom-right")
            << int(Tool::Mosaic) << QPoint(199, 99) << QRect(190, 90, 10, 10);
        // An eraser dab is 26 pixels wide and starts 13 before the point: 100 - 13 = 87. At x = 4
        // it would span -9 to 16, which leaves 17 columns.
        QTest::newRow("eraser inside") << int(Tool::Eraser) << QPoint(100, 50) << QRect(87, 37, 26, 26);
        QTest::newRow("eraser clipped left") << int(Tool::Eraser) << QPoint(4, 50) << QRect(0, 37, 17, 26);
        QTest::newRow("eraser clipped bottom")
            << int(Tool::Eraser) << QPoint(100, 95) << QRect(87, 82, 26, 18);
    }
    void rasterDabs()
    {
        QFETCH(int, tool);
        QFETCH(QPoint, at);
        QFETCH(QRect, changed);
        const QPixmap image = patternPicture(QSize(200, 100));
        PinWidget *pin = makePin(image);
        // On an untouched canvas erasing would change no pixel and the changed area would be null,
        // so the canvas is blackened first.
        if (Tool(tool) == Tool::Eraser) {
            // the eraser brings back the picture's own pixels
            pin->canvas.fill(Qt::black);
        }
        // Taken after the blackening, so for the eraser the undo below must lead back to black and
        // not to the picture.
        const QImage before = pin->canvas.toImage();
        pin->toolClicked(Tool(tool));
        mouse(pin, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(pin, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        const QImage after = pin->canvas.toImage();
        QCOMPARE(changedArea(before, after), changed);
        // The right area alone is not enough: the pixels inside it must be those of the picture.
        if (Tool(tool) == Tool::Eraser) QCOMPARE(after.copy(changed), image.toImage().copy(changed));
        QCOMPARE(pin->history.undoStack.size(), 1);
        pin->undo();
        QCOMPARE(pin->canvas.toImage(), before);
    }

    void eraserTakesPenMosaicAndItemsAway()
    {
        const QPixmap image = patternPicture(QSize(200, 100));
        PinWidget *pin = makePin(image);
        pin->toolClicked(Tool::Pen);
        drag(pin, QPoint(20, 50), QPoint(180, 50));
        pin->toolClicked(Tool::Mosaic);
        drag(pin, QPoint(20, 20), QPoint(180, 20));
        pin->toolClicked(Tool::Rect);
        drag(pin, QPoint(90, 70), QPoint(110, 90));
        QCOMPARE(pin->items.size(), 1);
        pin->toolClicked(Tool::Eraser);
        // The sweep at x = 100 crosses the pen line at y = 50, the mosaic at y = 20 and the
        // rectangle around (100, 80).
        drag(pin, QPoint(100, 10), QPoint(100, 90));
        QVERIFY(pin->items.isEmpty());
        // With 13 pixels to the left, the strip begins at 87 and is 26 wide. The dabs at y = 10
        // and y = 90 reach past the top and bottom edges, so it covers the full height.
        const QRect swept(87, 0, 26, 100);
        QCOMPARE(pin->canvas.toImage().copy(swept), image.toImage().copy(swept));
        // Ink and mosaic outside the strip must survive, so the canvas as a whole still differs
        // from the picture.
        QVERIFY(pin->canvas.toImage() != image.toImage());
        // One undo brings back both the item and the pixels, so the whole sweep is a single step
        // for both kinds of mark.
        pin->undo();
        QCOMPARE(pin->items.size(), 1);
        QCOMPARE(pin->canvas.toImage().pixelColor(100, 50), QColor(Qt::red));
    }

    void eraserDoubleClickClearsItems_data()
    {
        QTest::addColumn<bool>("otherPinFirst");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("same pin") << false << 0 << true;
        // The time of the last eraser click is shared between pins, so a click on one followed at
        // once by a click on another counts as a double click.
        QTest::newRow("another pin's eraser first") << true << 0 << true;
        // 50 ms beyond the system's double-click interval, the second click is a plain tool choice
        // again.
        QTest::newRow("slow second click") << false << QApplication::doubleClickInterval() + 50 << false;
    }
    void eraserDoubleClickClearsItems()
    {
        QFETCH(bool, otherPinFirst);
        QFETCH(int, pauseMs);
        QFETCH(bool, cleared);
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)));
        PinWidget *other = makePin(patternPicture(QSize(100, 60)), QPoint(500, 100));
        // The mosaic gives the canvas something to lose: the double click must clear the items and
        // leave these pixels alone.
        pin->toolClicked(Tool::Mosaic);
        drag(pin, QPoint(20, 20), QPoint(60, 20));
        const QImage mosaicked = pin->canvas.toImage();
        pin->toolClicked(Tool::Step);
        mouse(pin, QEvent::MouseButtonPress, QPoint(100, 50), Qt::LeftButton, Qt::LeftButton);
        mouse(pin, QEvent::MouseButtonRelease, QPoint(100, 50), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(pin->items.size(), 1);
        (otherPinFirst ? other : pin)->toolClicked(Tool::Eraser);
        if (pauseMs) QTest::qWait(pauseMs);
        pin->toolClicked(Tool::Eraser);
        QCOMPARE(pin->items.isEmpty(), cleared);
        // Holds in all rows, whether or not the items were cleared.
        QCOMPARE(pin->canvas.toImage(), mosaicked);
        QCOMPARE(pin->currentTool, Tool::Eraser);
        if (cleared) {
            // A double click that cleared the items uses up the stored time.
            QCOMPARE(PinWidget::lastPinEraserClick, qint64(0));
            // Clearing is undoable, so the step mark must come back.
            pin->undo();
            QCOMPARE(pin->items.size(), 1);
        }
    }

    void stepNumbers()
    {
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)));
        pin->toolClicked(Tool::Step);
        for (const QPoint &p : {QPoint(30, 30), QPoint(90, 30)}) {
            mouse(pin, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            mouse(pin, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        }
        // Choosing the step tool again restarts the numbering, so the third mark carries 1 while
        // the first two keep 1 and 2.
        pin->toolClicked(Tool::Step);
        // There is no release here: the mark must already exist after the press.
        mouse(pin, QEvent::MouseButtonPress, QPoint(150, 30), Qt::LeftButton, Qt::LeftButton);
        QList<int> numbers;
        for (const ItemPtr &item : qAsConst(pin->items))
            numbers << std::dynamic_pointer_cast<StepItem>(item)->number;
        QCOMPARE(numbers, (QList<int>{1, 2, 1}));
        QCOMPARE(std::dynamic_pointer_cast<StepItem>(pin->items.last())->position, QPoint(150, 30));
        QCOMPARE(pin->history.undoStack.size(), 3);
    }

    void text_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("item");
        QTest::newRow("text") << "hi there" << true;
        // Text of blanks alone counts as empty and must leave no item behind.
        QTest::newRow("only blanks") << "   " << false;
    }
    void text()
    {
        QFETCH(QString, typed);
        QFETCH(bool, item);
        PinWidget *pin = makePin(patternPicture(QSize(300, 150)));
        pin->toolClicked(Tool::Text);
        mouse(pin, QEvent::MouseButtonPress, QPoint(20, 30), Qt::LeftButton, Qt::LeftButton);
        mouse(pin, QEvent::MouseButtonRelease, QPoint(20, 30), Qt::LeftButton, Qt::NoButton);
        QVERIFY(pin->textEditor->isVisible());
        // The editor opens with its top left corner at the click.
        QCOMPARE(pin->textEditor->geometry(), QRect(20, 30, 100, 40));
        QCOMPARE(pin->textEditor->font().pointSize(), 18);
        QVERIFY(pin->textEditor->font().bold());
        // The keys go to the editor itself, so the test does not depend on which window has the
        // focus.
        QTest::keyClicks(pin->textEditor, typed);
        // the next press commits
        mouse(pin, QEvent::MouseButtonPress, QPoint(200, 100), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(pin->items.size(), item ? 1 : 0);
        if (item) {
            auto text = std::dynamic_pointer_cast<TextItem>(pin->items.first());
            QVERIFY(text);
            QCOMPARE(text->text, typed);
            QCOMPARE(text->color, QColor(Qt::red));
            // The stored point is the baseline, not the top: 5 pixels in from the editor's left
            // edge, 20 + 5 = 25, and the font's ascent plus 5 below its top edge at 30.
            QCOMPARE(text->position, QPoint(25, 30 + QFontMetrics(text->font).ascent() + 5));
        }
    }

    void paste_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<bool>("asUrl");
        QTest::addColumn<QRect>("rect");
        // The image is shrunk to 640 x 320, which is 80 % of the pin's width with the proportions
        // kept, and centred: (800 - 640) / 2 = 80 and (600 - 320) / 2 = 140.
        QTest::newRow("2000x1000 on 800x600") << QSize(2000, 1000) << false << QRect(80, 140, 640, 320);
        // A smaller image keeps its size and is only centred: (800 - 100) / 2 = 350 and (600 - 40)
        // / 2 = 280.
        QTest::newRow("file url, small image") << QSize(100, 40) << true << QRect(350, 280, 100, 40);
    }
    void paste()
    {
        QFETCH(QSize, image);
        QFETCH(bool, asUrl);
        QFETCH(QRect, rect);
        QTemporaryDir dir;
        const QString file = dir.filePath("pasted.png");
        QVERIFY(patternPicture(image).save(file));
        // The clipboard holds text naming the file, once as a plain path and once as a file URL,
        // not the image itself.
        QVERIFY(setClipboardText(asUrl ? QUrl::fromLocalFile(file).toString() : file));
        // The pin is never shown, since pasteImage() is called directly and no window has to be
        // exposed.
        PinWidget *pin = makePin(patternPicture(QSize(800, 600)), QPoint(0, 0), false);
        // Starts from a tool other than Select so that the switch made by pasting can be seen.
        pin->currentTool = Tool::Rect;
        pin->pasteImage();
        QCOMPARE(pin->items.size(), 1);
        auto item = std::dynamic_pointer_cast<ImageItem>(pin->items.first());
        QVERIFY(item);
        QCOMPARE(item->rect, rect);
        // The item keeps the image already scaled to its rectangle, not at the size of the file.
        QCOMPARE(item->pixmap.size(), rect.size());
        QCOMPARE(pin->currentTool, Tool::Select);
        pin->undo();
        QVERIFY(pin->items.isEmpty());
    }

    void pasteUnreadableFileWarns()
    {
        QVERIFY(setClipboardText("/nonexistent/missing.png"));
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)));
        QString title, text;
        // Must exist before pasteImage(), which does not return while the modal box is open. The
        // box's texts are copied before it is accepted.
        const ModalAnswer watch(
            [&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY(box);
                title = box->windowTitle();
                text = box->text();
                box->accept();
            },
            nullptr, ModalAnswer::Watch::PopupOrModal);
        pin->pasteImage();
        QCOMPARE(title, QStringLiteral("错误"));
        QCOMPARE(text, QStringLiteral("无法读取图片！"));
        QVERIFY(pin->items.isEmpty());
        // A failed paste must not leave an undo step that would do nothing.
        QVERIFY(pin->history.undoStack.isEmpty());
        // text naming no image does nothing at all
        QVERIFY(setClipboardText("just words"));
        pin->pasteImage();
        QVERIFY(pin->items.isEmpty());
    }

    void undoRedoItems()
    {
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)));
        pin->undo(); // empty history: nothing
        QVERIFY(pin->items.isEmpty());
        pin->toolClicked(Tool::Rect);
        drag(pin, QPoint(10, 10), QPoint(40, 40));
        // After the undo below, this second rectangle waits on the redo stack.
        drag(pin, QPoint(60, 10), QPoint(90, 40));
        pin->undo();
        QCOMPARE(pin->items.size(), 1);
        pin->redo();
        QCOMPARE(pin->items.size(), 2);
        pin->undo();
        // Drawn while a redo is pending, at an x that tells it apart from the rectangle undone
        // before.
        drag(pin, QPoint(110, 10), QPoint(140, 40));
        pin->redo(); // a new mark emptied the redo stack
        QCOMPARE(pin->items.size(), 2);
        // The last item starts at 110, the new rectangle. A leftover redo would have brought back
        // the one at 60.
        QCOMPARE(std::dynamic_pointer_cast<RectItem>(pin->items.last())->rect.left(), 110);
    }
};

QTEST_MAIN(TstPinAnnotate)
#include "tst_pinannotate.moc"
