// Overlay painting: the dimmed canvas, the selection, the items and their previews, the loupe.
#include "annotate/itemgeometry.h"
#include "annotate/pixelscale.h"
#include "annotate/polygonitem.h"
#include "annotate/toolpreview.h"
#include "capture/capturewidget.h"
#include "capture/loupe.h"
#include "capture/selectiongeometry.h"
#include "shell/autoclosemessage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace
{
constexpr int kDimmingDelayMs = 100;

QPen squarePen(const QColor &color, qreal width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(QBrush(color), width, style, Qt::SquareCap, Qt::BevelJoin);
}

QPen dashedPen(const QColor &color)
{
    return QPen(color, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

void CaptureWidget::paintEvent(QPaintEvent *event)
{
    if (rect().isEmpty()) return;
    if (showUpdatePending && (QRegion(rect()) - event->region()).isEmpty()) paintedWholeSinceShow = true;
    density.painted(event->region());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The canvas and its dimming, cleared inside the selection.
    const bool hover = hoverShown();
    const bool clearing = !hover && (phase == Selected || !selection.isNull());
    const QRect clearRect = hover ? hoverRect() : clearing && !freeForm ? selection.normalized() : QRect();
    const QPainterPath clearPath = clearing && freeForm ? freePath : QPainterPath();
    // In Selected the inside of a rectangle is painted over by the board or the canvas.
    const bool insideCovered = phase == Selected && !freeForm && !canvasPixmap.hasAlphaChannel();
    dimmedCanvas.paint(p, canvasPixmap, rect(), event->region(), clearRect, clearPath, insideCovered);
    prepareDimming();

    paintOverlayMarks(p);
}

void CaptureWidget::prepareDimming()
{
    if (dimmingQueued || dimmedCanvas.isCurrent(canvasPixmap)) return;
    dimmingQueued = true;
    // Not at once: on a busy machine the copy of the whole canvas would compete with the
    // server for the processor while it shows this paint. Paints until then blend in place.
    QTimer::singleShot(kDimmingDelayMs, this, [this] {
        dimmingQueued = false;
        if (isVisible()) dimmedCanvas.prepare(canvasPixmap);
    });
}

void CaptureWidget::paintOverlayMarks(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);

    if (hoverShown()) {
        // A press that has not moved yet may still be a click on the hovered window.
        paintHover(p);
        paintLoupe(p);
        return;
    }

    if (phase == Selecting && freeForm && !freePoints.isEmpty()) {
        p.setPen(squarePen(Qt::yellow, 2, Qt::DashLine));
        p.drawLine(freePoints.first(), currentPos);
    }

    if (!selection.isNull() || !freePath.isEmpty()) {
        p.setPen(squarePen(Qt::cyan, 1));
        p.setBrush(Qt::NoBrush);
        const bool marks = phase == Selected && currentTool == Tool::Select;
        if (freeForm) {
            // The outline only: a mark at every sampled point hid it under a hundred squares.
            p.drawPath(freePath);
        } else {
            p.drawRect(selection.normalized());
            if (marks) paintHandles(p, selection.normalized());
        }
        p.setBrush(Qt::NoBrush);
        paintSizeLabel(p);
    }

    if (phase == Selected) {
        if (freeForm)
            p.setClipPath(freePath, Qt::ReplaceClip);
        else
            p.setClipRect(selection, Qt::ReplaceClip);
        if (!paintBoard(p, rect(), board)) p.drawPixmap(0, 0, canvasPixmap);
        for (const ItemPtr &item : qAsConst(items))
            item->paint(p);
        if (drawing) paintAnnotationPreview(p);
        paintItemSelection(p);
        p.setClipping(false);
    } else {
        paintLoupe(p);
    }
}

void CaptureWidget::paintHandles(QPainter &p, const QRect &r)
{
    p.save();
    p.setPen(QPen(Qt::white));
    p.setBrush(Qt::cyan);
    for (const QRect &h : handleRects(r))
        p.drawRect(h);
    p.restore();
}

void CaptureWidget::paintAnnotationPreview(QPainter &p)
{
    if (!drawing) return;
    // A paint has no input event, and the preview follows a modifier key as soon as it is held.
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    p.save();
    switch (currentTool) {
    case Tool::Polygon:
        paintPolygonPreview(p, polygonPoints, currentPos, currentColor, penWidth, mods & Qt::AltModifier,
                            mods & Qt::ControlModifier);
        break;
    case Tool::Pen:
    case Tool::Rect:
    case Tool::Ellipse:
    case Tool::Arrow:
        // What the release commits, so the preview is the result (highlighter size, dashes).
        if (const ItemPtr item = gestureItem(currentPos, mods)) item->paint(p);
        break;
    default:
        break;
    }
    p.restore();
}

void CaptureWidget::paintItemSelection(QPainter &p)
{
    p.save();
    if (itemEditor.isRubberBanding()) {
        const QRect band = itemEditor.band();
        p.setPen(dashedPen(Qt::blue));
        p.setBrush(QColor(0, 0, 255, 30));
        p.drawRect(spannedRect(band.topLeft(), band.bottomRight()));
    }
    if (!itemEditor.selection().isEmpty()) {
        QRect b = itemEditor.bounds();
        // A turned rectangle or ellipse shows its handles on its own frame, turned with it.
        QRect frame;
        QPoint centre;
        double angle = 0.0;
        if (itemEditor.turnedFrame(&frame, &centre, &angle)) {
            applyRotation(p, centre, angle);
            b = frame;
        }
        p.setPen(dashedPen(Qt::blue));
        p.setBrush(Qt::NoBrush);
        p.drawRect(b);
        if (!b.isNull()) {
            const int cx = (b.left() + b.right()) / 2;
            p.setPen(dashedPen(Qt::yellow));
            p.drawRect(b);
            p.setBrush(Qt::green);
            p.drawEllipse(QRect(QPoint(cx - 5, b.top() - 30), QPoint(cx + 4, b.top() - 21)));
            p.setBrush(Qt::yellow);
            p.setPen(QPen(Qt::black, 1));
            for (const QRect &h : handleRects(b))
                p.drawRect(h);

            if (const PolygonItem *polygon = itemEditor.selectedPolygon()) {
                p.setBrush(Qt::red);
                p.setPen(Qt::white);
                const QPoint centre = polygon->rotationCentre();
                for (const QPoint &v : polygon->points) {
                    p.save();
                    if (!angleIsZero(polygon->angle)) applyRotation(p, centre, polygon->angle);
                    p.drawRect(QRect(v - QPoint(4, 4), v + QPoint(3, 3)));
                    p.restore();
                }
            }
        }
    }
    p.restore();
}

void CaptureWidget::paintLoupe(QPainter &p)
{
    const QRect source = loupeSourceRect(currentPos, logicalRect(screenPixmap).size());
    const QRect box = loupeBox(currentPos, loupeScreen());
    p.save();
    p.fillRect(box, Qt::black);
    if (!source.isEmpty()) {
        // Hard pixels at one magnification: each of the screen's pixels a block, the cursor's in
        // the middle, and near the screen's edge what lies beyond stays black.
        constexpr int Zoom = 3;
        const QPoint origin = currentPos - QPoint(23, 13);
        const QRect target(box.topLeft() + (source.topLeft() - origin) * Zoom, source.size() * Zoom);
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawPixmap(QRectF(target), screenPixmap, QRectF(physicalRect(source, screenPixmap.devicePixelRatio())));
        p.restore();
    }

    p.setPen(squarePen(QColor(0, 255, 255, 180), 1));
    p.drawLine(box.left(), box.top() + 40, box.left() + 140, box.top() + 40);
    p.drawLine(box.left() + 70, box.top(), box.left() + 70, box.top() + 80);

    p.setPen(squarePen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);

    if (logicalRect(screenImage).contains(currentPos)) {
        const QColor color = pixelColorAt(screenImage, currentPos);
        const QRect panel = loupePanel(box);
        p.fillRect(panel, QColor(0, 0, 0, 180));
        p.setFont(loupePanelFont(p.font(), panel.width()));
        p.setPen(Qt::white);
        p.drawText(panel, Qt::AlignCenter, loupeText(color, rgbFormat));
    }
    p.restore();
}

void CaptureWidget::copyColorCode(bool confirm)
{
    if (!logicalRect(screenImage).contains(currentPos)) return;
    QGuiApplication::clipboard()->setText(colorCode(pixelColorAt(screenImage, currentPos), rgbFormat));
    if (confirm) showAutoCloseMessage(tr("颜色代码复制成功！"), 1000);
}
