// The annotation toolbar on a real overlay: controls, tool choice, width box and colour swatch.
#include "annotate/rectitem.h"
#include "imagefile/imagefile.h"
#include "settings/settingsdialog.h"
#include "settings/settingsstore.h"
#include "shell/floatwindow.h"
#include "tests/support/captureaccess.h"
#include "tests/support/modalanswer.h"
#include "tests/support/patternpicture.h"
#include "tests/support/readonlydir.h"
#include "tests/support/testmain.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QWheelEvent>
#include <memory>

// Every test gets its own overlay from init and reaches the toolbar's controls by their position
// in the layout. The table in controlsInOrder is the key to those numbers: 10 is the width box, 11
// the colour button, 12 the separator, 21 the settings button. Inserting or moving a control
// therefore shifts the indexes used in all the other tests too.
class CaptureToolbarTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controlsInOrder();
    void focusPolicies();
    void penDoubleClickTurnsOnHighlighter();
    void eraserDoubleClickClearsItems();
    void toolButtonsSelectTools();
    void choosingAnotherToolAbandonsPolygon();
    void wheelOverColourButtonCycles_data();
    void wheelOverColourButtonCycles();
    void colourDialogSetsColour();
    void widthBoxSetsPenWidth();
    void storedWidthSnapsToOffered_data();
    void storedWidthSnapsToOffered();
    void everyWidthEntryFits();
    void settingsDialogFromToolbar_data();
    void settingsDialogFromToolbar();
    void rebuildReplacesToolbar();
    void textServiceButtonsCloseResults();

private:
    // Read anew from the layout on each call, so after initToolbar it lists the controls of the
    // new bar. Pointers kept from an earlier call belong to the old one.
    QList<QWidget *> controls() const;
    // Null when the index is out of range or the control is no push button: value() gives a null
    // pointer past the end and the cast passes it on. button(10), the width box, is null.
    QPushButton *button(int index) const { return qobject_cast<QPushButton *>(controls().value(index)); }
    std::unique_ptr<CaptureWidget> widget;
    // Declared after widget, so it is destroyed first if the members go without cleanup; it was
    // built on the raw pointer to that widget.
    std::unique_ptr<CaptureTestAccess> a;
};

void CaptureToolbarTest::init()
{
    widget = std::make_unique<CaptureWidget>();
    a = std::make_unique<CaptureTestAccess>(widget.get());
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    // A 400 x 300 region is selected on the overlay's own canvas, which puts the overlay in the
    // state where a user would see the toolbar.
    a->select(QRect(100, 100, 400, 300), widget->canvas());
    // A bar fresh from initToolbar is hidden, as rebuildReplacesToolbar checks, so it has to be
    // shown before the tests can click in it.
    widget->initToolbar();
    widget->toolbarWidget()->show();
    // Pen and eraser take two quick clicks as a double click. A click left over from the preceding
    // test must not pair up with the first click of this one.
    CaptureTestAccess::resetClickTimes();
}

void CaptureToolbarTest::cleanup()
{
    // The accessor goes before the widget it points into. storedWidthSnapsToOffered also calls
    // this function by hand and then fills both members again.
    a.reset();
    widget.reset();
}

QList<QWidget *> CaptureToolbarTest::controls() const
{
    QList<QWidget *> list;
    QLayout *layout = widget->toolbarWidget()->layout();
    // A layout item without a widget would enter the list as null, so the list index stays equal
    // to the layout position.
    for (int i = 0; i < layout->count(); ++i)
        list << layout->itemAt(i)->widget();
    return list;
}

// Compares the drawn pixels at one common size, because two QIcon objects loaded separately from
// the same resource do not share a cache key.
static bool sameIcon(const QIcon &icon, const QString &resource)
{
    return icon.pixmap(23, 23).toImage() == QIcon(resource).pixmap(23, 23).toImage();
}

