// What each key and click does on the overlay in each gesture state (idle, typing a text,
// dragging, drawing), for the tools that draw on clicks and the select tool; and the outputs that
// must show what the screen showed.
#include "annotate/itemgeometry.h"
#include "annotate/items.h"
#include "annotate/toolgeometry.h"
#include "capture/capturewidget.h"
#include "capture/loupe.h"
#include "tests/support/captureaccess.h"
#include "tests/support/modalanswer.h"
#include "tests/support/patternpicture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>
#include <QWindow>
#include <QtTest>

namespace
{

ItemPtr rectItem(const QRect &r)
{
    auto item = std::make_shared<RectItem>();
    item->rect = r;
    item->color = Qt::red;
    item->width = 4;
    return item;
}

// 18 points belongs to width 4: the editor's size is the pen width plus 14, as
// toolbarControlWhileTyping() checks.
ItemPtr textItem(const QString &text, QPoint position)
{
    auto item = std::make_shared<TextItem>();
    item->text = text;
    item->color = Qt::red;
    item->width = 4;
    item->font = QFont(QStringLiteral("Arial"), 18, QFont::Bold);
    item->position = position;
    return item;
}

// Rows of the picture (from its top) that hold at least one strongly red pixel.
QSet<int> redRows(const QImage &image)
{
    // Pure red passes the test below, while red blended half into white (255, 128, 128) does not,
    // so faint anti-aliased edges do not count as a row of glyphs. One hit settles a row, hence
    // the break.
    QSet<int> rows;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                rows.insert(y);
                break;
            }
        }
    return rows;
}

// Runs of consecutive rows.
int bands(const QSet<int> &rows)
{
    // A QSet has no order, so the rows are sorted before neighbours are compared. A new run starts
    // at the first row and after each jump: {3, 4, 5, 9, 10} gives 2, an empty set gives 0.
    QList<int> sorted = rows.values();
    std::sort(sorted.begin(), sorted.end());
    int count = 0;
    for (int i = 0; i < sorted.size(); ++i)
        if (i == 0 || sorted[i] != sorted[i - 1] + 1) ++count;
    return count;
}

// Black and white alternating at every pixel: a mosaic block is the one thing that makes two
// neighbours equal.
QPixmap checkerboard(QSize size)
{
    // Dark where x + y is even, light where it is odd, so a step of one pixel sideways or down
    // always changes the colour.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(250, 250, 250) : qRgb(20, 20, 20));
    return QPixmap::fromImage(image);
}

} // namespace

// Lets a Tool travel through QVariant, which addColumn<Tool>() and QFETCH(Tool, ...) rely on.
Q_DECLARE_METATYPE(Tool)

class TstCaptureGestures : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these four by name. The first and last run once for the whole class; init()
    // and cleanup() run around every data row, so rows share the overlay but each begins with a
    // new capture.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void inputInEachGestureState_data();
    void inputInEachGestureState();
    void toolbarControlWhileTyping_data();
    void toolbarControlWhileTyping();
    void doubleClickByToolAndPlace_data();
    void doubleClickByToolAndPlace();
    void pressAgainOnItemDrags();
    void textEditedAgain_data();
    void textEditedAgain();
    void multiLineTextInTheCopy();
    void stepNumbersFollowTheCanvas_data();
    void stepNumbersFollowTheCanvas();
    void quickMosaicStrokeLeavesNoGap();
    void everyClearTakesTheMosaic_data();
    void everyClearTakesTheMosaic();
    void unfinishedPolygonIsCopied();
    void selectionChangeIsUndoable_data();
    void selectionChangeIsUndoable();
    // A slot ending in _data supplies the rows for the slot of the same name without the ending
    // and is not run as a test itself. The pairing goes by name alone, so the two need not stand
    // together.
    void smallSelectionsAreKept_data();
    void sizeShownWhileSelecting_data();
    void previewIsTheResult_data();
    void pastedImageKeepsItsPixels();
    void cursorPerTool_data();
    void cursorPerTool();
    void turnedRectangleResizesInItsOwnFrame_data();
    void turnedRectangleResizesInItsOwnFrame();
    void widthListShowsEveryEntry();
    void loupeShowsHardPixelsAtOneMagnification_data();
    void loupeShowsHardPixelsAtOneMagnification();
    void largePastedImageScaledSmoothly();
    void previewIsTheResult();
    void sizeShownWhileSelecting();
    void smallSelectionsAreKept();

private:
    // Sends the event straight to the overlay and returns when its handler has finished, so the
    // state can be checked on the next line. The position is in the overlay's coordinates. button
    // is the one that changed, buttons those held afterwards: a release names the left button but
    // holds none.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
        QApplication::sendEvent(w, &e);
    }
    void press(QPoint p) { mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    // A move with the left button held, for use between press() and release(). Hovering is sent
    // through mouse() with no button at all.
    void moveTo(QPoint p) { mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void release(QPoint p) { mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    void click(QPoint p)
    {
        press(p);
        release(p);
    }
    // As Qt delivers one to a widget: press, release, the double click in place of the second
    // press, release.
    void doubleClick(QPoint p)
    {
        click(p);
        mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        release(p);
    }
    // Walks to the end in equal parts, rounded to whole pixels: from (300, 300) to (400, 320) in
    // six steps the first move is at (317, 303). The last move lands exactly on the end point, so
    // the release adds no movement of its own.
    void drag(QPoint from, QPoint to, int steps = 6)
    {
        press(from);
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * i / steps);
        release(to);
    }
    // Keys go where a user's keys go: to the widget with the keyboard focus.
    void type(const QString &text)
    {
        // A failed check here records the failure but leaves only this helper, not the test that
        // called it.
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClicks(target, text);
    }
    void keyToFocus(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Unlike type(), this falls back to the overlay when nothing has the focus, so a shortcut
        // still has somewhere to go after an editor has closed.
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : w, Qt::Key(key), mods);
    }
    // Matches the whole tool tip, so a change of wording or of the shortcut in it gives a null
    // pointer.
    QPushButton *toolbarButton(const QString &toolTip) const
    {
        for (QPushButton *b : w->toolbarWidget()->findChildren<QPushButton *>())
            if (b->toolTip() == toolTip) return b;
        return nullptr;
    }
    void startTyping(QPoint at, const QString &text)
    {
        // A click with the text tool opens the editor, but the focus may arrive only through the
        // event loop. Without the wait the letters could reach the overlay instead, where a C
        // copies a colour and closes the capture.
        a->tool() = Tool::Text;
        click(at);
        QVERIFY(a->editor()->isVisible());
        QTRY_VERIFY(a->editor()->hasFocus());
        type(text);
    }

    CaptureWidget *w = nullptr;
    CaptureTestAccess *a = nullptr;
    // A QRect's right and bottom are its last pixels, so this covers x 200 to 899 and y 150 to
    // 599, and bottomRight() is (899, 599). The expected sizes below build on that inclusive
    // counting.
    const QRect sel{200, 150, 700, 450};
};

