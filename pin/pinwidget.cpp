// The pinned window itself: moving, zoom, shrink, menu, copy, closing and painting.
#include "pin/pinwidget.h"
#include "imagefile/imagefile.h"

#include "annotate/pixelscale.h"
#include "pin/pintoolbar.h"
#include "pin/pinview.h"
#include "platform/session.h"
#include "shell/autoclosemessage.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWindow>

namespace
{
const char *const showToolbarText = QT_TRANSLATE_NOOP("PinWidget", "显示工具条");
const char *const hideToolbarText = QT_TRANSLATE_NOOP("PinWidget", "隐藏工具条");
const char *const shrinkText = QT_TRANSLATE_NOOP("PinWidget", "缩小图片");
const char *const restoreText = QT_TRANSLATE_NOOP("PinWidget", "放大图片");

// A tiling Wayland compositor would stretch the pin over its whole area; a window of fixed size
// floats at its own size there.
void setPinSize(QWidget *pin, const QSize &size)
{
    if (Session::isWayland())
        pin->setFixedSize(size);
    else
        pin->resize(size);
}
} // namespace

PinWidget::PinWidget(const QPixmap &image, QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    originalPixmap = image;
    canvas = image;
    workingCanvas = image;
    // A picture of a high-density screen carries its device pixel ratio: the pin shows it at its
    // logical size, on such a screen pixel for pixel.
    zoomFactor = pinOpeningZoom(pictureSize());
    setPinSize(this, zoomedSize());
    toolbarToggleText = showToolbarText;
    zoomToggleText = shrinkText;
    setupAnnotation();
}

PinWidget::~PinWidget()
{
    // A toolbar that a copy or a move only hid goes with its pin.
    delete toolbar.data();
}

QPoint PinWidget::imagePointAt(const QPoint &windowPos) const
{
    return pinImagePoint(windowPos, size(), pictureSize());
}

void PinWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    if (currentTool == Tool::Select) {
        // Without the global pointer position (Wayland) the compositor moves the window itself.
        if (!Session::has(Session::Capability::GlobalPointer) && windowHandle() &&
            windowHandle()->startSystemMove()) {
            if (toolbar) toolbar->hide();
            return;
        }
        dragOffset = event->globalPos() - frameGeometry().topLeft();
        moving = true;
        return;
    }
    toolPress(imagePointAt(event->pos()), event->modifiers());
}

void PinWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (moving && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - dragOffset);
        if (toolbar) toolbar->hide();
        return;
    }
    if (!drawing) return;
    if (event->buttons() & Qt::LeftButton) {
        toolMove(imagePointAt(event->pos()), event->modifiers());
    } else if (currentTool == Tool::Polygon) {
        // The rubber band to the next vertex follows the mouse between clicks.
        currentPos = imagePointAt(event->pos());
        update();
    }
}

void PinWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    if (moving) {
        moving = false;
        placeToolbarAfterMove();
        return;
    }
    if (drawing && currentTool != Tool::Polygon) toolRelease(event->modifiers());
}

void PinWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // With a drawing tool two quick clicks are two marks (dots of the pen, two step labels): the
    // second press is a press like any other. Only the moving state closes the pin.
    if (currentTool != Tool::Select) {
        if (event->button() == Qt::LeftButton) mousePressEvent(event);
        return;
    }
    moving = false;
    closePin();
}

void PinWidget::placeToolbarAfterMove()
{
    if (!toolbar) return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    const auto place = pinToolbarPlacement(frameGeometry(), toolbar->height(), screenHeight);
    if (!place) return;
    toolbar->move(*place);
    if (toolbarToggleText == hideToolbarText && !shrunk) toolbar->show();
}

void PinWidget::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    if (zoomStep(delta, event->position().toPoint())) event->accept();
}

