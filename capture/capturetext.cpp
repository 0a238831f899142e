// Text, mosaic, eraser and clearing.
#include "annotate/textitem.h"
#include "annotate/toolgeometry.h"
#include "annotate/toolpreview.h"
#include "capture/capturewidget.h"
#include "capture/selectiongeometry.h"

#include <QFontMetrics>
#include <QTextEdit>

void CaptureWidget::createTextEditor()
{
    textEditor = new QTextEdit(this);
    setUpTextEditor(textEditor);
    textEditor->installEventFilter(this);
}

void CaptureWidget::beginText()
{
    QFont font(QStringLiteral("Arial"));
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
    drawing = false;
}

void CaptureWidget::commitText()
{
    if (!textEditor || textEditor->isHidden()) return;
    const QString text = textEditor->toPlainText();
    textEditor->hide();
    if (!text.trimmed().isEmpty()) {
        auto item = std::make_shared<TextItem>();
        item->text = text;
        item->color = currentColor;
        item->width = penWidth;
        item->font = textEditor->font();
        item->position = textEditor->pos() + QPoint(5, QFontMetrics(item->font).ascent() + 5);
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
    if (removeItemsAt(items, p)) itemEditor.clearSelection();
    update();
}

void CaptureWidget::clearItems()
{
    endGesture();
    takeSnapshot();
    items.clear();
    itemEditor.clearSelection();
    recordHistory();
    update();
}

void CaptureWidget::clearItemsAndHistory()
{
    endGesture();
    takeSnapshot();
    items.clear();
    itemEditor.clearSelection();
    history.clear();
    // The history keeps exactly the state before the clear.
    recordHistory();
    update();
}

void CaptureWidget::clearCanvas()
{
    endGesture();
    takeSnapshot();
    items.clear();
    canvasPixmap = screenPixmap;
    invalidateDimmedCanvas();
    itemEditor.clearSelection();
    recordHistory();
    update();
}