void TstCaptureGestures::initTestCase()
{
    // One overlay serves every test. Its window is expected to appear from the construction alone,
    // as nothing here shows it before the wait.
    w = new CaptureWidget;
    a = new CaptureTestAccess(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TstCaptureGestures::cleanupTestCase()
{
    // The accessor was built on the overlay, so it goes first.
    delete a;
    delete w;
}

// Puts the overlay into the same state before each row: a running capture, a known picture, the
// selection sel, the select tool and an empty clipboard. A test that calls startCapture() again
// loses this state and has to set its pictures anew.
void TstCaptureGestures::init()
{
    w->startCapture();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Key events follow the keyboard focus, which needs an active window; activation is only a
    // request, so its effect is waited for.
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    // A known pattern of the desktop's size replaces the captured picture, so that no result
    // depends on what the screen happens to show.
    a->setPictures(patternPicture(w->desktopGeometry().size()));
    a->select(sel);
    w->initToolbar();
    w->toolbarWidget()->show();
    // Ten pixels past the selection's last row, at y = 609, where the toolbar stays clear of the
    // points pressed inside the selection.
    w->toolbarWidget()->move(sel.left(), sel.bottom() + 10);
    a->tool() = Tool::Select;
    // Otherwise a picture copied by an earlier row could satisfy a later check of the clipboard.
    QApplication::clipboard()->clear();
}

void TstCaptureGestures::cleanup()
{
    // A pin made by a row goes with it.
    QList<QPointer<QWidget>> pins;
    // The pins are recognised by class name, so their header is not needed here. They are gathered
    // first and deleted afterwards, so no widget is deleted while the list is being walked.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != w && top->inherits("PinWidget")) pins << top;
    // If deleting one pin takes another with it, the QPointer has turned null and the delete does
    // nothing.
    for (const QPointer<QWidget> &pin : pins)
        delete pin.data();
}

void TstCaptureGestures::inputInEachGestureState_data()
{
    // For a row with open set to false the test stops after seeing the overlay gone, so its last
    // three columns are not compared. In the other rows an empty text means that the last item is
    // not looked at.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("open");    // the capture is still on the screen
    QTest::addColumn<bool>("editing"); // the text editor is open
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("text"); // of the last item, when it is a text

    // idle: nothing held. typing: "ab" in an open editor. dragging: an item held by the select
    // tool. drawing: a rectangle being dragged out. A rectangle item at (300,300) is there first.
    QTest::newRow("idle, C copies a colour") << "idle" << "c" << false << false << 1 << "";
    QTest::newRow("idle, Esc closes") << "idle" << "esc" << false << false << 1 << "";
    QTest::newRow("idle, Ctrl+C copies") << "idle" << "ctrl+c" << false << false << 1 << "";
    QTest::newRow("idle, Delete with nothing selected") << "idle" << "delete" << true << false << 1 << "";
    QTest::newRow("idle, right click on the selection") << "idle" << "right" << true << false << 1 << "";
    QTest::newRow("typing, letters go to the text") << "typing" << "cat" << true << true << 1 << "";
    QTest::newRow("typing, capitals too") << "typing" << "shift+c at" << true << true << 1 << "";
    QTest::newRow("typing, Esc keeps the text") << "typing" << "esc" << true << false << 2 << "ab";
    QTest::newRow("typing, Esc twice closes") << "typing" << "esc esc" << false << false << 2 << "ab";
    QTest::newRow("typing, C after Esc copies a colour") << "typing" << "esc c" << false << false << 2 << "";
    QTest::newRow("typing, Ctrl+C copies the text") << "typing" << "ctrl+c" << false << false << 2 << "ab";
    QTest::newRow("typing, Ctrl+D pins the text") << "typing" << "ctrl+d" << false << false << 2 << "ab";
    // Three items: the rectangle, the committed "ab" and the picture pasted from the clipboard.
    QTest::newRow("typing, Ctrl+V commits the text and pastes") << "typing" << "ctrl+v" << true << false << 3 << "";
    QTest::newRow("typing, Delete edits the text") << "typing" << "delete" << true << true << 1 << "";
    // The click does two things: "ab" becomes the second item, and a new editor opens. That
    // editor's text is not an item until it is committed.
    QTest::newRow("typing, a click elsewhere commits and opens the next")
        << "typing" << "click" << true << true << 2 << "ab";
    QTest::newRow("typing, right click commits") << "typing" << "right" << true << false << 2 << "ab";
    QTest::newRow("dragging, C copies a colour") << "dragging" << "c" << false << false << 1 << "";
    // The button is still down when the key arrives. The item has to go, and the release that
    // follows must not bring it back.
    QTest::newRow("dragging, Delete removes it") << "dragging" << "delete" << true << false << 0 << "";
    QTest::newRow("dragging, Esc closes") << "dragging" << "esc" << false << false << 1 << "";
    QTest::newRow("drawing, Esc closes") << "drawing" << "esc" << false << false << 2 << "";
    // The key arrives in the middle of the drag: the unfinished rectangle goes, the first one
    // stays, and the later release adds nothing.
    QTest::newRow("drawing, Ctrl+Z takes back the one drawn") << "drawing" << "ctrl+z" << true << false << 1 << "";
}

void TstCaptureGestures::inputInEachGestureState()
{
    QFETCH(QString, state);
    QFETCH(QString, input);
    QFETCH(bool, open);
    QFETCH(bool, editing);
    QFETCH(int, items);
    QFETCH(QString, text);
    a->items() << rectItem(QRect(300, 300, 60, 40));
    // A bare spot inside the selection, so that a C reads its colour from a known place.
    a->currentPos() = QPoint(600, 400);
    const bool rgbBefore = a->rgbFormat();
    // Only the Ctrl+V row needs this picture, but having it in every row also shows that other
    // inputs do not paste it.
    QImage pasted(40, 30, QImage::Format_RGB32);
    pasted.fill(Qt::darkGreen);
    QApplication::clipboard()->setImage(pasted);
    bool held = false;
    if (state == "typing") {
        startTyping(QPoint(500, 250), "ab");
    } else if (state == "dragging") {
        a->tool() = Tool::Select;
        // The point lies on the rectangle's left outline, halfway down (x = 300, y from 300 to
        // 339). The zone must come out as Inside, meaning that the item is being moved and not
        // resized.
        press(QPoint(300, 320));
        moveTo(QPoint(320, 330));
        QCOMPARE(a->dragZone(), Zone::Inside);
        held = true;
    } else if (state == "drawing") {
        a->tool() = Tool::Rect;
        press(QPoint(500, 400));
        moveTo(QPoint(560, 450));
        held = true;
    }

    // Steps are separated by single spaces. For "ctrl+d" the letter at index 5 is 'd', three after
    // 'a', so the key is Key_A + 3, which is Key_D. A step that matches no name is typed as it
    // stands, so "cat" is three key clicks.
    for (const QString &step : input.split(' ')) {
        if (step == "esc")
            keyToFocus(Qt::Key_Escape);
        else if (step == "delete")
            keyToFocus(Qt::Key_Delete);
        else if (step.startsWith("ctrl+"))
            keyToFocus(Qt::Key_A + (step.at(5).unicode() - 'a'), Qt::ControlModifier);
        else if (step == "shift+c") {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
            // A keyboard reports Shift as a key of its own before the letter. It is sent that way
            // here because a lone Shift press is what could switch the colour code.
            QTest::keyPress(target, Qt::Key_Shift, Qt::ShiftModifier);
            QTest::keyClick(target, 'C', Qt::ShiftModifier);
            QTest::keyRelease(target, Qt::Key_Shift, Qt::ShiftModifier);
        } else if (step == "click")
            click(QPoint(700, 500));
        else if (step == "right") {
            // A right click on the bare selection opens the context menu: closed once it is up.
            ModalAnswer close([](QWidget *menu) { menu->close(); }, nullptr, ModalAnswer::Watch::PopupOrModal);
            // The answerer above has to exist before this press: a menu that runs its own event
            // loop returns only once something has closed it.
            mouse(QEvent::MouseButtonPress, QPoint(700, 500), Qt::RightButton, Qt::RightButton);
            mouse(QEvent::MouseButtonRelease, QPoint(700, 500), Qt::RightButton, Qt::NoButton);
        } else
            QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : w, step);
    }
    // A drag is finished only while the overlay is still there; a row that closed it has nothing
    // left to release.
    if (held && w->isVisible()) release(QPoint(560, 450));

    QCOMPARE(w->isVisible(), open);
    if (!open) return; // the capture's items went with it
    QCOMPARE(a->editor()->isVisible(), editing);
    if (editing && input == "cat") QCOMPARE(a->editor()->toPlainText(), QStringLiteral("abcat"));
    if (editing && input == "shift+c at") QCOMPARE(a->editor()->toPlainText(), QStringLiteral("abCat"));
    // Shift for a capital never switches the colour code.
    QCOMPARE(a->rgbFormat(), rgbBefore);
    QCOMPARE(a->items().size(), items);
    if (!text.isEmpty()) {
        // The cast gives null when the last item is of another kind, which the next check turns
        // into a failure before the text is read.
        auto *last = dynamic_cast<TextItem *>(a->items().last().get());
        QVERIFY(last);
        QCOMPARE(last->text, text);
    }
}

void TstCaptureGestures::toolbarControlWhileTyping_data()
{
    // The width box and the colour dialog borrow the focus and must give it back to the open
    // editor, so "cat" continues "abc". Undo and the select tool end the typing, so the editor has
    // to be gone.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("editorText"); // empty: the editor has closed
    QTest::newRow("width box") << "width" << "abccat";
    QTest::newRow("colour dialog cancelled") << "colour" << "abccat";
    QTest::newRow("undo") << "undo" << "";
    QTest::newRow("select tool") << "select" << "";
}

void TstCaptureGestures::toolbarControlWhileTyping()
{
    QFETCH(QString, control);
    QFETCH(QString, editorText);
    a->tool() = Tool::Text;
    startTyping(QPoint(400, 250), "abc");
    if (control == "width") {
        QComboBox *box = a->widthBox();
        const int before = a->penWidth();
        // Armed before the click, because the popup may hold control until it is answered. The
        // keys go to the list inside the popup, or to the popup itself if it has none.
        ModalAnswer pick(
            [](QWidget *popup) {
                QWidget *view = popup->findChild<QAbstractItemView *>();
                QTest::keyClick(view ? view : popup, Qt::Key_Down);
                QTest::keyClick(view ? view : popup, Qt::Key_Return);
            },
            nullptr, ModalAnswer::Watch::PopupOrModal);
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(pick.answered);
        // While a popup is open it receives the keys, so "cat" typed too early would not reach the
        // editor.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // Down has to lead to another entry for this to hold, so the current width must not be the
        // last in the list.
        QVERIFY(a->penWidth() != before);
        // The text takes the new size.
        QCOMPARE(a->editor()->font().pointSize(), a->penWidth() + 14);
    } else if (control == "colour") {
        // reject() is the same as cancelling; the cast relies on the modal widget being a QDialog.
        ModalAnswer cancel([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
        QTest::mouseClick(a->colorButton(), Qt::LeftButton);
        QTRY_VERIFY(cancel.answered);
    } else if (control == "undo") {
        QTest::mouseClick(toolbarButton(QStringLiteral("撤消(Ctrl+Z)")), Qt::LeftButton);
    } else {
        QTest::mouseClick(w->toolbarWidget()->findChild<QPushButton *>(QStringLiteral("btnSelect")),
                          Qt::LeftButton);
    }
    // The focus comes back through the event loop once the popup or dialog has gone, and type()
    // sends its letters to whichever widget holds it then.
    QTRY_VERIFY(w->isActiveWindow());
    QTRY_VERIFY(QApplication::focusWidget());
    type("cat");
    // Never a copied colour and a closed capture from the typing.
    QVERIFY(w->isVisible());
    if (editorText.isEmpty()) {
        QVERIFY(a->editor()->isHidden());
    } else {
        QVERIFY(a->editor()->isVisible());
        QCOMPARE(a->editor()->toPlainText(), editorText);
    }
}

void TstCaptureGestures::doubleClickByToolAndPlace_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("itemsAfter"); // a rectangle item is there first
    // The first point is two pixels in from the rectangle's left outline, the second lies on bare
    // picture, and the third is above and to the left of the selection, which starts at (200,
    // 150).
    const QPoint onItem(302, 320), inside(600, 450), outside(100, 100);
    QTest::newRow("select, inside") << Tool::Select << inside << true << 1;
    QTest::newRow("select, on an item") << Tool::Select << onItem << false << 1;
    QTest::newRow("select, outside") << Tool::Select << outside << false << 1;
    // A drawing tool takes a double click as two separate clicks, each leaving an item, so one
    // rectangle becomes three items. The mosaic changes the canvas and not the item list, so its
    // row stays at one.
    QTest::newRow("pen, inside") << Tool::Pen << inside << false << 3;
    QTest::newRow("rectangle, inside") << Tool::Rect << inside << false << 3;
    QTest::newRow("step, inside") << Tool::Step << inside << false << 3;
    QTest::newRow("step, on an item") << Tool::Step << onItem << false << 3;
    QTest::newRow("mosaic, inside") << Tool::Mosaic << inside << false << 1;
    QTest::newRow("arrow, inside") << Tool::Arrow << inside << false << 3;
}

void TstCaptureGestures::doubleClickByToolAndPlace()
{
    QFETCH(Tool, tool);
    QFETCH(QPoint, where);
    QFETCH(bool, closes);
    QFETCH(int, itemsAfter);
    a->items() << rectItem(QRect(300, 300, 60, 40));
    a->tool() = tool;
    doubleClick(where);
    QCOMPARE(w->isVisible(), !closes);
    if (closes) {
        // Closing alone is not enough: the whole selection, 700 by 450, must be on the clipboard.
        QCOMPARE(QApplication::clipboard()->image().size(), sel.size());
        return;
    }
    QCOMPARE(a->items().size(), itemsAfter);
    if (tool == Tool::Step) {
        // Index 0 is the rectangle placed beforehand, so the two steps are at 1 and 2. The count
        // checked above makes these accesses valid.
        QCOMPARE(static_cast<StepItem &>(*a->items()[1]).number, 1);
        QCOMPARE(static_cast<StepItem &>(*a->items()[2]).number, 2);
    }
}

void TstCaptureGestures::pressAgainOnItemDrags()
{
    auto step = std::make_shared<StepItem>();
    step->position = QPoint(330, 320);
    step->number = 1;
    step->width = 4;
    step->color = Qt::red;
    a->items() << step;
    // This first click selects the item and must leave nothing in the undo history, as the count
    // at the end shows.
    click(QPoint(330, 320));
    QCOMPARE(a->selectedItems(), QList<int>{0});
    // The second press comes quickly enough to make a double click, and drags.
    mouse(QEvent::MouseButtonDblClick, QPoint(330, 320), Qt::LeftButton, Qt::LeftButton);
    moveTo(QPoint(350, 340));
    moveTo(QPoint(378, 360));
    release(QPoint(378, 360));
    QVERIFY(w->isVisible());
    // The item was grabbed exactly at its position, so it ends exactly under the pointer: 330 + 48
    // and 320 + 40.
    QCOMPARE(static_cast<StepItem &>(*a->items()[0]).position, QPoint(378, 360));
    // Two moves and a release still make a single undo step.
    QCOMPARE(a->history().undoStack.size(), 1);
}

void TstCaptureGestures::textEditedAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<Tool>("tool");
    QTest::newRow("double click, select tool") << "double" << Tool::Select;
    QTest::newRow("double click, text tool") << "double" << Tool::Text;
    QTest::newRow("Enter with it selected") << "enter" << Tool::Select;
}

void TstCaptureGestures::textEditedAgain()
{
    QFETCH(QString, how);
    QFETCH(Tool, tool);
    // The rectangle comes first and lies apart from the text, so index 1 is the text and a double
    // click at its centre cannot hit the rectangle.
    a->items() << rectItem(QRect(600, 500, 60, 40)) << textItem(QStringLiteral("Hello"), QPoint(300, 300));
    const QRect bounds = a->items()[1]->boundingRect();
    a->tool() = tool;
    const QPoint on = bounds.center();
    if (how == "double") {
        doubleClick(on);
    } else {
        // Enter acts on the selected item, so the text is selected by a click first.
        click(on);
        QCOMPARE(a->selectedItems(), QList<int>{1});
        keyToFocus(Qt::Key_Return);
    }
    QVERIFY(w->isVisible());
    QVERIFY(a->editor()->isVisible());
    QCOMPARE(a->editor()->toPlainText(), QStringLiteral("Hello"));
    QTRY_VERIFY(a->editor()->hasFocus());
    // While it is edited the editor shows it, not the canvas.
    QCOMPARE(a->items().size(), 1);
    // The words are appended without moving the cursor, so "Hello you" also shows that the editor
    // opens with the cursor at the end.
    type(" you");
    keyToFocus(Qt::Key_Escape);
    QVERIFY(a->editor()->isHidden());
    // The edited text returns to the list as one item next to the rectangle, with its old place
    // and colour, and not as a second copy.
    QCOMPARE(a->items().size(), 2);
    auto *text = dynamic_cast<TextItem *>(a->items()[1].get());
    QVERIFY(text);
    QCOMPARE(text->text, QStringLiteral("Hello you"));
    QCOMPARE(text->position, QPoint(300, 300));
    QCOMPARE(text->color, QColor(Qt::red));
    // One step, and undo brings the old words back.
    QCOMPARE(a->history().undoStack.size(), 1);
    w->undo();
    QCOMPARE(static_cast<TextItem &>(*a->items()[1]).text, QStringLiteral("Hello"));
}

void TstCaptureGestures::multiLineTextInTheCopy()
{
    // redRows() looks for strong red, so the text has to be drawn in it.
    a->currentColor() = Qt::red;
    startTyping(QPoint(300, 200), "Hello");
    // Return starts a new line in the editor and Escape commits. None of the letters used reaches
    // below the baseline, so empty rows remain between the lines and bands() can tell them apart.
    for (const QString &line : {QStringLiteral("World 123"), QStringLiteral("third line")}) {
        keyToFocus(Qt::Key_Return);
        type(line);
    }
    keyToFocus(Qt::Key_Escape);
    QCOMPARE(a->items().size(), 1);
    const QRect bounds = a->items()[0]->boundingRect();
    const QImage copy = w->renderSelection().toImage();
    const QSet<int> rows = redRows(copy);
    // Three lines of glyphs, each under the last, all inside the item's bounds.
    QCOMPARE(bands(rows), 3);
    // The rows count from the top of the copy while the bounds are in overlay coordinates, so
    // sel.top() is added: row 60 is y = 210. The x one pixel in from the left is inside in any
    // case, which leaves only the height to be tested.
    for (int y : rows)
        QVERIFY2(bounds.contains(QPoint(bounds.left() + 1, y + sel.top())), qPrintable(QString::number(y)));
    // Eight pixels of slack: with a line height of 28 the bounds must be taller than 76.
    QVERIFY(bounds.height() > 3 * QFontMetrics(static_cast<TextItem &>(*a->items()[0]).paintFont()).height() - 8);
}

void TstCaptureGestures::stepNumbersFollowTheCanvas_data()
{
    QTest::addColumn<QString>("actions"); // p: place a step, t: pick another tool and Step again, u: undo, d: delete the last
    QTest::addColumn<QList<int>>("numbers");
    // The next number follows from the steps still on the canvas: after an undo or a delete of
    // step 3 the next one is 3 again, and with all undone it is 1.
    QTest::newRow("three") << "ppp" << QList<int>{1, 2, 3};
    QTest::newRow("another tool between") << "ppptp" << QList<int>{1, 2, 3, 4};
    QTest::newRow("after an undo") << "pppup" << QList<int>{1, 2, 3};
    QTest::newRow("after a delete") << "pppdp" << QList<int>{1, 2, 3};
    QTest::newRow("all undone") << "ppuup" << QList<int>{1};
}

void TstCaptureGestures::stepNumbersFollowTheCanvas()
{
    QFETCH(QString, actions);
    QFETCH(QList<int>, numbers);
    // The tool is picked with its button here, so whatever the button does to the numbering takes
    // part in the test.
    w->toolbarWidget()->findChildren<QPushButton *>().at(6)->click(); // the step button
    QCOMPARE(w->tool(), Tool::Step);
    int x = 250;
    for (const QChar c : actions) {
        if (c == 'p') {
            click(QPoint(x, 300));
            // Each step goes 60 pixels further right, also after an undo, so that a click does not
            // land on an earlier step.
            x += 60;
        } else if (c == 't') {
            w->toolbarWidget()->findChildren<QPushButton *>().at(2)->click();
            w->toolbarWidget()->findChildren<QPushButton *>().at(6)->click();
        } else if (c == 'u') {
            w->undo();
        } else if (c == 'd') {
            // The last item is selected directly in the editor's state; only the Delete key goes
            // the usual way.
            a->selectedItems() = {a->items().size() - 1};
            QTest::keyClick(w, Qt::Key_Delete);
        }
    }
    QList<int> shown;
    for (const ItemPtr &item : a->items())
        shown << static_cast<StepItem &>(*item).number;
    QCOMPARE(shown, numbers);
}

void TstCaptureGestures::quickMosaicStrokeLeavesNoGap()
{
    // Replaces the pattern set by init(), because the check below needs neighbours that differ
    // everywhere.
    a->setPictures(checkerboard(w->desktopGeometry().size()));
    a->tool() = Tool::Mosaic;
    // 30 px between pointer events.
    press(QPoint(300, 300));
    for (int x = 330; x <= 480; x += 30)
        moveTo(QPoint(x, 300));
    release(QPoint(480, 300));
    const QImage canvas = a->canvas().toImage();
    int alternating = 0;
    // Compares 180 pairs of neighbours along the line of the stroke. On the untouched board every
    // pair differs, so a stretch left out between two pointer events would add about one count for
    // each of its pixels.
    for (int x = 300; x < 480; ++x)
        if (canvas.pixel(x, 300) != canvas.pixel(x + 1, 300)) ++alternating;
    QCOMPARE(alternating, 0);
    // The six moves of the stroke count as one undo step.
    QCOMPARE(a->history().undoStack.size(), 1);
}

void TstCaptureGestures::everyClearTakesTheMosaic_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("eraser double click") << "eraser";
    QTest::newRow("Alt+D") << "hotkey";
    QTest::newRow("context menu") << "menu";
}

