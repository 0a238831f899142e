// The pinned window driven like a user: construction, wheel zoom, shrink, moving with its
// toolbar, the context menu, copy and closing.
#include "pintestsupport.h"

#include <QToolTip>

// Qt Test suite that sends mouse, wheel, key and menu events to a PinWidget and checks its size,
// position, marks, toolbar and rendered pixels. Test functions build their pins through makePin,
// and the shared fixture clears up between runs, so a test starts from its own pin. Functions
// ending in _data supply the rows for the test of the same name. Where a call opens a menu or
// message box, a ModalAnswer is set up beforehand to answer it. Tests about closing hold
// QPointers, because the pin may be deleted while the test is still running.
class TstPinWindow : public QObject
{
    Q_OBJECT
    PinFixture fixture;
    // Callers that only read sizes or settings pass show as false; tests that need real window
    // positions, activation or visibility keep the default.
    PinWidget *makePin(const QPixmap &image, const QPoint &at = QPoint(100, 100), bool show = true)
    {
        return fixture.makePin(image, at, show);
    }

private slots:
    // Runs once before the tests. If the temporary settings can't be set up, the failed QVERIFY
    // here stops the test functions from running at all.
    void initTestCase() { QVERIFY(fixture.useTemporarySettings()); }
    // Qt Test calls this after each test function and, for data-driven tests, after each row, so
    // pins don't pile up from row to row.
    void cleanup() { fixture.cleanup(); }

