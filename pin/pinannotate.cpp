// Annotation on a pinned window: the tools, text, paste, history and their painting.
#include "annotate/imageload.h"
#include "annotate/items.h"
#include "annotate/pixelscale.h"
#include "annotate/toolgeometry.h"
#include "annotate/toolpreview.h"
#include "pin/pinpaste.h"
#include "pin/pinstrokes.h"
#include "pin/pintoolbar.h"
#include "pin/pinwidget.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDateTime>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QTextEdit>
#include <QtMath>

// Milliseconds since the epoch of the last eraser click, one value for all pins. Zero means no
// click is waiting for its second half.
qint64 PinWidget::lastPinEraserClick = 0;

// Colour and width are read first because the toolbar is built from them. The toolbar gets no
// parent, so it is a window of its own and not a child inside the pin.
void PinWidget::setupAnnotation()
{
    currentColor = SettingsStore::parseColor(SettingsStore::read(SettingKey::DefaultColor).toString());
    penWidth = SettingsStore::usableWidth(SettingsStore::read(SettingKey::DefaultWidth).toString());

    textEditor = new QTextEdit(this);
    setUpTextEditor(textEditor);
    textEditor->installEventFilter(this);

    toolbar = new PinToolbar(penWidth, currentColor);
    connect(toolbar, &PinToolbar::toolClicked, this, &PinWidget::toolClicked);
    connect(toolbar, &PinToolbar::widthChosen, this, [this](int width) { penWidth = width; });
    connect(toolbar, &PinToolbar::colorClicked, this, &PinWidget::chooseColor);
    connect(toolbar, &PinToolbar::undoClicked, this, &PinWidget::undo);
    connect(toolbar, &PinToolbar::redoClicked, this, &PinWidget::redo);
    connect(toolbar, &PinToolbar::saveClicked, this, &PinWidget::saveImage);
    connect(toolbar, &PinToolbar::copyClicked, this, &PinWidget::copyPin);
    // Hidden, not closed: PinToolbar sets WA_DeleteOnClose, so close() would destroy it.
    connect(toolbar, &PinToolbar::closeClicked, this, [this] {
        toolbar->hide();
        currentTool = Tool::Select;
        toolbar->setCurrentTool(currentTool);
        emit activeFloatWin();
    });
    // Move events are needed with no button held too, so that the polygon preview can follow the
    // mouse between two clicks.
    setMouseTracking(true);
}