void TstCaptureGestures::everyClearTakesTheMosaic()
{
    QFETCH(QString, how);
    // The toolbar keeps the time of the last eraser click across tests; without this an earlier
    // click could pair with the first one below.
    CaptureTestAccess::resetClickTimes();
    a->tool() = Tool::Mosaic;
    drag(QPoint(300, 300), QPoint(400, 320));
    a->tool() = Tool::Rect;
    drag(QPoint(500, 300), QPoint(560, 360));
    // The mosaic is found by comparing the canvas with the untouched screen picture, since it does
    // not appear among the items.
    QVERIFY(a->canvas().toImage() != a->screen().toImage());
    QCOMPARE(a->items().size(), 1);
    if (how == "eraser") {
        QPushButton *eraser = w->toolbarWidget()->findChildren<QPushButton *>().at(8);
        // Button 8 is the eraser. One click picks the tool, and two in quick succession clear
        // everything.
        QTest::mouseClick(eraser, Qt::LeftButton);
        QTest::mouseClick(eraser, Qt::LeftButton);
    } else if (how == "hotkey") {
        // This row and the next call the clearing functions directly; no key is sent and no menu
        // is opened.
        a->clearItemsAndHistory();
    } else {
        a->clearCanvas();
    }
    QVERIFY(a->items().isEmpty());
    QCOMPARE(a->canvas().toImage(), a->screen().toImage());
    // The clear is one step back to the mosaic and the rectangle.
    w->undo();
    // One undo has to restore both kinds of state, the item list and the painted canvas.
    QCOMPARE(a->items().size(), 1);
    QVERIFY(a->canvas().toImage() != a->screen().toImage());
}

