// Text, mosaic, eraser and clearing.
#include "annotate/textitem.h"
#include "annotate/toolgeometry.h"
#include "annotate/toolpreview.h"
#include "capture/capturewidget.h"
#include "capture/selectiongeometry.h"

#include <QFontMetrics>
#include <QTextEdit>

#include <utility>

void CaptureWidget::createTextEditor()
{
    textEditor = new QTextEdit(this);
    setUpTextEditor(textEditor);
    textEditor->installEventFilter(this);
}

// Opens an empty editor where the mouse went down. No item exists yet: commitText makes one from
// the editor's text, font, colour and place.
void CaptureWidget::beginText()
{
    QFont font(QStringLiteral("Arial"));
    // Width 4 gives 18 pt; the widthChosen handler uses the same sum for a text already open.
    font.setPointSize(penWidth + 14);
    font.setBold(true);
    font.setItalic(false);
    textEditor->setFont(font);

    QPalette palette = textEditor->palette();
    palette.setColor(QPalette::All, QPalette::Text, currentColor);
    textEditor->setPalette(palette);

    textEditor->move(pressPos);
    textEditor->resize(100, 40);
    textEditor->show();
    textEditor->setFocus(Qt::MouseFocusReason);
    ++textSession;
    typingText = true;
    // The text is ended by commitText, not by the mouse: with this off, the release that follows
    // leaves toolRelease at once and records no step.
    drawing = false;
}

bool CaptureWidget::editTextItemAt(QPoint pos)
{
    // New items are appended, so going backwards meets the later of two overlapping items first.
    // That first hit decides: a rectangle over a text gives false.
    for (int i = items.size() - 1; i >= 0; --i) {
        if (!items.at(i)->contains(pos)) continue;
        if (!dynamic_cast<const TextItem *>(items.at(i).get())) return false;
        editTextItem(i);
        return true;
    }
    return false;
}

void CaptureWidget::editTextItem(int index)
{
    const auto *text = dynamic_cast<const TextItem *>(items.value(index).get());
    if (!text) return;
    endGesture();
    // The item leaves the canvas while the editor shows it; the commit puts it back as one step.
    takeSnapshot();
    // Taken before removeAt: this reference keeps the item alive for the lines below and for the
    // comparison in commitText.
    editedText = items.at(index);
    editedTextIndex = index;
    items.removeAt(index);
    itemEditor.clearSelection();

    const QFont font = text->paintFont();
    textEditor->setFont(font);
    QPalette palette = textEditor->palette();
    palette.setColor(QPalette::All, QPalette::Text, text->color);
    textEditor->setPalette(palette);
    textEditor->setPlainText(text->text);
    // The reverse of the sum in commitText: with an ascent of 20, a text at (100, 80) opens the
    // editor at (95, 55) and is committed at (100, 80) again.
    textEditor->move(text->position - QPoint(5, QFontMetrics(font).ascent() + 5));
    textEditor->show();
    textEditor->moveCursor(QTextCursor::End);
    textEditor->setFocus(Qt::OtherFocusReason);
    ++textSession;
    typingText = true;
    currentTool = Tool::Text;
    if (toolbar) toolbar->showTool(currentTool);
    updateCursor(currentPos);
    update();
}

// Does nothing while the editor is hidden, so callers need not ask whether a text is open. Blank
// text creates no item, and an edited text left blank is thereby deleted as a step.
void CaptureWidget::commitText()
{
    if (!textEditor || textEditor->isHidden()) return;
    const QString text = textEditor->toPlainText();
    textEditor->hide();
    const ItemPtr edited = std::exchange(editedText, nullptr);
    // The upper bound is size(), still a valid place for insert: index 5 with 3 items left becomes
    // 3, the end.
    const int index = qBound(0, editedTextIndex, items.size());
    editedTextIndex = -1;
    std::shared_ptr<TextItem> item;
    if (!text.trimmed().isEmpty()) {
        // An edited text is changed in a clone, so the old item stays intact for the comparison
        // and can go back as it was.
        item = edited ? std::static_pointer_cast<TextItem>(edited->clone()) : std::make_shared<TextItem>();
        item->text = text;
        item->color = textEditor->palette().color(QPalette::Text);
        if (!edited) item->width = penWidth;
        item->font = textEditor->font();
        item->scaleFactor = 1.0;
        item->position = textEditor->pos() + QPoint(5, QFontMetrics(item->font).ascent() + 5);
    }
    if (edited) {
        const auto *before = static_cast<const TextItem *>(edited.get());
        // Compared with paintFont(), because that is the font editTextItem gave the editor.
        if (item && item->text == before->text && item->color == before->color &&
            item->font == before->paintFont()) {
            items.insert(index, edited); // unchanged: no step
        } else {
            if (item) items.insert(index, item);
            recordHistory();
        }
    } else if (item) {
        // A new text touches the items only here; an edited one had its snapshot in editTextItem,
        // before it was taken out.
        takeSnapshot();
        items.append(item);
        recordHistory();
    }
    textEditor->clear();
    update();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

QRect CaptureWidget::toolClipRect() const
{
    if (freeForm && !freePath.isEmpty()) return freePathBounds(freePath.boundingRect());
    return selection;
}

void CaptureWidget::mosaicAt(QPoint p)
{
    applyMosaic(canvasPixmap, p, penWidth, toolClipRect());
    invalidateDimmedCanvas();
    update();
}

void CaptureWidget::eraseAt(QPoint p)
{
    applyEraser(canvasPixmap, screenPixmap, p, penWidth, toolClipRect());
    invalidateDimmedCanvas();
    // Items go whole, while the pixels are only treated around p. The item selection could still
    // refer to a removed item, so it is dropped.
    if (removeItemsAt(items, p)) itemEditor.clearSelection();
    update();
}

// Every clear (the eraser's double click, the menu, the hotkey) takes the items and the
// mosaic and eraser marks alike.
void CaptureWidget::clearPicture()
{
    items.clear();
    canvasPixmap = screenPixmap;
    invalidateDimmedCanvas();
    itemEditor.clearSelection();
}

void CaptureWidget::clearItemsAndHistory()
{
    endGesture();
    // Must come before clearPicture, which empties what it keeps; recording must wait until
    // history.clear() is done.
    takeSnapshot();
    clearPicture();
    history.clear();
    // The history keeps exactly the state before the clear.
    recordHistory();
    update();
}

// Unlike clearItemsAndHistory, this leaves the earlier steps in place and adds the clear as one
// more.
void CaptureWidget::clearCanvas()
{
    endGesture();
    takeSnapshot();
    clearPicture();
    recordHistory();
    update();
}