void CaptureToolbarTest::controlsInOrder()
{
    // Each row is icon resource and tooltip, and its place is the expected layout index. An empty
    // resource means that no icon is compared there: the width box, the colour swatch and the
    // separator.
    const QList<QPair<QString, QString>> expected = {
        {":/res/move.png", "单击选择移动 | 双击切换背景"},
        {":/res/pen.png", "单击画笔 | 双击荧光笔：<br>ctrl直线，alt虚线<br>shift水平或垂直线，可组合"},
        {":/res/rect.png", "矩形：ctrl实心，shift:正方形，alt虚线，可组合"},
        {":/res/ellipse.png", "圆形：ctrl实心，shift:正圆，alt虚线，可组合"},
        {":/res/polygon.png", "多边形：左键添加顶点，右键完成闭合。<br>ctrl实心，alt虚线"},
        {":/res/arrow.png", "箭头：shift水平或垂直箭头"},
        {":/res/label.png", "标号"},
        {":/res/mosaic.png", "马赛克"},
        {":/res/eraser.png", "单击橡皮擦 | 双击清空画布(Alt+D)"},
        {":/res/text.png", "文本"},
        {"", "选择画笔粗细"},
        {"", "选择画笔颜色 (滚动鼠标可快速切换颜色)"},
        {"", ""},
        {":/res/undo.png", "撤消(Ctrl+Z)"},
        {":/res/redo.png", "重做(Ctrl+Y)"},
        {":/res/nail.png", "桌面钉图(Ctrl+D)"},
        {":/res/ocr.png", "提取选中区域文字"},
        {":/res/translate.png", "翻译选中文本"},
        {":/res/longshot.png", "长截图(Alt+S)"},
        {":/res/save.png", "保存图片(Ctrl+S)"},
        {":/res/copy.png", "复制截图(Ctrl+C)"},
        {"://res/setting.png", ""},
        {":/res/close.png", "退出当前截图(Esc)"},
    };
    const QList<QWidget *> list = controls();
    // Checked before the loop, which uses at(i) on both lists and needs them to be equally long.
    QCOMPARE(list.size(), expected.size());
    QCOMPARE(list.at(0)->objectName(), QStringLiteral("btnSelect"));
    QVERIFY(qobject_cast<QComboBox *>(list.at(10)));
    auto *separator = qobject_cast<QFrame *>(list.at(12));
    QVERIFY(separator && separator->frameShape() == QFrame::VLine);
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(list.at(i)->toolTip(), expected.at(i).second);
        if (!expected.at(i).first.isEmpty()) {
            auto *b = qobject_cast<QPushButton *>(list.at(i));
            QVERIFY2(b && b->text().isEmpty() && sameIcon(b->icon(), expected.at(i).first),
                     qPrintable(expected.at(i).first));
        }
    }
    // A tooltip's <br> breaks the line only if Qt takes the text for rich text; otherwise the tag
    // itself would be shown to the user.
    QVERIFY(Qt::mightBeRichText(list.at(1)->toolTip()));
    // The swatch replaced the palette icon: red with a gray frame.
    const QImage swatch = button(11)->icon().pixmap(21, 21).toImage();
    // In the 21 x 21 picture, (10, 10) is the middle and shows the pen colour, while (0, 10) lies
    // on the left edge, where the frame is.
    QCOMPARE(swatch.pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(swatch.pixelColor(0, 10), QColor(Qt::gray));
    QVERIFY(!widget->toolbarWidget()->styleSheet().isEmpty());
}

void CaptureToolbarTest::focusPolicies()
{
    const QList<QWidget *> list = controls();
    for (int i = 0; i < list.size(); ++i) {
        if (i == 12) continue;
        // The settings button alone accepts keyboard focus. A click on one of the others leaves
        // the focus where it was, so shortcuts keep reaching the widget that had it.
        QCOMPARE(list.at(i)->focusPolicy(), i == 21 ? Qt::StrongFocus : Qt::NoFocus);
    }
}

void CaptureToolbarTest::penDoubleClickTurnsOnHighlighter()
{
    QTest::mouseClick(button(1), Qt::LeftButton);
    QCOMPARE(widget->tool(), Tool::Pen);
    QVERIFY(!a->highlighter());
    // Sent right after the first click, so it falls within the double click interval: the tool
    // stays the pen and the highlighter goes on.
    QTest::mouseClick(button(1), Qt::LeftButton);
    QVERIFY(a->highlighter());
    // Lets the interval run out, with 50 ms to spare, so that the next click counts as a single
    // one. At an interval of 400 ms the wait is 450 ms.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(button(1), Qt::LeftButton);
    QVERIFY(!a->highlighter());
    QCOMPARE(widget->tool(), Tool::Pen);
}