void TstCaptureGestures::unfinishedPolygonIsCopied()
{
    a->currentColor() = Qt::red;
    a->penWidth() = 4;
    a->tool() = Tool::Polygon;
    // Three corners and no closing click, so the polygon is still being drawn when the copy is
    // made.
    click(QPoint(300, 300));
    click(QPoint(500, 300));
    click(QPoint(500, 450));
    // Makes sure that the clicks were taken as corners of one open polygon before the copy depends
    // on it.
    QCOMPARE(a->polygonVertices(), 3);
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(!w->isVisible());
    const QImage copy = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(copy.size(), sel.size());
    // Its first edge, midway.
    QCOMPARE(copy.pixelColor(400 - sel.left(), 300 - sel.top()), QColor(Qt::red));
}

void TstCaptureGestures::selectionChangeIsUndoable_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("changed");
    // The move by (50, 30) shifts the whole rectangle. In the row below only the dragged corner
    // moves, and the result from (200, 150) to (500, 400) is 301 by 251, both ends included.
    QTest::newRow("moved") << QPoint(600, 450) << QPoint(650, 480) << sel.translated(50, 30);
    QTest::newRow("resized by a corner") << sel.bottomRight() << QPoint(500, 400)
                                         << QRect(sel.topLeft(), QPoint(500, 400));
}

