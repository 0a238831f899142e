#pragma once

// Reaches the overlay's private state for the capture widget tests.
#include "capture/capturewidget.h"
#include "tests/support/dimmingreference.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>
#include <QTextEdit>

class CaptureTestAccess
{
public:
    explicit CaptureTestAccess(CaptureWidget *widget) : w(widget) {}

    // A finished rectangle selection.
    void select(const QRect &r)
    {
        w->phase = CaptureWidget::Selected;
        w->freeForm = false;
        w->selection = r;
    }
    // A finished rectangle selection over a known canvas.
    void select(const QRect &rect, const QPixmap &canvas)
    {
        w->canvasPixmap = canvas;
        select(rect);
        w->freePath = QPainterPath();
    }
    void selectFreeForm(const QPolygon &outline, const QPixmap &canvas)
    {
        select(outline.boundingRect(), canvas);
        w->freeForm = true;
        w->freePoints = QVector<QPoint>(outline.begin(), outline.end());
        w->freePath = QPainterPath();
        w->freePath.addPolygon(QPolygonF(outline));
        w->freePath.closeSubpath();
    }
    // The frozen desktop, its working canvas and the picture the loupe reads, all one picture.
    void setPictures(const QPixmap &p)
    {
        w->screenPixmap = p;
        w->screenImage = p.toImage();
        w->canvasPixmap = p;
    }
    // The frozen desktop's screens (their places and scales).
    void setScreens(const QVector<ScreenArea> &screens) { w->frozenScreens = screens; }
    void setSnapTargets(const QVector<SnapTarget> &targets)
    {
        w->windowSnap = WindowSnap(targets);
        w->hoverTarget = -1;
    }

    QRect &selection() { return w->selection; }
    QPainterPath &freePath() { return w->freePath; }
    bool &freeFormRequested() { return w->freeFormRequested; }
    QPoint &currentPos() { return w->currentPos; }
    bool rgbFormat() const { return w->rgbFormat; }
    QPixmap &canvas() { return w->canvasPixmap; }
    QPixmap &screen() { return w->screenPixmap; }
    ItemList &items() { return w->items; }
    QList<int> &selectedItems() { return w->itemEditor.selectedItems; }
    QRect &selectionBounds() { return w->itemEditor.selectionBounds; }
    History &history() { return w->history; }
    Zone &dragZone() { return w->itemEditor.dragZone; }
    Board &board() { return w->board; }
    Tool &tool() { return w->currentTool; }
    bool &highlighter() { return w->highlighter; }
    bool &drawing() { return w->drawing; }
    QColor &currentColor() { return w->currentColor; }
    int &penWidth() { return w->penWidth; }
    int nextStepNumber() const { return w->nextStepNumber(); }
    QVector<QPoint> &polygonPoints() { return w->polygonPoints; }
    int polygonVertices() const { return w->polygonPoints.size(); }
    QTextEdit *editor() { return w->textEditor; }
    QPushButton *colorButton() { return w->toolbar->colorButton; }
    QComboBox *widthBox() { return w->toolbar->widthBox; }

    // The size readout shown over the selection, empty when none is.
    QString sizeLabel() const { return w->sizeLabelShown() ? w->selectionSizeText() : QString(); }
    QRect sizeLabelRect() const { return w->sizeLabelRect(); }

    void clearItemsAndHistory() { w->clearItemsAndHistory(); }
    void clearCanvas() { w->clearCanvas(); }
    void detachTextServices() { w->textServices = nullptr; }
    void showContextMenu(QPoint globalPos) { w->showContextMenu(globalPos); }
    static void resetClickTimes() { CaptureToolbar::lastPenClick = CaptureToolbar::lastEraserClick = 0; }

    // The plain composition: canvas, an overlay-sized dimming layer with the selection
    // cleared out of it, then the marks, the clipped content and the loupe.
    QImage literalFrame()
    {
        QImage out(w->size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.drawPixmap(0, 0, w->canvasPixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const bool cleared = w->phase == CaptureWidget::Selected || !w->selection.isNull();
        drawReferenceDimming(p, w->size(), cleared && !w->freeForm ? w->selection.normalized() : QRect(),
                             cleared && w->freeForm ? w->freePath : QPainterPath());
        w->paintOverlayMarks(p);
        return out;
    }

private:
    CaptureWidget *w;
};