void CaptureToolbarTest::eraserDoubleClickClearsItems()
{
    auto item = std::make_shared<RectItem>();
    item->rect = QRect(150, 150, 20, 20);
    a->items().append(item);
    // Index 0 is the item just appended. The first eraser click has to drop this selection but
    // keep the item; the second, quick one removes the item itself.
    a->selectedItems() = {0};
    QTest::mouseClick(button(8), Qt::LeftButton);
    QCOMPARE(widget->tool(), Tool::Eraser);
    QCOMPARE(a->items().size(), 1);
    QVERIFY(a->selectedItems().isEmpty());
    QTest::mouseClick(button(8), Qt::LeftButton);
    QVERIFY(a->items().isEmpty());
    // A third quick click starts counting anew and clears nothing.
    a->items().append(item);
    QTest::mouseClick(button(8), Qt::LeftButton);
    QCOMPARE(a->items().size(), 1);
}

void CaptureToolbarTest::toolButtonsSelectTools()
{
    const QList<QPair<int, Tool>> table = {{2, Tool::Rect},  {3, Tool::Ellipse}, {4, Tool::Polygon},
                                           {5, Tool::Arrow}, {6, Tool::Step},    {7, Tool::Mosaic},
                                           {9, Tool::Text},  {0, Tool::Select}};
    for (const auto &row : table) {
        // The overlay holds no items here. The index only makes the list non-empty, so that its
        // clearing by a tool button can be seen, and it is set again for each row.
        a->selectedItems() = {0};
        QTest::mouseClick(button(row.first), Qt::LeftButton);
        QCOMPARE(widget->tool(), row.second);
        // The active tool's button alone shows checked.
        for (const auto &other : table)
            QCOMPARE(button(other.first)->isChecked(), other.first == row.first);
        if (row.second != Tool::Select) // the select button leaves the item selection alone
            QVERIFY(a->selectedItems().isEmpty());
    }
}

void CaptureToolbarTest::choosingAnotherToolAbandonsPolygon()
{
    QTest::mouseClick(button(4), Qt::LeftButton);
    // Puts the overlay into the state of a polygon with two vertices already placed, without going
    // through the mouse. Choosing the rectangle must clear both the points and the drawing flag,
    // or the next press would carry on an old shape.
    a->polygonPoints() = {QPoint(120, 120), QPoint(200, 130)};
    a->drawing() = true;
    QTest::mouseClick(button(2), Qt::LeftButton);
    QCOMPARE(widget->tool(), Tool::Rect);
    QVERIFY(a->polygonPoints().isEmpty());
    QVERIFY(!a->drawing());
}

void CaptureToolbarTest::wheelOverColourButtonCycles_data()
{
    QTest::addColumn<QColor>("from");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QColor>("to");
    // An angle delta of 120 is one notch of a usual wheel. Up from dark blue gives red and down
    // from red gives dark blue, so the two rows cross the same seam of the colour cycle in both
    // directions.
    QTest::newRow("dark blue, step up") << QColor(Qt::darkBlue) << 120 << QColor(Qt::red);
    QTest::newRow("red, step down") << QColor(Qt::red) << -120 << QColor(Qt::darkBlue);
}

void CaptureToolbarTest::wheelOverColourButtonCycles()
{
    QFETCH(QColor, from);
    QFETCH(int, delta);
    QFETCH(QColor, to);
    // Written directly, without updateInfo, so the single signal counted below comes from the
    // wheel alone.
    a->currentColor() = from;
    QSignalSpy spy(widget.get(), &CaptureWidget::updateInfo);
    QPushButton *colour = button(11);
    const QPoint centre = colour->rect().center();
    // The empty point is the pixel delta; the notch travels in the vertical part of the angle
    // delta. sendEvent delivers at once, so the results can be checked without waiting.
    QWheelEvent wheel(centre, colour->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(colour, &wheel);
    QCOMPARE(widget->color(), to);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(colour->icon().pixmap(21, 21).toImage().pixelColor(10, 10), to);
}

void CaptureToolbarTest::colourDialogSetsColour()
{
    // Has to be in place before the click that opens the dialog, since the lines after the click
    // already check its outcome. A failed QVERIFY in here leaves only the lambda, not the test
    // function.
    ModalAnswer answer([](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("选择颜色"));
        QCOMPARE(dialog->currentColor(), QColor(Qt::red));
        dialog->setCurrentColor(QColor(10, 200, 30));
        dialog->accept();
    });
    QTest::mouseClick(button(11), Qt::LeftButton);
    QCOMPARE(widget->color(), QColor(10, 200, 30));
    QCOMPARE(button(11)->icon().pixmap(21, 21).toImage().pixelColor(10, 10), QColor(10, 200, 30));
}