void TstCaptureGestures::selectionChangeIsUndoable()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, changed);
    a->tool() = Tool::Rect;
    // A rectangle is drawn first, so that the history holds a step of another kind beneath the
    // change of selection.
    drag(QPoint(300, 300), QPoint(360, 340));
    const QRect drawn = static_cast<RectItem &>(*a->items()[0]).rect;
    a->tool() = Tool::Select;
    drag(from, to);
    QCOMPARE(a->selection(), changed);
    // The annotation stays where it is on the picture.
    QCOMPARE(static_cast<RectItem &>(*a->items()[0]).rect, drawn);
    // One step for the rectangle and one for the whole selection drag, however many moves it took.
    QCOMPARE(a->history().undoStack.size(), 2);
    w->undo();
    QCOMPARE(a->selection(), sel);
    QCOMPARE(a->items().size(), 1);
    w->redo();
    QCOMPARE(a->selection(), changed);
    // The first undo takes back the selection change again, the second the drawing.
    w->undo();
    w->undo();
    QCOMPARE(a->selection(), sel);
    QVERIFY(a->items().isEmpty());
}

void TstCaptureGestures::smallSelectionsAreKept_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QRect>("expected");
    // Dragging the last corner onto the first leaves the one pixel they share. The other row, from
    // (100, 100) to (140, 101), is 41 by 2.
    QTest::newRow("shrunk to one pixel") << "handle" << QRect(sel.topLeft(), QSize(1, 1));
    QTest::newRow("a thin first drag") << "first" << QRect(QPoint(100, 100), QPoint(140, 101));
}