    void constructionReadsSettings_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QColor>("expectedColor");
        QTest::addColumn<int>("expectedWidth");
        QTest::addColumn<QString>("boxText");
        QTest::newRow("defaults") << QString() << QString() << QColor(Qt::red) << 4 << "4px";
        QTest::newRow("saved blue 12px") << "#0000ff"
                                         << "12px" << QColor(Qt::blue) << 12 << "12px";
        QTest::newRow("7px not in the list takes the nearer smaller")
            << "#00ff00"
            << "7px" << QColor(Qt::green) << 6 << "6px";
        QTest::newRow("out of range takes the largest")
            << "#00ff00"
            << "1000000000px" << QColor(Qt::green) << 15 << "15px";
    }
    // Checks what the constructor takes from the settings, so the values are written before
    // makePin and compared straight after it. An empty column writes no key, which is how the
    // defaults row tests a missing value.
    void constructionReadsSettings()
    {
        QFETCH(QString, color);
        QFETCH(QString, width);
        QFETCH(QColor, expectedColor);
        QFETCH(int, expectedWidth);
        QFETCH(QString, boxText);
        {
            auto store = SettingsStore::open();
            if (!color.isEmpty()) SettingsStore::write(*store, SettingKey::DefaultColor, color);
            if (!width.isEmpty()) SettingsStore::write(*store, SettingKey::DefaultWidth, width);
        }
        PinWidget *pin = makePin(patternPicture(QSize(120, 80)), QPoint(100, 100), false);
        QCOMPARE(pin->currentColor, expectedColor);
        QCOMPARE(pin->penWidth, expectedWidth);
        QCOMPARE(pin->size(), QSize(120, 80));
        // Qt::Tool consists of several bits, some shared with other window types, so the masked
        // flags are compared with the whole mask; a plain non-zero test would also pass for an
        // ordinary window.
        QCOMPARE(pin->windowFlags() & (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
                 Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        QVERIFY(pin->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(pin->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(pin->toolbar && pin->toolbar->isHidden());
        QCOMPARE(pin->toolbar->widthBox->currentText(), boxText);
        // An exact total: adding or removing a push button on the toolbar means changing this sum.
        QCOMPARE(pin->toolbar->findChildren<QPushButton *>().size(), 10 + 1 + 5);
        // In the first three rows the pen starts at 4, 12 or 6, so arriving at 15 shows that
        // choosing an entry in the box changes penWidth.
        pin->toolbar->widthBox->setCurrentIndex(pin->toolbar->widthBox->findText("15px"));
        QCOMPARE(pin->penWidth, 15);
    }

    void wheelZoom_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<double>("startFactor");
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("200x100 up") << QSize(200, 100) << 1.0 << 120 << true << QList<QSize>{{220, 110}};
        // Each step down divides by 1.1 and rounds: 100x30 becomes 90.9x27.3, shown as 91x27, and
        // after four steps 68.3x20.5, shown as 68x20. A fifth would give a height of 18.6, so the
        // size stays at 68x20.
        QTest::newRow("100x30 down, then refused")
            << QSize(100, 30) << 1.0 << -120 << true
            << QList<QSize>{{91, 27}, {83, 25}, {75, 23}, {68, 20}, {68, 20}, {68, 20}};
        // 29 * 1.1 is 31.9, which is cut to 30, giving 200 * 30 by 100 * 30. The second entry
        // checks that a further step stays there.
        QTest::newRow("from 29 clamps at 30")
            << QSize(200, 100) << 29.0 << 120 << true << QList<QSize>{{6000, 3000}, {6000, 3000}};
        QTest::newRow("no ctrl, no zoom")
            << QSize(200, 100) << 1.0 << 120 << false << QList<QSize>{{200, 100}};
    }
    // Sends one wheel step for each entry in sizes, so the list is a sequence of expected results
    // and a wrong step shows up where it happens.
    void wheelZoom()
    {
        QFETCH(QSize, image);
        QFETCH(double, startFactor);
        QFETCH(int, delta);
        QFETCH(bool, ctrl);
        QFETCH(QList<QSize>, sizes);
        PinWidget *pin = makePin(patternPicture(image), QPoint(0, 0), false);
        // Set directly to begin near the limit without dozens of wheel steps. The window isn't
        // resized here; the first step computes its size from this factor.
        pin->zoomFactor = startFactor;
        for (const QSize &expected : sizes) {
            wheel(pin, delta, ctrl ? Qt::ControlModifier : Qt::NoModifier);
            QCOMPARE(pin->size(), expected);
        }
        QVERIFY(pin->zoomFactor <= 30.0);
    }

    // Shrinking swaps the window for a small thumbnail, and restoring must bring back the earlier
    // zoom. The test zooms once beforehand so that a restore to the original 200x100 would be
    // noticed.
    void shrinkAndRestore()
    {
        QPixmap white(200, 100);
        white.fill(Qt::white);
        PinWidget *pin = makePin(white, QPoint(300, 200));
        pin->toggleToolbar();
        // A tool other than Select is set so that the return to Select on shrinking can be seen
        // below.
        pin->currentTool = Tool::Rect;
        wheel(pin, 120, Qt::ControlModifier);
        QCOMPARE(pin->size(), QSize(220, 110));
        const QPoint topLeft = pin->pos();

        pin->toggleShrink();
        QCOMPARE(pin->size(), QSize(35, 35));
        QCOMPARE(pin->pos(), topLeft);
        QVERIFY(pin->shrunk);
        QCOMPARE(pin->zoomToggleText, QStringLiteral("放大图片"));
        QCOMPARE(pin->currentTool, Tool::Select);
        QVERIFY(pin->toolbar->isHidden());
        // The text still offers to hide although the toolbar is already hidden: shrinking hides
        // the toolbar without touching the text.
        QCOMPARE(pin->toolbarToggleText, QStringLiteral("隐藏工具条"));
        const QImage shrunk = pin->renderWindow().toImage();
        QCOMPARE(shrunk.size(), QSize(35, 35));
        // the outline is red over the white picture
        const QColor corner = shrunk.pixelColor(1, 0);
        QCOMPARE(corner.red(), 255);
        // Equal green and blue below 200 with full red means a red tint over white. The pixel
        // checked, (1, 0), lies on the top border; (17, 17) below is the middle of the 35x35
        // thumbnail and must stay free of the outline.
        QVERIFY(corner.green() < 200 && corner.green() == corner.blue());
        QCOMPARE(shrunk.pixelColor(17, 17), QColor(Qt::white));

        // a drag of the thumbnail does not bring the toolbar back
        drag(pin, QPoint(5, 5), QPoint(25, 25));
        QVERIFY(pin->toolbar->isHidden());

        pin->toggleShrink();
        QCOMPARE(pin->size(), QSize(220, 110)); // back at its zoom
        QVERIFY(!pin->shrunk);
        QCOMPARE(pin->zoomToggleText, QStringLiteral("缩小图片"));
        const QColor grey = pin->renderWindow().toImage().pixelColor(1, 0);
        // At normal size the same border pixel is a neutral grey, so the outline's colour tells
        // the two states apart.
        QVERIFY(grey.red() < 255 && grey.red() == grey.green() && grey.green() == grey.blue());
        // the zoom factor survived: the next step continues from 1.1
        wheel(pin, 120, Qt::ControlModifier);
        QCOMPARE(pin->size(), QSize(242, 121));
    }

    // A picture shown smaller than it is keeps its full logical size in pictureSize and its full
    // resolution in renderPicture; the zoom touches the window alone. Shrinking and restoring must
    // return to 0.25, not to 1.
    void openedZoomedToFit()
    {
        QPixmap wide(2000, 1000);
        wide.fill(Qt::white);
        PinWidget *pin = makePin(wide, QPoint(0, 0));
        pin->setZoom(0.25);
        QCOMPARE(pin->size(), QSize(500, 250));
        QCOMPARE(pin->pictureSize(), QSize(2000, 1000));
        pin->toggleShrink();
        pin->toggleShrink();
        QCOMPARE(pin->size(), QSize(500, 250));
        // Saving and copying still give the picture at its own resolution.
        QCOMPARE(pin->renderPicture().size(), QSize(2000, 1000));
    }

    // Ctrl+wheel keeps the picture point under the pointer where it is on the screen.
    void wheelZoomKeepsThePointUnderThePointer_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("delta");
        QTest::newRow("in, at the middle") << QPoint(100, 50) << 120;
        QTest::newRow("in, near the bottom right") << QPoint(190, 90) << 120;
        QTest::newRow("out, at the top left corner") << QPoint(0, 0) << -120;
        QTest::newRow("out, off the middle") << QPoint(150, 20) << -120;
    }
    // The window has to move while it resizes. Zooming in at (100, 50) makes it 220x110, and that
    // picture point now lies at (110, 55) in the window, so the window must shift by (-10, -5) to
    // keep it under the pointer.
    void wheelZoomKeepsThePointUnderThePointer()
    {
        QFETCH(QPoint, at);
        QFETCH(int, delta);
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)), QPoint(300, 200));
        const QPoint onScreen = pin->mapToGlobal(at);
        const QPoint picturePoint = pin->imagePointAtForTest(at);
        // Built by hand so that the local and global positions describe the same point; the
        // expected result depends on both agreeing.
        QWheelEvent event(QPointF(at), QPointF(onScreen), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pin, &event);
        QVERIFY(pin->size() != QSize(200, 100));
        const QPoint nowAt = pin->mapFromGlobal(onScreen);
        // One pixel of difference is allowed because window sizes and positions are rounded to
        // whole pixels at each step.
        QVERIFY2((pin->imagePointAtForTest(nowAt) - picturePoint).manhattanLength() <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(nowAt.x()).arg(nowAt.y())));
    }

    // The keys the toolbar's tooltips promise, and keyboard zoom.
    void keys()
    {
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)), QPoint(300, 200));
        pin->toolClicked(Tool::Rect);
        drag(pin, QPoint(20, 20), QPoint(60, 60));
        drag(pin, QPoint(80, 20), QPoint(120, 60));
        QCOMPARE(pin->items.size(), 2);
        QTest::keyClick(pin, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pin->items.size(), 1);
        QTest::keyClick(pin, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(pin->items.size(), 2);
        QTest::keyClick(pin, Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Shift+Z is a second key for redo: the undo just before left one item, and this
        // brings back the other.
        QTest::keyClick(pin, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pin->items.size(), 2);
        QTest::keyClick(pin, Qt::Key_D, Qt::AltModifier);
        QVERIFY(pin->items.isEmpty());
        // Clearing is one step in the history, so a single undo restores both rectangles.
        QTest::keyClick(pin, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pin->items.size(), 2);

        const QPoint topLeft = pin->pos();
        QTest::keyClick(pin, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(pin->size(), QSize(220, 110));
        // The plus key of the number pad arrives with KeypadModifier added, so a handler that
        // compares the modifiers with Ctrl alone would miss it.
        QTest::keyClick(pin, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(pin->size(), QSize(242, 121));
        QTest::keyClick(pin, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(pin->size(), QSize(220, 110));
        // keyboard zoom grows around the middle
        QVERIFY((pin->geometry().center() - QRect(topLeft, QSize(200, 100)).center()).manhattanLength() <= 2);
        QTest::keyClick(pin, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(pin->size(), QSize(200, 100));
        QCOMPARE(pin->zoomFactor, 1.0);
        // Shows that Ctrl+0 reset the factor and not just the window size. Had the factor stayed
        // at 1.1, this step would give 242x121.
        QTest::keyClick(pin, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(pin->size(), QSize(220, 110));
    }

    // The toolbar is a tool window that is never active; its tooltips show all the same.
    void toolbarTooltipsShow()
    {
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)), QPoint(300, 200));
        pin->toggleToolbar();
        QVERIFY(QTest::qWaitForWindowExposed(pin->toolbar));
        QPushButton *undo = nullptr;
        // The button is found by its tooltip, so a change to that text has to be made here as well
        // as in the comparison below.
        for (QPushButton *b : pin->toolbar->findChildren<QPushButton *>())
            if (b->toolTip() == QStringLiteral("撤消(Ctrl+Z)")) undo = b;
        QVERIFY(undo);
        // the pin is the active window, as while drawing on it
        pin->activateWindow();
        // The window system activates windows asynchronously, so the state is polled rather than
        // read once.
        QTRY_VERIFY(pin->isActiveWindow());
        QVERIFY(!pin->toolbar->isActiveWindow());
        // the pointer resting over the button, as a user's
        QTest::mouseMove(undo, QPoint(8, 8));
        QTest::mouseMove(undo, QPoint(10, 10));
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
        QCOMPARE(QToolTip::text(), QStringLiteral("撤消(Ctrl+Z)"));
        // The tooltip belongs to the application, not to the pin, so it is hidden here and doesn't
        // stay up into the next test.
        QToolTip::hideText();
    }

    // A tiny picture opens at a usable size, and zoom and Ctrl+0 keep to it.
    void tinyPictureOpensUsable()
    {
        PinWidget *pin = makePin(patternPicture(QSize(1, 1)), QPoint(300, 200));
        QCOMPARE(pin->size(), QSize(20, 20));
        QCOMPARE(pin->renderPicture().size(), QSize(1, 1));
        QTest::keyClick(pin, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(pin->size(), QSize(22, 22));
        QTest::keyClick(pin, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(pin->size(), QSize(20, 20));
        pin->toggleShrink();
        pin->toggleShrink();
        QCOMPARE(pin->size(), QSize(20, 20));
    }

    void toolbarAfterMove_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("placement"); // 1 below, -1 above, 0 not placed
        QTest::newRow("upper half, shown") << QSize(200, 100) << QPoint(100, 100) << true << 1;
        QTest::newRow("lower half, shown") << QSize(200, 100) << QPoint(100, 560) << true << -1;
        QTest::newRow("upper half, never shown") << QSize(200, 100) << QPoint(100, 100) << false << 1;
        QTest::newRow("10x10") << QSize(10, 10) << QPoint(100, 560) << true << 0;
    }
    // Moving hides the toolbar, and releasing places it again by where the pin ended up. A toolbar
    // that was hidden before the move is placed too but stays hidden, while for a 10x10 window it
    // is neither placed nor shown.
    void toolbarAfterMove()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, start);
        QFETCH(bool, shown);
        QFETCH(int, placement);
        PinWidget *pin = makePin(patternPicture(size), start);
        // a picture this small opens zoomed up to a usable size; the rule is for the window's size
        pin->resize(size);
        if (shown) {
            pin->toggleToolbar();
            // When first shown, the toolbar touches the bottom of the pin; the 10 pixel gap
            // appears only after a move.
            QCOMPARE(pin->toolbar->pos(), QPoint(start.x(), start.y() + size.height()));
            QCOMPARE(pin->toolbarToggleText, QStringLiteral("隐藏工具条"));
        }
        const QPoint before = pin->toolbar->pos();
        const QPoint offset(3, 3);
        const QPoint globalPress = start + offset;
        mouse(pin, QEvent::MouseButtonPress, offset, Qt::LeftButton, Qt::LeftButton, {}, globalPress);
        // The local position stays the same because the window follows the pointer; the movement
        // is carried by the global position.
        mouse(pin, QEvent::MouseMove, offset, Qt::NoButton, Qt::LeftButton, {}, globalPress + QPoint(40, 30));
        QCOMPARE(pin->pos(), start + QPoint(40, 30));
        QVERIFY(pin->toolbar->isHidden());
        mouse(pin, QEvent::MouseButtonRelease, offset, Qt::LeftButton, Qt::NoButton, {},
              globalPress + QPoint(40, 30));
        QVERIFY(!pin->moving);

        const QRect moved(start + QPoint(40, 30), size);
        const int toolbarHeight = pin->toolbar->height();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. For the pin at
        // (100, 100) the moved rectangle spans y 130 to 229, so the toolbar goes to y 240.
        if (placement == 1) QCOMPARE(pin->toolbar->pos(), QPoint(moved.left(), moved.bottom() + 1 + 10));
        if (placement == -1)
            QCOMPARE(pin->toolbar->pos(), QPoint(moved.left(), moved.top() - toolbarHeight - 10));
        if (placement == 0) QCOMPARE(pin->toolbar->pos(), before);
        QCOMPARE(pin->toolbar->isVisible(), shown && placement != 0);
    }

    // Covers the two ways to hide the toolbar. The toggle updates its menu text, whereas the close
    // button resets the tool to Select, emits activeFloatWin and leaves the text as it was.
    void toolbarToggleAndClose()
    {
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)));
        QSignalSpy floatWin(pin, &PinWidget::activeFloatWin);
        pin->toggleToolbar();
        QVERIFY(pin->toolbar->isVisible());
        pin->toggleToolbar();
        QVERIFY(pin->toolbar->isHidden());
        QCOMPARE(pin->toolbarToggleText, QStringLiteral("显示工具条"));
        pin->toggleToolbar();
        pin->toolClicked(Tool::Pen);
        // Relies on the close button being the last push button among the toolbar's children; a
        // button added after it would be clicked instead.
        QPushButton *closeButton = pin->toolbar->findChildren<QPushButton *>().last();
        closeButton->click();
        QVERIFY(pin->toolbar->isHidden());
        QCOMPARE(pin->currentTool, Tool::Select);
        QCOMPARE(floatWin.count(), 1);
        // the toggle follows the real visibility, not the text
        QCOMPARE(pin->toolbarToggleText, QStringLiteral("隐藏工具条"));
        pin->toggleToolbar();
        QVERIFY(pin->toolbar->isVisible());
    }

    // The menu runs inside sendEvent, so the watcher has to exist before the event is sent. The
    // texts and style are copied out while the menu is open and compared after it has closed.
    void contextMenuItems()
    {
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)));
        QSignalSpy save(pin, &PinWidget::saveImage);
        QStringList texts;
        QString style;
        const ModalAnswer watch(
            [&](QWidget *popup) {
                auto *menu = qobject_cast<QMenu *>(popup);
                QVERIFY(menu);
                // A child menu would inherit the pin's style sheet; without a parent it doesn't.
                QVERIFY(!menu->parent());
                style = menu->styleSheet();
                for (QAction *a : menu->actions())
                    texts << a->text();
                // The first Down selects the first entry, so four of them reach the fourth, the
                // save entry, and Return must emit saveImage once. Reordering the menu means
                // changing this count.
                for (int i = 0; i < 4; ++i)
                    QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            },
            nullptr, ModalAnswer::Watch::PopupOrModal);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), pin->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(pin, &event);
        QCOMPARE(texts, (QStringList{"显示工具条", "复制图片", "粘贴图片", "保存图片", "缩小图片", "关闭"}));
        QVERIFY(style.startsWith("QMenu { background-color: #ffffff;"));
        QCOMPARE(save.count(), 1);
    }

    // Marks are stored in picture coordinates, so pointer positions have to be scaled back from
    // the window, while the rendered window shows picture and marks enlarged together.
    void drawingOnZoomedPin()
    {
        const QPixmap image = patternPicture(QSize(200, 100));
        PinWidget *pin = makePin(image, QPoint(50, 50));
        for (int i = 0; i < 8; ++i)
            wheel(pin, 120, Qt::ControlModifier);
        // 1.1 to the power of 8 is about 2.1436, which gives 428.7x214.4, rounded to 429x214.
        QCOMPARE(pin->size(), QSize(429, 214));
        // exactly 2x, so positions are easy to read
        pin->resize(400, 200);
        pin->toolClicked(Tool::Rect);
        drag(pin, QPoint(100, 60), QPoint(200, 120));
        auto rect = std::dynamic_pointer_cast<RectItem>(pin->items.last());
        // At 2x the drag from (100, 60) to (200, 120) is halved to (50, 30) and (100, 60).
        QCOMPARE(rect->rect, QRect(QPoint(50, 30), QPoint(100, 60)));
        pin->toolClicked(Tool::Mosaic);
        const QImage before = pin->canvas.toImage();
        mouse(pin, QEvent::MouseButtonPress, QPoint(300, 100), Qt::LeftButton, Qt::LeftButton);
        mouse(pin, QEvent::MouseButtonRelease, QPoint(300, 100), Qt::LeftButton, Qt::NoButton);
        // The click at (300, 100) is picture point (150, 50). The mosaic changes 18x18 pixels
        // around it, starting 9 to the left and above, at (141, 41).
        QCOMPARE(changedArea(before, pin->canvas.toImage()), QRect(141, 41, 18, 18));
        // picture and marks are shown scaled together
        const QImage shown = pin->renderWindow().toImage();
        QCOMPARE(shown.size(), QSize(400, 200));
        QCOMPARE(shown.pixelColor(100, 90), QColor(Qt::red)); // left edge of the rect, window coordinates
        QCOMPARE(pin->renderPicture().toImage().pixelColor(50, 45), QColor(Qt::red));
        QCOMPARE(pin->renderPicture().size(), QSize(200, 100));
    }

    // A picture of a 200 % screen: shown at its logical size, drawn on at logical coordinates, and
    // copied and saved with all its pixels.
    void highDensityPictureShowsAtLogicalSize()
    {
        QPixmap picture = patternPicture(QSize(200, 100));
        picture.setDevicePixelRatio(2.0);
        PinWidget *pin = makePin(picture);
        QCOMPARE(pin->size(), QSize(100, 50));
        QCOMPARE(pin->pictureSize(), QSize(100, 50));
        pin->toggleToolbar();
        pin->toolClicked(Tool::Rect);
        drag(pin, QPoint(20, 10), QPoint(60, 40));
        auto rect = std::dynamic_pointer_cast<RectItem>(pin->items.last());
        QCOMPARE(rect->rect, QRect(QPoint(20, 10), QPoint(60, 40)));

        const QImage full = pin->renderPicture().toImage();
        QCOMPARE(full.size(), QSize(200, 100));
        QCOMPARE(full.pixelColor(40, 50), QColor(Qt::red)); // the left edge, at twice its place
        // (70, 50) lies inside the rectangle, which spans x 40 to 120 in full pixels, so it must
        // still be the picture's own colour: the mark is an outline without a fill.
        QCOMPARE(full.pixelColor(70, 50).rgb(), picture.toImage().pixelColor(70, 50).rgb());
        QCOMPARE(pin->renderWindow().toImage().size(), QSize(200, 100));

        // Zoom steps follow the logical size.
        wheel(pin, 120, Qt::ControlModifier);
        QCOMPARE(pin->size(), QSize(110, 55));
        // The rendered window keeps the ratio of 2, so the 110x55 window gives 220x110 pixels.
        QCOMPARE(pin->renderWindow().toImage().size(), QSize(220, 110));
    }

    // Copy and save give one picture: the marked image at its own resolution, without the
    // outline, whatever the zoom; the pin stays open with its marks and history.
    void copyKeepsThePinAndGivesThePicture_data()
    {
        QTest::addColumn<int>("zoomSteps");
        QTest::addColumn<bool>("shrink");
        QTest::newRow("at its own size") << 0 << false;
        QTest::newRow("zoomed in") << 3 << false;
        QTest::newRow("zoomed out") << -2 << false;
        QTest::newRow("shrunk") << 0 << true;
    }
    // The expected picture is taken after zooming or shrinking, and its size must still be
    // 200x100. Copying then has to clear the unsaved state without dropping the marks or the undo
    // history.
    void copyKeepsThePinAndGivesThePicture()
    {
        QFETCH(int, zoomSteps);
        QFETCH(bool, shrink);
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)));
        QPointer<PinToolbar> toolbar = pin->toolbar;
        pin->toggleToolbar();
        pin->toolClicked(Tool::Rect);
        drag(pin, QPoint(50, 30), QPoint(150, 70));
        QCOMPARE(pin->items.size(), 1);
        for (int i = 0; i < qAbs(zoomSteps); ++i)
            wheel(pin, zoomSteps > 0 ? 120 : -120, Qt::ControlModifier);
        if (shrink) pin->toggleShrink();
        const QImage expected = pin->renderPicture().toImage();
        QCOMPARE(expected.size(), QSize(200, 100));
        QVERIFY(pin->hasUnsavedAnnotations());
        QSignalSpy floatWin(pin, &PinWidget::activeFloatWin);
        QPointer<PinWidget> guard(pin);
        QElapsedTimer timer;
        timer.start();
        pin->copyPin();
        // copyPin doesn't return at once; this holds it to a minimum time and sets no upper limit.
        QVERIFY(timer.elapsed() >= 450);
        QCOMPARE(floatWin.count(), 1);
        QImage copied;
        // The clipboard may deliver its contents late, so it is polled for up to two seconds until
        // an image of the right size arrives.
        QVERIFY(QTest::qWaitFor(
            [&] {
                copied = QApplication::clipboard()->image();
                return copied.size() == QSize(200, 100);
            },
            2000));
        // QImage equality also depends on the format, and the clipboard may hand back another one,
        // so both sides are converted first.
        QCOMPARE(copied.convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
        // no dashed outline on the border: the top-left pixel is the picture's own
        QCOMPARE(copied.pixel(0, 0), patternPicture(QSize(200, 100)).toImage().pixel(0, 0));
        // Everything queued by now has run, a deferred close included.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(guard);
        QVERIFY(pin->isVisible());
        QVERIFY(toolbar);
        QCOMPARE(pin->items.size(), 1);
        QVERIFY(pin->history.canUndo());
        QVERIFY(!pin->hasUnsavedAnnotations());
        pin->undo();
        QVERIFY(pin->items.isEmpty());
    }

    // Two quick clicks with a drawing tool are two marks; only the moving state closes on a
    // double click, and a pin holding unsaved marks asks first.
    void doubleClick_data()
    {
        // Stored as an int and cast back to Tool in the test.
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("answer"); // -1 no question expected, 0 keep, 1 close
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("items");
        QTest::newRow("moving, nothing drawn") << int(Tool::Select) << false << -1 << true << 0;
        QTest::newRow("moving, marks kept by answer") << int(Tool::Select) << true << 0 << false << 1;
        QTest::newRow("moving, marks closed by answer") << int(Tool::Select) << true << 1 << true << 1;
        QTest::newRow("step labels") << int(Tool::Step) << false << -1 << false << 2;
        QTest::newRow("rectangles") << int(Tool::Rect) << false << -1 << false << 2;
        // Pen dots leave items empty yet still add two undo steps, so they are checked through the
        // history alone.
        QTest::newRow("pen dots") << int(Tool::Pen) << false << -1 << false << 0;
    }
    void doubleClick()
    {
        QFETCH(int, tool);
        QFETCH(bool, marked);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(int, items);
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)));
        pin->toggleToolbar();
        QPointer<PinWidget> guard(pin);
        QPointer<PinToolbar> toolbar = pin->toolbar;
        if (marked) {
            pin->toolClicked(Tool::Rect);
            drag(pin, QPoint(20, 20), QPoint(60, 60));
        }
        pin->toolClicked(Tool(tool));
        // Taken after the optional rectangle, so the comparison at the end counts just the steps
        // made by the double click.
        const int undoBefore = pin->history.undoStack.size();
        bool asked = false;
        const ModalAnswer watch([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            asked = true;
            QVERIFY(box->text().contains("标注"));
            QAbstractButton *chosen = box->buttons().value(0);
            // With answer 1 this picks the button that closes the pin; with answer 0 it picks one
            // with a different text.
            for (QAbstractButton *b : box->buttons())
                if ((answer == 1) == (b->text() == "关闭贴图")) chosen = b;
            chosen->click();
        });
        // what a quick double click delivers: press, release, double click, release
        const QPoint at(100, 50);
        mouse(pin, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(pin, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        mouse(pin, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        // The double click may already have deleted the pin, and the release must not be sent to a
        // dead object.
        if (guard) mouse(pin, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(asked, answer >= 0);
        if (closes) {
            // Deletion can happen after the close returns, so both pointers are polled. The
            // toolbar must go together with its pin.
            QTRY_VERIFY(guard.isNull());
            QTRY_VERIFY(toolbar.isNull());
            return;
        }
        // Everything queued by now has run, a deferred close included.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(guard);
        QVERIFY(pin->isVisible());
        QCOMPARE(pin->items.size(), items);
        if (Tool(tool) != Tool::Select) QCOMPARE(pin->history.undoStack.size(), undoBefore + 2);
    }

    // What a quit would lose: every pin on the desktop, and those with marks never saved or copied.
    void quitLossesCountThePins()
    {
        // Needs the pins of earlier tests to be gone, which the cleanup after each test has to
        // ensure.
        QCOMPARE(PinWidget::quitLosses().pins, 0);
        PinWidget *plain = makePin(patternPicture(QSize(100, 80)), QPoint(10, 10));
        PinWidget *marked = makePin(patternPicture(QSize(100, 80)), QPoint(150, 10));
        PinWidget *copied = makePin(patternPicture(QSize(100, 80)), QPoint(300, 10));
        makePin(patternPicture(QSize(100, 80)), QPoint(450, 10), false); // never shown
        for (PinWidget *pin : {marked, copied}) {
            pin->toolClicked(Tool::Rect);
            drag(pin, QPoint(10, 10), QPoint(50, 50));
        }
        copied->copyPin();
        // Four pins exist, but the one never shown isn't counted. Of the two with marks, one has
        // been copied, so a single unsaved pin remains.
        QCOMPARE(PinWidget::quitLosses().pins, 3);
        QCOMPARE(PinWidget::quitLosses().unsavedPins, 1);
        // a mark after the copy is unsaved again; undoing every mark leaves nothing to lose
        drag(copied, QPoint(60, 10), QPoint(90, 50));
        QCOMPARE(PinWidget::quitLosses().unsavedPins, 2);
        marked->undo();
        QCOMPARE(PinWidget::quitLosses().unsavedPins, 1);
        plain->closePin();
        // The closed pin may leave the count a little later, so the value is polled.
        QTRY_COMPARE(PinWidget::quitLosses().pins, 2);
    }

    // A right double click in the moving state still closes a pin without marks.
    void rightDoubleClickCloses()
    {
        PinWidget *pin = makePin(patternPicture(QSize(200, 100)));
        pin->toggleToolbar();
        QPointer<PinWidget> guard(pin);
        QPointer<PinToolbar> toolbar = pin->toolbar;
        // The double click is sent without a press before it, so closing must not depend on state
        // left by an earlier press. No tool was chosen, so the pin is still in its moving state.
        mouse(pin, QEvent::MouseButtonDblClick, QPoint(30, 30), Qt::RightButton, Qt::RightButton);
        QTRY_VERIFY(guard.isNull());
        QTRY_VERIFY(toolbar.isNull());
    }
};

QTEST_MAIN(TstPinWindow)
#include "tst_pinwindow.moc"