bool PinWidget::zoomStep(int delta, const QPoint &anchor)
{
    const PinZoomStep step = pinZoomStep(zoomFactor, delta, pictureSize());
    zoomFactor = step.zoomFactor;
    if (!step.accepted) return false;
    // The editor sits in window coordinates; its text belongs to the old scale.
    commitText();
    const QSize before = size();
    const QPoint anchorOnScreen = mapToGlobal(anchor);
    setPinSize(this, step.size);
    if (!shrunk && !before.isEmpty()) {
        // The picture point under the anchor stays under it: the window grows around it.
        const QPoint scaled(qRound(anchor.x() * double(step.size.width()) / before.width()),
                            qRound(anchor.y() * double(step.size.height()) / before.height()));
        move(pos() + anchorOnScreen - mapToGlobal(scaled));
    }
    update();
    return true;
}

void PinWidget::resetZoom()
{
    commitText();
    zoomFactor = pinOpeningZoom(pictureSize());
    if (!shrunk) resizeKeepingTopLeft(zoomedSize());
    update();
}

QSize PinWidget::zoomedSize() const
{
    const QSize picture = pictureSize();
    return QSize(qRound(picture.width() * zoomFactor), qRound(picture.height() * zoomFactor));
}

void PinWidget::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const QPoint centre(width() / 2, height() / 2);
    if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo) ||
               (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Y)) {
        redo();
    } else if (modifiers == Qt::AltModifier && event->key() == Qt::Key_D) {
        clearAnnotations();
    } else if (modifiers.testFlag(Qt::ControlModifier) &&
               (event->key() == Qt::Key_Equal || event->key() == Qt::Key_Plus)) {
        zoomStep(120, centre);
    } else if (modifiers.testFlag(Qt::ControlModifier) && event->key() == Qt::Key_Minus) {
        zoomStep(-120, centre);
    } else if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_0) {
        resetZoom();
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PinWidget::setZoom(double zoom)
{
    commitText();
    zoomFactor = zoom;
    const QSize picture = pictureSize();
    setPinSize(this, QSize(qMax(1, int(picture.width() * zoom)), qMax(1, int(picture.height() * zoom))));
    update();
}

void PinWidget::resizeKeepingTopLeft(const QSize &size)
{
    const QPoint topLeft = pos();
    setPinSize(this, size);
    move(topLeft);
}

void PinWidget::toggleShrink()
{
    commitText();
    if (!shrunk) {
        resizeKeepingTopLeft(QSize(35, 35));
        shrunk = true;
        zoomToggleText = restoreText;
        currentTool = Tool::Select;
        if (toolbar) {
            toolbar->setCurrentTool(currentTool);
            toolbar->hide();
        }
    } else {
        // Back to the zoom it had, not to 100 %: the factor was kept for that.
        resizeKeepingTopLeft(zoomedSize());
        shrunk = false;
        zoomToggleText = shrinkText;
    }
    update();
}

void PinWidget::toggleToolbar()
{
    if (!toolbar) return;
    if (toolbar->isHidden()) {
        toolbar->adjustSize();
        // Floats at its size on a tiling Wayland compositor instead of filling the output.
        if (Session::isWayland()) toolbar->setFixedSize(toolbar->size());
        toolbar->move(frameGeometry().left(), frameGeometry().top() + frameGeometry().height());
        toolbar->show();
        toolbar->raise();
        toolbarToggleText = hideToolbarText;
    } else {
        toolbar->hide();
        toolbarToggleText = showToolbarText;
    }
}

void PinWidget::copyPin()
{
    commitText();
    // The same picture a save writes: the marked image at its own resolution, without the outline
    // or the window's zoom. The pin stays, with its marks and history.
    const QPixmap pixmap = renderPicture();
    if (pixmap.isNull()) return;
    copyImageToClipboard(pixmap.toImage());
    markKept();
    showAutoCloseMessage(tr("图片复制成功！"), 500);
    emit activeFloatWin();
}

bool PinWidget::hasUnsavedAnnotations() const
{
    return history.canUndo() && revision != keptRevision;
}

void PinWidget::markKept()
{
    keptRevision = revision;
}

QList<PinWidget *> PinWidget::openPins()
{
    QList<PinWidget *> pins;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (auto *pin = qobject_cast<PinWidget *>(w); pin && pin->isVisible()) pins.append(pin);
    return pins;
}

QPoint PinWidget::freePlace(const QPoint &wanted)
{
    QList<QPoint> taken;
    for (const PinWidget *pin : openPins())
        taken << pin->pos();
    const QScreen *screen = QGuiApplication::screenAt(wanted);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return cascadedPinPlace(wanted, taken, screen ? screen->availableGeometry() : QRect());
}

QuitLosses PinWidget::quitLosses()
{
    QuitLosses losses;
    for (const PinWidget *pin : openPins()) {
        ++losses.pins;
        if (pin->hasUnsavedAnnotations()) ++losses.unsavedPins;
    }
    return losses;
}

bool PinWidget::confirmClose()
{
    if (!hasUnsavedAnnotations()) return true;
    QMessageBox box(QMessageBox::Question, tr("操作提示"),
                    tr("这张贴图上的标注还没有保存或复制，关闭后无法找回。\n\n确定关闭吗？"),
                    QMessageBox::NoButton, this);
    QPushButton *closeButton = box.addButton(tr("关闭贴图"), QMessageBox::DestructiveRole);
    QPushButton *keepButton = box.addButton(tr("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(keepButton);
    box.setEscapeButton(keepButton);
    box.exec();
    return box.clickedButton() == closeButton;
}

bool PinWidget::closePin()
{
    commitText();
    if (!confirmClose()) return false;
    emit activeFloatWin();
    if (toolbar) toolbar->close();
    close();
    return true;
}

void PinWidget::contextMenuEvent(QContextMenuEvent *event)
{
    if (drawing && currentTool == Tool::Polygon) {
        finishPolygon(event->modifiers());
        event->accept();
        return;
    }
    // Wayland places a popup only relative to a window of ours; elsewhere the menu stands alone.
    QMenu menu(Session::isWayland() ? this : nullptr);
    menu.setStyleSheet(QStringLiteral(
        "QMenu { background-color: #ffffff; border: 1px solid #c0c0c0; border-radius: 4px; padding: 5px 0px; "
        "}"
        "QMenu::item { padding: 8px 30px 8px 30px; font-size: 10pt; color: #333; margin: 2px 5px; "
        "border-radius: 3px; }QMenu::item:selected { background-color: #0078D4; color: white; }"
        "QMenu::icon { padding-left: 10px; }"));
    QAction *toggle = menu.addAction(tr(toolbarToggleText.toUtf8().constData()));
    QAction *copy = menu.addAction(tr("复制图片"));
    QAction *paste = menu.addAction(tr("粘贴图片"));
    QAction *save = menu.addAction(tr("保存图片"));
    QAction *zoom = menu.addAction(tr(zoomToggleText.toUtf8().constData()));
    QAction *closeAction = menu.addAction(tr("关闭"));
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen == toggle) {
        toggleToolbar();
    } else if (chosen == copy) {
        copyPin();
    } else if (chosen == paste) {
        pasteImage();
    } else if (chosen == save) {
        emit saveImage();
    } else if (chosen == zoom) {
        toggleShrink();
    } else if (chosen == closeAction) {
        closePin();
    }
}

void PinWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPicture(painter);
    paintOutline(painter);
}

void PinWidget::paintOutline(QPainter &painter) const
{
    painter.resetTransform();
    // Aliased, so the dashes stay on the border pixels instead of smearing half a pixel inward.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(shrunk ? QColor(255, 0, 0, 200) : QColor(150, 150, 150, 100), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

QSize PinWidget::pictureSize() const
{
    return logicalRect(originalPixmap).size();
}

QPixmap PinWidget::renderWindow() const
{
    if (size().isEmpty()) return QPixmap();
    // At the picture's density, so copying a pin keeps its full resolution.
    const qreal ratio = qMax<qreal>(1.0, canvas.devicePixelRatio());
    QPixmap pixmap(physicalSize(size(), ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintPicture(painter);
    paintOutline(painter);
    return pixmap;
}

QPixmap PinWidget::renderPicture() const
{
    if (canvas.isNull()) return QPixmap();
    QPixmap pixmap(canvas.size());
    pixmap.setDevicePixelRatio(canvas.devicePixelRatio());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ItemPtr &item : qAsConst(items))
        item->paint(painter);
    return pixmap;
}