void TstCaptureGestures::smallSelectionsAreKept()
{
    QFETCH(QString, how);
    QFETCH(QRect, expected);
    if (how == "handle") {
        a->items() << rectItem(QRect(300, 300, 60, 40));
        drag(sel.bottomRight(), sel.topLeft());
    } else {
        // A new capture has no selection yet, so the drag below makes the first one and does not
        // change an existing one.
        w->startCapture();
        QTRY_VERIFY(w->isVisible());
        a->setPictures(patternPicture(w->desktopGeometry().size()));
        // Brings the overlay's pointer position to the starting point before the press, as it
        // would be with a real mouse.
        mouse(QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::NoButton);
        drag(QPoint(100, 100), QPoint(140, 101));
    }
    QCOMPARE(w->currentPhase(), CaptureWidget::Selected);
    QCOMPARE(a->selection(), expected);
    // Even a single pixel must render to a picture of just that size.
    QCOMPARE(w->renderSelection().size(), expected.size());
    if (how == "handle") {
        // Nothing hides the annotations: they come back with the selection.
        QCOMPARE(a->items().size(), 1);
        w->undo();
        QCOMPARE(a->selection(), sel);
    }
}

void TstCaptureGestures::sizeShownWhileSelecting_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QString>("shown");
    // Both ends count: from (100, 100) to (400, 300) is 301 by 201. At 200 % the label gives
    // screen pixels, 602 by 402. The corner dragged to (800, 550) makes 601 by 401, and a move
    // leaves 700 by 450.
    QTest::newRow("first drag") << "first" << 1.0 << "301 × 201";
    QTest::newRow("first drag at 200 %") << "first" << 2.0 << "602 × 402";
    QTest::newRow("resized by a corner") << "resize" << 1.0 << "601 × 401";
    QTest::newRow("moved") << "move" << 1.0 << "700 × 450";
}

void TstCaptureGestures::sizeShownWhileSelecting()
{
    QFETCH(QString, gesture);
    QFETCH(qreal, scale);
    QFETCH(QString, shown);
    // No label before a gesture begins.
    QCOMPARE(a->sizeLabel(), QString());
    if (gesture == "first") {
        w->startCapture();
        QTRY_VERIFY(w->isVisible());
        a->setPictures(patternPicture(w->desktopGeometry().size()));
        // Describes one screen that covers the overlay at the row's scale. Only the first-drag
        // rows use the scale column.
        a->setScreens({{w->rect(), scale}});
        mouse(QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::NoButton);
        press(QPoint(100, 100));
        moveTo(QPoint(300, 200));
        moveTo(QPoint(400, 300));
    } else if (gesture == "resize") {
        press(sel.bottomRight());
        // The pointer first overshoots and then comes back, so the label has to follow the latest
        // position.
        moveTo(QPoint(850, 560));
        moveTo(QPoint(800, 550));
    } else {
        press(QPoint(600, 450));
        moveTo(QPoint(620, 460));
    }
    QCOMPARE(a->sizeLabel(), shown);
    // Painted: the dark label over the picture.
    const QRect label = a->sizeLabelRect();
    QVERIFY(!label.isEmpty());
    w->repaint();
    const QImage frame = w->grab().toImage();
    // One pixel in from the left edge, at half height, lies on the label's background and not on
    // its digits. value() is the largest of the three colour channels, so below 120 the spot is
    // dark whatever its hue.
    const QColor middle = frame.pixelColor(label.left() + 1, label.center().y());
    QVERIFY2(middle.value() < 120, qPrintable(middle.name()));
    // The end of any of the three gestures must take the label away.
    release(QPoint(800, 550));
    QCOMPARE(a->sizeLabel(), QString());
}

void TstCaptureGestures::previewIsTheResult_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<bool>("highlighter");
    QTest::newRow("pen") << Tool::Pen << false;
    QTest::newRow("highlighter") << Tool::Pen << true;
    QTest::newRow("rectangle") << Tool::Rect << false;
    QTest::newRow("ellipse") << Tool::Ellipse << false;
    QTest::newRow("arrow") << Tool::Arrow << false;
}

void TstCaptureGestures::previewIsTheResult()
{
    QFETCH(Tool, tool);
    QFETCH(bool, highlighter);
    a->tool() = tool;
    a->highlighter() = highlighter;
    a->penWidth() = 6;
    // The preview follows the keys held: none, as the application last saw them.
    QTest::mouseMove(w->windowHandle(), QPoint(250, 250));
    // A drag can depend on the modifiers held, so a key still reported as down would spoil the
    // comparison; this stops the test early instead.
    QCOMPARE(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    press(QPoint(300, 300));
    for (const QPoint p : {QPoint(340, 320), QPoint(400, 360), QPoint(460, 380)})
        moveTo(p);
    w->repaint();
    // Taken with the button still down. The release comes at the point of the last move, so the
    // shape itself does not change and a difference between the two grabs can only come from how
    // it is painted.
    const QImage during = w->grab(sel).toImage();
    release(QPoint(460, 380));
    QCOMPARE(a->items().size(), 1);
    w->repaint();
    const QImage after = w->grab(sel).toImage();
    QCOMPARE(during, after);
}

void TstCaptureGestures::pastedImageKeepsItsPixels()
{
    a->setScreens({{w->rect(), 2.0}});
    QImage picture(300, 200, QImage::Format_RGB32);
    // Neighbouring pixels differ everywhere, so scaling or an offset of half a pixel would blend
    // them and show up in the comparison.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 160));
    w->addImageItem(picture, QPointF(0, 0));
    QCOMPARE(a->items().size(), 1);
    const QRect shown = a->items()[0]->boundingRect();
    // Its 300 x 200 pixels on the screen's pixels: 150 x 100 logical at 200 %.
    QCOMPARE(shown.size(), QSize(150, 100));
    QImage copy = w->renderSelection().toImage().convertToFormat(QImage::Format_RGB32);
    // From here on positions and sizes mean the copy's own pixels, not logical ones.
    copy.setDevicePixelRatio(1.0);
    // Logical distance from the selection's corner, doubled into pixels at 200 %: an offset of 10
    // becomes 20.
    const QPoint at = (shown.topLeft() - sel.topLeft()) * 2;
    QCOMPARE(copy.copy(QRect(at, QSize(300, 200))), picture);
}

void TstCaptureGestures::largePastedImageScaledSmoothly()
{
    a->setScreens({{w->rect(), 1.0}});
    // One-pixel black and white columns, far wider than the selection.
    QImage picture(4000, 400, QImage::Format_RGB32);
    // At less than 700 pixels wide, each shown pixel has to stand for more than five of the 4000
    // columns.
    for (int x = 0; x < 4000; ++x)
        for (int y = 0; y < 400; ++y)
            picture.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    w->addImageItem(picture, QPointF(0, 0));
    const QRect shown = a->items()[0]->boundingRect();
    // The picture must have been shrunk to fit, or there would be no scaling to judge.
    QVERIFY(shown.width() < sel.width());
    const QImage copy = w->renderSelection().toImage().convertToFormat(QImage::Format_RGB32);
    // Moved into the copy's coordinates and trimmed by two pixels on each side, which leaves the
    // blended border out of the count.
    const QRect inside = shown.translated(-sel.topLeft()).adjusted(2, 2, -2, -2);
    int grey = 0, all = 0;
    // The columns run straight down, so every seventh row is enough. A pixel counts as grey from
    // 69 to 187; picking single columns would give only 0 or 255.
    for (int y = inside.top(); y <= inside.bottom(); y += 7)
        for (int x = inside.left(); x <= inside.right(); ++x, ++all)
            if (qAbs(qGray(copy.pixel(x, y)) - 128) < 60) ++grey;
    // Averaged, not every n-th column picked: the columns blend to grey.
    QVERIFY2(grey > all * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(grey).arg(all)));
}