void CaptureToolbarTest::widthBoxSetsPenWidth()
{
    auto *box = qobject_cast<QComboBox *>(controls().at(10));
    QStringList texts;
    QList<int> data;
    for (int i = 0; i < box->count(); ++i) {
        texts << box->itemText(i);
        // The label is for the user, the item data is the width as a number. Both lists are
        // compared below, so an entry needs the two to agree.
        data << box->itemData(i).toInt();
    }
    QCOMPARE(texts, QStringList({"2px", "4px", "6px", "8px", "12px", "15px"}));
    QCOMPARE(data, QList<int>({2, 4, 6, 8, 12, 15}));
    QCOMPARE(box->currentText(), QStringLiteral("4px"));
    // Index 5 is the last entry, 15px; the pen must follow the box at once.
    box->setCurrentIndex(5);
    QCOMPARE(widget->penWidthValue(), 15);
    // Width changed from outside is shown after updateInfo.
    a->penWidth() = 8;
    emit widget->updateInfo();
    QCOMPARE(box->currentText(), QStringLiteral("8px"));
}

void CaptureToolbarTest::everyWidthEntryFits()
{
    auto *box = qobject_cast<QComboBox *>(controls().at(10));
    // The field widths measured below depend on the laid-out box, so the bar has to be on the
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(widget->toolbarWidget()));
    for (int i = 0; i < box->count(); ++i) {
        box->setCurrentIndex(i);
        QStyleOptionComboBox option;
        // Takes size, font and state from the box itself; the text and the editable flag are not
        // part of that and are set by hand.
        option.initFrom(box);
        option.currentText = box->currentText();
        option.editable = false;
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        // Width of the text in the box's own font, to be compared with the room the style leaves
        // beside the frame and the arrow.
        const int needed = box->fontMetrics().horizontalAdvance(box->currentText());
        QVERIFY2(needed <= field.width(), qPrintable(QStringLiteral("%1 needs %2 px, the field has %3")
                                                         .arg(box->currentText())
                                                         .arg(needed)
                                                         .arg(field.width())));
    }
}

void CaptureToolbarTest::storedWidthSnapsToOffered_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("used");
    // 5 lies equally far from 4 and 6 and goes to the lower one. Values beyond the ends of the
    // list go to the nearest end: 1000000000 to 15 and 0 to 2.
    QTest::newRow("between two offered") << "5px" << 4;
    QTest::newRow("far too wide") << "1000000000px" << 15;
    QTest::newRow("zero") << "0px" << 2;
}

void CaptureToolbarTest::storedWidthSnapsToOffered()
{
    QFETCH(QString, stored);
    QFETCH(int, used);
    // Removes the overlay made by init: the stored width has to be written before the overlay
    // under test is constructed.
    cleanup();
    {
        // The inner scope closes this store before the new overlay is built.
        auto store = SettingsStore::open();
        SettingsStore::write(*store, SettingKey::DefaultWidth, stored);
    }
    widget = std::make_unique<CaptureWidget>();
    a = std::make_unique<CaptureTestAccess>(widget.get());
    const QString shown = QStringLiteral("%1px").arg(used);
    // Checked twice: here on the bar that the constructor made, and below on one rebuilt by
    // initToolbar. Box and pen must agree both times, so the pen cannot keep a width that the box
    // does not offer.
    QCOMPARE(qobject_cast<QComboBox *>(controls().at(10))->currentText(), shown);
    QCOMPARE(widget->penWidthValue(), used);
    widget->initToolbar();
    QCOMPARE(qobject_cast<QComboBox *>(controls().at(10))->currentText(), shown);
    QCOMPARE(widget->penWidthValue(), used);
    auto store = SettingsStore::open();
    // Takes the stored width away again, because other tests expect the default of 4px.
    store->remove(SettingsStore::keyName(SettingKey::DefaultWidth));
}