// Commits the text when the editor loses focus. The call is queued, so the editor is hidden and
// cleared only after its focus event has been handled. If something else has committed the text by
// then, commitText finds a hidden, empty editor and returns.
bool PinWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == textEditor && event->type() == QEvent::FocusOut)
        QMetaObject::invokeMethod(
            this, [this] { commitText(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// Has to run before canvas or items change; recordHistory follows once the change is in place.
void PinWidget::takeSnapshot()
{
    history.takeSnapshot(canvas, items);
}

// Ends the step begun by takeSnapshot. undo and redo raise revision as well, so it never returns
// to an earlier value when an earlier picture comes back.
void PinWidget::recordHistory()
{
    history.recordHistory(canvas);
    ++revision;
}

void PinWidget::toolClicked(Tool tool)
{
    commitText();
    if (tool == Tool::Eraser) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A second click within the system's double-click time clears the items: with an interval
        // of 400 ms, clicks at 1000 and 1300 do. The reset to zero makes a third quick click start
        // a new pair.
        if (now - lastPinEraserClick < QApplication::doubleClickInterval()) {
            clearAnnotations();
            lastPinEraserClick = 0;
        } else {
            lastPinEraserClick = now;
        }
    }
    if (drawing && currentTool == Tool::Polygon && tool != Tool::Polygon) {
        // An unfinished polygon would otherwise record another tool's snapshot when it ends.
        drawing = false;
        polygonPoints.clear();
    }
    currentTool = tool;
    // Numbering restarts on each click on this tool, even when it is already the current one.
    if (tool == Tool::Step) nextStepNumber = 1;
    if (toolbar) toolbar->setCurrentTool(tool);
    update();
}

// Open text is committed first, so it becomes an item and goes with the rest. Only items are
// removed; strokes already merged into canvas stay. An empty list leaves the history alone.
void PinWidget::clearAnnotations()
{
    commitText();
    if (items.isEmpty()) return;
    takeSnapshot();
    items.clear();
    recordHistory();
    update();
}

void PinWidget::undo()
{
    if (!history.undo(canvas, items)) return;
    ++revision;
    // A raster stroke is shown and committed from workingCanvas, which must not keep the undone
    // pixels.
    workingCanvas = canvas;
    update();
}

void PinWidget::redo()
{
    if (!history.redo(canvas, items)) return;
    ++revision;
    workingCanvas = canvas;
    update();
}

void PinWidget::chooseColor()
{
    const QColor color = QColorDialog::getColor(currentColor, this, QString());
    // The dialog returns an invalid colour when it is cancelled.
    if (!color.isValid()) return;
    currentColor = color;
    if (toolbar) toolbar->setSwatchColor(color);
    QPalette palette = textEditor->palette();
    palette.setColor(QPalette::All, QPalette::Text, color);
    textEditor->setPalette(palette);
}

// Starts an action at a position in image coordinates. Open text is committed first because it
// takes a snapshot of its own, which must not fall between this action's snapshot and its record.
void PinWidget::toolPress(const QPoint &pos, Qt::KeyboardModifiers)
{
    commitText();
    pressPos = currentPos = pos;
    if (currentTool == Tool::Polygon) {
        drawing = true;
        // finishPolygon records the whole polygon as one step, so only the first vertex takes a
        // snapshot.
        if (polygonPoints.isEmpty()) takeSnapshot();
        polygonPoints.append(pos);
        update();
        return;
    }
    takeSnapshot();
    if (currentTool == Tool::Text) {
        showTextEditor(pos);
        return;
    }
    drawing = true;
    // Raster tools paint into this copy. canvas stays as it was until toolRelease, which also
    // gives the mosaic an unchanged source to sample.
    workingCanvas = canvas;
    switch (currentTool) {
    case Tool::Pen:
        lastStrokePoint = pos;
        // The first segment is smoothed from the full pen width.
        lastPointWidth = penWidth;
        straightStroke = false;
        break;
    case Tool::Step: {
        auto step = std::make_shared<StepItem>();
        step->position = pos;
        step->number = nextStepNumber++;
        step->color = currentColor;
        step->width = penWidth;
        step->scaleFactor = 1.0;
        items.append(step);
        recordHistory();
        // A step is complete on the press and already recorded, so there is nothing left to
        // preview or release.
        drawing = false;
        break;
    }
    case Tool::Mosaic:
        applyPinMosaic(workingCanvas, canvas, pos, penWidth);
        break;
    case Tool::Eraser:
        applyEraser(workingCanvas, originalPixmap, pos, penWidth, logicalRect(canvas));
        // Items are removed from the live list during the stroke, not on release, so the snapshot
        // above has to come first.
        removeItemsAt(items, pos);
        break;
    default:
        break;
    }
    update();
}

void PinWidget::toolMove(const QPoint &pos, Qt::KeyboardModifiers modifiers)
{
    currentPos = pos;
    if ((currentTool == Tool::Pen || currentTool == Tool::Arrow) && (modifiers & Qt::ShiftModifier))
        currentPos = constrainAxis(pressPos, pos);
    switch (currentTool) {
    case Tool::Pen:
        // Any of these keys turns the stroke into a straight line and stops adding dabs. Those
        // already painted stay in workingCanvas but are not shown; when the keys are let go,
        // freehand drawing resumes from lastStrokePoint.
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
            straightStroke = true;
        } else {
            straightStroke = false;
            addPenPoint(currentPos);
        }
        break;
    case Tool::Mosaic:
        applyPinMosaic(workingCanvas, canvas, currentPos, penWidth);
        break;
    case Tool::Eraser:
        applyEraser(workingCanvas, originalPixmap, currentPos, penWidth, logicalRect(canvas));
        removeItemsAt(items, currentPos);
        break;
    default:
        break;
    }
    update();
}

void PinWidget::addPenPoint(const QPointF &p)
{
    const double d = QLineF(lastStrokePoint, p).length();
    // lastStrokePoint stays put on a short move, so slow movement adds up: two 1-pixel moves in
    // one direction reach 2 and are painted as one segment.
    if (d < 2) return;
    const double w = pinPointWidth(penWidth, lastPointWidth, d);
    lastPointWidth = w;
    paintPenDabs(workingCanvas, lastStrokePoint, p, w, currentColor);
    lastStrokePoint = p;
}

// Turns the finished drag into a new item or a new canvas. Whether a pen stroke is straight was
// settled by the last move; the modifiers at release decide only the dashes.
void PinWidget::toolRelease(Qt::KeyboardModifiers modifiers)
{
    drawing = false;
    ItemPtr item;
    switch (currentTool) {
    case Tool::Pen:
        if (straightStroke) {
            auto line = std::make_shared<LineItem>();
            line->start = pressPos;
            line->end = currentPos;
            line->color = currentColor;
            line->width = penWidth;
            line->dashed = modifiers & Qt::AltModifier;
            item = line;
            break;
        }
        // A freehand stroke is kept like mosaic and eraser strokes, by taking over workingCanvas.
        // The straight line above skips this, which drops any dabs painted before the key was
        // pressed.
        Q_FALLTHROUGH();
    case Tool::Mosaic:
    case Tool::Eraser:
        canvas = workingCanvas;
        recordHistory();
        break;
    case Tool::Rect:
    case Tool::Ellipse:
    case Tool::Arrow:
        item = makeShapeItem(currentTool, pressPos, currentPos, currentColor, penWidth,
                             currentTool != Tool::Arrow && (modifiers & Qt::ControlModifier), false);
        break;
    default:
        break;
    }
    if (item) {
        items.append(item);
        recordHistory();
    }
    update();
}

// With fewer than two points nothing is added or recorded. The list must end up empty in either
// case, since that is how toolPress recognises a new polygon.
void PinWidget::finishPolygon(Qt::KeyboardModifiers modifiers)
{
    if (polygonPoints.size() >= 2) {
        auto polygon = std::make_shared<PolygonItem>();
        polygon->points = polygonPoints;
        polygon->color = currentColor;
        polygon->width = penWidth;
        polygon->dashed = modifiers & Qt::AltModifier;
        polygon->filled = modifiers & Qt::ControlModifier;
        items.append(polygon);
        recordHistory();
    }
    drawing = false;
    polygonPoints.clear();
    update();
}

void PinWidget::showTextEditor(const QPoint &imagePos)
{
    // The editor shows the text at the size it will have on the zoomed picture.
    const double scale = double(height()) / pictureSize().height();
    QFont font(QStringLiteral("Arial"));
    // A 600-pixel-high picture shown 900 high gives a scale of 1.5, so pen width 4 is edited at 27
    // points. commitText stores the unscaled 18, because paintPicture scales the painter.
    font.setPointSizeF((penWidth + 14) * scale);
    font.setWeight(QFont::Bold);
    textEditor->setFont(font);
    QPalette palette = textEditor->palette();
    palette.setColor(QPalette::All, QPalette::Text, currentColor);
    textEditor->setPalette(palette);
    const QPoint at(qRound(imagePos.x() * double(width()) / pictureSize().width()),
                    qRound(imagePos.y() * scale));
    textEditor->setGeometry(at.x(), at.y(), 100, 40);
    textEditor->show();
    // Keyboard input reaches only the active window, so focus alone would not be enough.
    activateWindow();
    textEditor->setFocus();
}

// Turns the editor's content into a text item. Safe to call at any time: a hidden, empty editor
// means there is nothing to commit. Text of blanks alone makes no item, but other text keeps its
// outer blanks.
void PinWidget::commitText()
{
    if (textEditor->isHidden() && textEditor->document()->isEmpty()) return;
    textEditor->hide();
    const QString text = textEditor->toPlainText();
    if (!text.trimmed().isEmpty()) {
        takeSnapshot();
        const QFont shown = textEditor->font();
        // The baseline is worked out in window coordinates, then mapped to the image. An editor at
        // (40, 60) with an ascent of 20 gives (45, 85).
        const QPoint baseline(textEditor->x() + 5, textEditor->y() + QFontMetrics(shown).ascent() + 5);
        auto item = std::make_shared<TextItem>();
        item->text = text;
        item->color = currentColor;
        item->width = penWidth;
        item->font = shown;
        item->font.setPointSizeF(penWidth + 14);
        item->position = imagePointAt(baseline);
        items.append(item);
        recordHistory();
    }
    textEditor->clear();
    update();
}

void PinWidget::pasteImage()
{
    const QString path = pinPastePath(QApplication::clipboard()->text());
    if (path.isEmpty()) return;
    QPixmap image = QPixmap::fromImage(readImageFile(path, SettingsStore::imageLimits()));
    // Done before the snapshot below, so open text and the pasted picture become two history
    // steps.
    commitText();
    if (image.isNull()) {
        QMessageBox::warning(this, tr("错误"), tr("无法读取图片！"), QMessageBox::Ok);
        return;
    }
    takeSnapshot();
    const QRect rect = pinPasteRect(image.size(), pictureSize());
    if (rect.size() != image.size())
        image = image.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    auto item = std::make_shared<ImageItem>();
    item->pixmap = image;
    // Uses the size the pixmap really has, since scaling with a kept aspect ratio may round a side
    // differently from the requested size.
    item->rect = QRect(rect.topLeft(), image.size());
    item->color = currentColor;
    item->width = penWidth;
    items.append(item);
    recordHistory();
    currentTool = Tool::Select;
    if (toolbar) toolbar->setCurrentTool(currentTool);
    update();
}

// True while the visible result lives in workingCanvas. A straight pen line is excluded, since it
// is previewed over the unchanged canvas.
bool PinWidget::rasterStrokeInProgress() const
{
    return drawing && (currentTool == Tool::Mosaic || currentTool == Tool::Eraser ||
                       (currentTool == Tool::Pen && !straightStroke));
}

void PinWidget::paintPicture(QPainter &painter) const
{
    const QSize image = pictureSize();
    if (image.isEmpty()) return;
    // From here on everything is drawn in image coordinates, so items need no zoom handling of
    // their own.
    if (size() != image) painter.scale(double(width()) / image.width(), double(height()) / image.height());
    // A picture of another density than the device (a 200 % capture on a 100 % screen) is resampled too.
    const qreal deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (size() != image || !qFuzzyCompare(canvas.devicePixelRatio(), deviceRatio))
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, rasterStrokeInProgress() ? workingCanvas : canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ItemPtr &item : qAsConst(items))
        item->paint(painter);
    if (!drawing) return;

    // Read from the system at paint time, as a paint carries no key state.
    const Qt::KeyboardModifiers live = QGuiApplication::queryKeyboardModifiers();
    const Qt::PenStyle liveStyle = (live & Qt::AltModifier) ? Qt::DashLine : Qt::SolidLine;
    switch (currentTool) {
    case Tool::Polygon:
        paintPolygonPreview(painter, polygonPoints, currentPos, currentColor, penWidth,
                            live & Qt::AltModifier, live & Qt::ControlModifier);
        break;
    case Tool::Pen:
        if (!straightStroke) break;
        painter.setPen(QPen(currentColor, penWidth, liveStyle, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(pressPos, currentPos);
        break;
    case Tool::Rect:
    case Tool::Ellipse:
    case Tool::Arrow: {
        // normalized() keeps the rectangle valid when dragging up or left; the two raw points keep
        // the arrow's direction.
        paintShapePreview(painter, currentTool, QRect(pressPos, currentPos).normalized(), pressPos,
                          currentPos, currentColor, penWidth, live & Qt::ControlModifier);
        break;
    }
    default:
        break;
    }
}