void TstCaptureGestures::loupeShowsHardPixelsAtOneMagnification_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::newRow("middle") << QPoint(640, 400);
    // Near an edge some blocks stand for columns outside the picture: with the cursor at x = 2,
    // the block three to the left is column -1 and has to be black.
    QTest::newRow("at the left edge") << QPoint(2, 400);
    QTest::newRow("in the top-left corner") << QPoint(1, 1);
}

void TstCaptureGestures::loupeShowsHardPixelsAtOneMagnification()
{
    QFETCH(QPoint, cursor);
    // A new capture without a selection, the state in which the loupe follows the pointer.
    w->startCapture();
    QTRY_VERIFY(w->isVisible());
    const QImage picture = patternImage(w->desktopGeometry().size());
    a->setPictures(QPixmap::fromImage(picture));
    a->setScreens({{w->rect(), 1.0}});
    mouse(QEvent::MouseMove, cursor, Qt::NoButton, Qt::NoButton);
    QCOMPARE(a->currentPos(), cursor);
    w->repaint();
    const QImage frame = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Computed with the overlay's own placement function, so the box is found wherever it is put
    // near an edge.
    const QRect box = loupeBox(cursor, w->rect());
    // The row of blocks just below the cursor's: block k shows the pixel k columns from the cursor.
    const int y = box.top() + 43;
    int checked = 0;
    // Each block is three pixels wide and the cursor's own starts 69 from the left: k = -22 starts
    // at 3, k = 21 at 132. The cursor's column is left out, as are blocks that would come too
    // close to the box's sides.
    for (int k = -22; k <= 21; ++k) {
        const int x = box.left() + 69 + 3 * k;
        if (k == 0 || x < box.left() + 3 || x + 2 > box.right() - 3) continue;
        const QPoint source(cursor.x() + k, cursor.y() + 1);
        const QRgb want = picture.rect().contains(source) ? picture.pixel(source) : qRgb(0, 0, 0);
        // All three columns of a block must have exactly the source colour; smooth scaling would
        // mix in the neighbours at its sides.
        for (int dx = 0; dx < 3; ++dx)
            QVERIFY2(frame.pixel(x + dx, y) == want,
                     qPrintable(QStringLiteral("block %1 column %2").arg(k).arg(dx)));
        ++checked;
    }
    // At most 43 blocks can be compared, 44 less the cursor's own. Without this lower limit a box
    // of the wrong size could pass with hardly anything checked.
    QVERIFY(checked > 35);
}

void TstCaptureGestures::widthListShowsEveryEntry()
{
    QComboBox *box = a->widthBox();
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    const QImage list = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < box->count(); ++i) {
        // The row as laid out in the list, used both to measure its width and to find its pixels
        // in the grab.
        const QRect row = view->visualRect(view->model()->index(i, 0));
        const QString text = box->itemText(i);
        // Never cut to "…".
        QVERIFY2(row.width() >= view->fontMetrics().horizontalAdvance(text) + 4, qPrintable(text));
        // Dark text on the row, the current one too.
        int dark = 0;
        // More than ten pixels darker than 100 stand for legible text. The highlighted row has to
        // pass too, so light text on a highlight would fail.
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x)
                if (qGray(list.pixel(x, y)) < 100) ++dark;
        QVERIFY2(dark > 10, qPrintable(QStringLiteral("%1 (%2)").arg(text).arg(i == box->currentIndex() ? "current" : "")));
    }
    // An open popup would take the input of the next test.
    box->hidePopup();
}

void TstCaptureGestures::turnedRectangleResizesInItsOwnFrame_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<double>("angle");
    // Held as an int because Zone, unlike Tool, is not declared as a metatype here.
    QTest::addColumn<int>("zone");
    // The signs follow the item's axes before turning: (40, 20) on the top-left corner makes it
    // smaller, (-30, 0) on the left edge makes it wider.
    QTest::addColumn<QPoint>("pull"); // in the item's frame
    QTest::newRow("45°, bottom-right corner") << false << 45.0 << int(Zone::BottomRight) << QPoint(50, 30);
    QTest::newRow("45°, top-left corner inwards") << false << 45.0 << int(Zone::TopLeft) << QPoint(40, 20);
    QTest::newRow("30°, right edge") << false << 30.0 << int(Zone::Right) << QPoint(60, 0);
    QTest::newRow("120°, bottom edge") << false << 120.0 << int(Zone::Bottom) << QPoint(0, 40);
    QTest::newRow("picture, 45°, bottom-right corner") << true << 45.0 << int(Zone::BottomRight) << QPoint(50, 30);
    QTest::newRow("picture, 200°, left edge") << true << 200.0 << int(Zone::Left) << QPoint(-30, 0);
}