void CaptureToolbarTest::settingsDialogFromToolbar_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("save");
    QTest::newRow("region, cancel") << false << false;
    QTest::newRow("region, save") << false << true;
    QTest::newRow("full screen, cancel") << true << false;
    QTest::newRow("full screen, save") << true << true;
}

void CaptureToolbarTest::settingsDialogFromToolbar()
{
    QFETCH(bool, fullScreen);
    QFETCH(bool, save);
    // The region rows keep the selection from init; the other rows start a new full screen capture
    // over it, which is why exposure is awaited and the bar shown once more.
    if (fullScreen) widget->startFullScreenCapture();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    widget->toolbarWidget()->show();
    // The user changes the pen in this capture, then opens the settings from the toolbar.
    auto *box = qobject_cast<QComboBox *>(controls().at(10));
    // Index 4 is 12px. The box pointer is used again after the dialog, so the dialog must leave
    // this bar in place and not replace it.
    box->setCurrentIndex(4);
    a->currentColor() = Qt::blue;
    emit widget->updateInfo();
    QCOMPARE(widget->penWidthValue(), 12);
    ModalAnswer answer([save](QWidget *modal) {
        auto *dialog = qobject_cast<SettingsDialog *>(modal);
        QVERIFY(dialog);
        // Chosen in both cases. On cancel the 8px must be dropped with the dialog; on save it must
        // reach the running capture.
        dialog->widthCombo()->setCurrentText(QStringLiteral("8px"));
        if (save)
            dialog->saveButton()->click();
        else
            dialog->reject();
    });
    QCOMPARE(button(21)->toolTip(), QString()); // the settings button
    QTest::mouseClick(button(21), Qt::LeftButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(widget->isVisible());
    QVERIFY2(!widget->floatWindowWidget()->isVisible(), "launcher shown during the capture");
    // A saved width replaces the one picked in this capture, 12 becoming 8; a cancelled dialog
    // leaves the 12 alone.
    const int width = save ? 8 : 12;
    QCOMPARE(widget->penWidthValue(), width);
    QCOMPARE(widget->color(), QColor(Qt::blue)); // the stored colour did not change
    // The toolbar shows what the tools use.
    QCOMPARE(box->currentText(), QStringLiteral("%1px").arg(width));
    QCOMPARE(button(11)->icon().pixmap(21, 21).toImage().pixelColor(10, 10), QColor(Qt::blue));
    auto store = SettingsStore::open();
    store->remove(SettingsStore::keyName(SettingKey::DefaultWidth));
}

void CaptureToolbarTest::rebuildReplacesToolbar()
{
    // A QPointer turns null when its object is deleted, which is how the end of the old bar is
    // noticed below.
    QPointer<QWidget> old = widget->toolbarWidget();
    const qint64 moveIcon = button(0)->icon().cacheKey();
    widget->initToolbar();
    // The old bar may still be alive here; its deletion is awaited further down while the event
    // loop runs.
    QVERIFY(widget->toolbarWidget() != old);
    // The same icons serve every bar, so Qt's pixmap cache does not fill up with copies of them.
    QCOMPARE(button(0)->icon().cacheKey(), moveIcon);
    QVERIFY(widget->toolbarWidget()->isHidden());
    QTRY_VERIFY(old.isNull());
    a->currentColor() = Qt::darkBlue;
    emit widget->updateInfo(); // only the new bar refreshes; the old one is gone
    QCOMPARE(button(11)->icon().pixmap(21, 21).toImage().pixelColor(10, 10), QColor(Qt::darkBlue));
}

void CaptureToolbarTest::textServiceButtonsCloseResults()
{
    // No server is reached from here: only the overlay's side is checked.
    a->detachTextServices();
    QSignalSpy spy(widget.get(), &CaptureWidget::closeShowRes);
    QTest::mouseClick(button(16), Qt::LeftButton);
    // One click, one closeShowRes: earlier results are told to close even with the services
    // detached, and the overlay itself stays open.
    QCOMPARE(spy.count(), 1);
    QTest::mouseClick(button(17), Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QVERIFY(widget->isVisible());
}

SNIPORA_PRIVATE_HOME_TEST_MAIN(CaptureToolbarTest)
#include "tst_capturetoolbar.moc"