void TstCaptureGestures::turnedRectangleResizesInItsOwnFrame()
{
    QFETCH(bool, picture);
    QFETCH(double, angle);
    QFETCH(int, zone);
    QFETCH(QPoint, pull);
    const QRect start(400, 300, 200, 100);
    // A picture's frame is its rectangle; a rectangle's lies its pen width outside.
    const int grow = picture ? 0 : 4;
    ItemPtr item;
    if (picture) {
        auto image = std::make_shared<ImageItem>();
        QPixmap pixels(20, 10);
        pixels.fill(Qt::blue);
        image->pixmap = pixels;
        image->rect = start;
        item = image;
    } else {
        auto box = std::make_shared<RectItem>();
        box->rect = start;
        // Filled, so that the click on its centre hits the rectangle and selects it.
        box->filled = true;
        item = box;
    }
    item->width = 4;
    item->color = Qt::red;
    item->angle = angle;
    a->items() << item;
    // The item turns about this point, so all the conversions to the screen below use it too.
    const QPoint centre = integerCentre(start);
    click(centre);
    QCOMPARE(a->selectedItems(), QList<int>{0});
    // The handle on the turned frame, and the corner across from it, on the screen.
    const QRect frame = grownBy(start, grow);
    // -1 stands for the left or top edge, 1 for the right or bottom, and 0 for an axis the zone
    // does not change.
    const int xEdge = zoneXEdge(Zone(zone)), yEdge = zoneYEdge(Zone(zone));
    const QPoint handleLocal(xEdge < 0 ? frame.left() : xEdge > 0 ? frame.right() : frame.center().x(),
                             yEdge < 0 ? frame.top() : yEdge > 0 ? frame.bottom() : frame.center().y());
    // For an edge zone the axis that does not change falls back to the left or top side, so there
    // is always one corner to watch.
    const QPoint fixedLocal(xEdge < 0 ? start.right() : start.left(), yEdge < 0 ? start.bottom() : start.top());
    const QPoint fixedBefore = rotatePoint(fixedLocal, centre, angle);
    const QPoint handle = rotatePoint(handleLocal, centre, angle);
    // The pull is added before turning, so the pointer moves along the item's own axes: at 45° a
    // pull to the right runs diagonally on the screen.
    const QPoint target = rotatePoint(handleLocal + pull, centre, angle);
    mouse(QEvent::MouseMove, handle, Qt::NoButton, Qt::NoButton);
    drag(handle, target);
    const ItemPtr after = a->items()[0];
    QCOMPARE(after->angle, angle);
    struct {
        // Resizing changes the rectangle and with it its centre, so the centre is worked out anew.
        // Turning the new rectangle about the old centre would give wrong places on the screen.
        QRect rect;
        QPoint rotationCentre() const { return integerCentre(rect); }
    } now{picture ? static_cast<ImageItem &>(*after).rect : static_cast<RectItem &>(*after).rect};
    // The edge sign makes an outward pull positive: the top-left pull (40, 20) gives 200 - 40 by
    // 100 - 20, so 160 by 80, and the left pull of -30 gives a width of 230.
    const QSize grown(xEdge ? 200 + xEdge * pull.x() : 200, yEdge ? 100 + yEdge * pull.y() : 100);
    // One pixel is allowed for rounding, as the pointer and the rectangle are both in whole
    // pixels.
    QVERIFY2(qAbs(now.rect.width() - grown.width()) <= 1 && qAbs(now.rect.height() - grown.height()) <= 1,
             qPrintable(QStringLiteral("%1x%2").arg(now.rect.width()).arg(now.rect.height())));
    // The opposite corner stays put on the screen; the dragged one is under the pointer.
    const QPoint fixedNowLocal(xEdge < 0 ? now.rect.right() : now.rect.left(),
                               yEdge < 0 ? now.rect.bottom() : now.rect.top());
    const QPoint fixedAfter = rotatePoint(fixedNowLocal, now.rotationCentre(), angle);
    // The corner is compared on the screen, after turning. Since the centre moves with the size,
    // the rectangle has to shift as well for this corner to stay in place.
    QVERIFY2((fixedAfter - fixedBefore).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2 moved to %3,%4").arg(fixedBefore.x()).arg(fixedBefore.y()).arg(fixedAfter.x()).arg(fixedAfter.y())));
    const QRect nowFrame = grownBy(now.rect, grow);
    const QPoint handleNowLocal(xEdge < 0 ? nowFrame.left() : xEdge > 0 ? nowFrame.right() : nowFrame.center().x(),
                                yEdge < 0 ? nowFrame.top() : yEdge > 0 ? nowFrame.bottom() : nowFrame.center().y());
    const QPoint handleAfter = rotatePoint(handleNowLocal, now.rotationCentre(), angle);
    // Compared for corner zones only, where both axes follow the pointer.
    if (xEdge && yEdge) QVERIFY((handleAfter - target).manhattanLength() <= 3);
    QCOMPARE(a->history().undoStack.size(), 1);
}

void TstCaptureGestures::cursorPerTool_data()
{
    // The same order of buttons is used by index in the tests above: 2 is the rectangle, 6 the
    // step and 8 the eraser.
    QTest::addColumn<int>("button"); // in the toolbar, from the select button
    QTest::addColumn<int>("shape");
    QTest::newRow("pen") << 1 << int(Qt::CrossCursor);
    QTest::newRow("rectangle") << 2 << int(Qt::CrossCursor);
    QTest::newRow("step") << 6 << int(Qt::CrossCursor);
    QTest::newRow("mosaic") << 7 << int(Qt::CrossCursor);
    QTest::newRow("eraser: its square") << 8 << int(Qt::BitmapCursor);
    QTest::newRow("text") << 9 << int(Qt::IBeamCursor);
    // Over bare selection the select tool would move it, and the cursor says so.
    QTest::newRow("select, on the bare selection") << 0 << int(Qt::SizeAllCursor);
}

void TstCaptureGestures::cursorPerTool()
{
    QFETCH(int, button);
    QFETCH(int, shape);
    // Several rows click toolbar buttons, and the pen and eraser keep click times that could
    // otherwise make a single click the second of a pair.
    CaptureTestAccess::resetClickTimes();
    QPushButton *b = w->toolbarWidget()->findChildren<QPushButton *>().at(button);
    QTest::mouseClick(b, Qt::LeftButton);
    // The pointer has to be over the selection, as the shape depends on what lies under it.
    mouse(QEvent::MouseMove, QPoint(600, 450), Qt::NoButton, Qt::NoButton);
    QCOMPARE(int(w->cursor().shape()), shape);
    // Its button alone shows checked.
    for (QPushButton *other : w->toolbarWidget()->findChildren<QPushButton *>().mid(0, 10))
        QCOMPARE(other->isChecked(), other == b);
}

// Creates the QApplication and runs the slots. The class with Q_OBJECT is defined in a .cpp file,
// so its generated moc code has to be included below for the program to link.
QTEST_MAIN(TstCaptureGestures)
#include "tst_capturegestures.moc"
