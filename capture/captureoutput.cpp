// Rendering the selection and what is done with it; paste; the context menu.
#include "annotate/imageitem.h"
#include "annotate/imageload.h"
#include "annotate/pixelscale.h"
#include "capture/capturewidget.h"
#include "imagefile/imagefile.h"
#include "capture/pasteparse.h"
#include "pin/pinwidget.h"
#include "services/textservicesflow.h"
#include "settings/settingsstore.h"
#include "shell/floatwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>

// The result serves as both the pixel factor and the device pixel ratio of the rendered picture.
// With logical-size output switched on it is 1.0, so a 300x200 selection gives 300x200 pixels
// whatever the screens' scale; otherwise it follows the screens frozen with the capture, and at
// 2.0 the same selection gives 600x400.
qreal CaptureWidget::selectionOutputScale() const
{
    if (SettingsStore::read(SettingKey::LogicalSizeOutput).toBool()) return 1.0;
    return outputScale(selection, frozenScreens);
}

QPixmap CaptureWidget::renderSelection()
{
    return renderSelectionAt(selectionOutputScale());
}

// Paints the background first, then the items in list order, so later items cover earlier ones.
// Without a selection the result is a null pixmap, which the output methods below take as "nothing
// to deliver" and leave the capture open.
QPixmap CaptureWidget::renderSelectionAt(qreal scale)
{
    if (!hasSelection()) return QPixmap();
    // Painted in logical coordinates; the ratio makes backgrounds and items land on device pixels,
    // so a 4 px line is 8 pixels wide at 200 %.
    QPixmap result(physicalSize(selection.size(), scale));
    // Must precede the painter: it takes its logical coordinate system from the pixmap's ratio
    // when it begins.
    result.setDevicePixelRatio(scale);
    // A new pixmap's content is undefined, and whatever lies outside a free-form path or off the
    // canvas is never painted over.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // The path is in overlay coordinates, the result starts at the selection's corner: with a
    // selection at (100, 50), a path point (120, 80) becomes (20, 30). Set before the translation
    // below, the clip holds for background and items alike.
    if (freeForm) painter.setClipPath(freePath.translated(-selection.left(), -selection.top()));

    if (!paintBoard(painter, result.rect(), board)) {
        // A selection moved partly off the overlay keeps the on-canvas part in place; the rest
        // stays transparent.
        drawFrozenArea(painter, QPoint(0, 0), canvasPixmap, frozenScreens, selection);
    }

    // Items keep overlay coordinates, so the origin moves only now, after the background was drawn
    // in the result's own coordinates.
    painter.translate(-selection.left(), -selection.top());
    for (const ItemPtr &item : qAsConst(items))
        item->paint(painter);
    painter.end();
    return result;
}

// Ctrl+C in the text editor comes straight here without committing, so the gesture has to end
// before rendering for the typed text to be in the picture.
void CaptureWidget::copySelection()
{
    endGestureForOutput();
    const QPixmap pixmap = renderSelection();
    if (pixmap.isNull()) return;
    copyImageToClipboard(pixmap.toImage());
    // Receivers get the area in global coordinates: on a desktop whose left edge is at -1920, a
    // selection starting at 100 is reported at -1820.
    emit pictureDelivered(pixmap, selection.translated(desktopRect.topLeft()), OutputAction::Copy);
    endCapture();
    // Only after endCapture(), which may be what shows the float window again.
    if (floatWindow) floatWindow->activateWindow();
}

void CaptureWidget::saveSelection()
{
    endGestureForOutput();
    const QPixmap pixmap = renderSelection();
    if (pixmap.isNull()) return;
    // A failed write keeps the overlay so the user can choose another place.
    if (saveImageInteractively(this, pixmap.toImage())) {
        emit pictureDelivered(pixmap, selection.translated(desktopRect.topLeft()), OutputAction::Save);
        endCapture();
    }
}

void CaptureWidget::pinSelection()
{
    endGestureForOutput();
    const QPixmap pixmap = renderSelection();
    if (pixmap.isNull()) return;
    // Global position of the selection, so the pin appears exactly over the area it was taken
    // from.
    pinPicture(pixmap, QPoint(selection.left() + desktopRect.left(), selection.top() + desktopRect.top()));
    copyImageToClipboard(pixmap.toImage());
    emit pictureDelivered(pixmap, selection.translated(desktopRect.topLeft()), OutputAction::Pin);
    endCapture();
}

PinWidget *CaptureWidget::pinPicture(const QPixmap &picture, QPoint globalTopLeft, double zoom)
{
    auto *pin = new PinWidget(picture);
    if (zoom != 1.0) pin->setZoom(zoom);
    pin->move(globalTopLeft);
    pin->show();
    // A pin saves the picture it shows, not whatever capture this controller holds by then.
    QPointer<PinWidget> guard(pin);
    connect(pin, &PinWidget::saveImage, this, [guard] {
        // The save dialog runs its own event loop, in which the pin can be destroyed; the guard is
        // therefore tested again before the pin is marked.
        if (guard && saveImageInteractively(guard, guard->renderPicture().toImage()) && guard)
            guard->markKept();
    });
    return pin;
}

void CaptureWidget::recognizeRendering(bool translateAfter, bool closeOpenWindows)
{
    endGestureForOutput();
    const QPixmap pixmap = renderSelection();
    // A request made while another is running is dropped without a message, though the gesture has
    // already been ended.
    if (pixmap.isNull() || !textServices || textServices->isBusy()) return;
    // The serial ties the request to this capture: endCapture() and freezeDesktop() cancel by the
    // same number.
    textServices->recognize(pixmap.toImage(), translateAfter, closeOpenWindows, captureSerial);
}

void CaptureWidget::showTextBusy(bool busy, const QString &activity)
{
    if (!busy) {
        if (busyLabel) busyLabel->hide();
        return;
    }
    // Made on first use, then only hidden and shown again; the overlay owns it as its parent.
    if (!busyLabel) {
        busyLabel = new QLabel(this);
        busyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        busyLabel->setStyleSheet(
            QStringLiteral("QLabel { background-color: rgba(0, 0, 0, 190); color: white; "
                           "font-size: 10pt; padding: 6px 10px; border-radius: 4px; }"));
    }
    busyLabel->setText(activity + tr("  按 Esc 放弃"));
    busyLabel->adjustSize();
    const QRect area = hasSelection() ? selection : rect();
    QRect box(area.topLeft() + QPoint(8, 8), busyLabel->size());
    // Keeps the label inside the overlay: at 1920 wide with a 200 wide label, a selection at 1800
    // asks for 1808 and gets 1720. The inner qMax keeps the upper bound from going negative when
    // the label is larger than the overlay.
    box.moveTopLeft(QPoint(qBound(0, box.left(), qMax(0, width() - box.width())),
                           qBound(0, box.top(), qMax(0, height() - box.height()))));
    busyLabel->move(box.topLeft());
    busyLabel->show();
    busyLabel->raise();
}

void CaptureWidget::recognizeSelection()
{
    recognizeRendering(false, false);
}

void CaptureWidget::addImageItem(const QImage &image, const QPointF &pos)
{
    endGesture();
    if (image.isNull()) {
        QMessageBox::warning(this, tr("错误"), tr("无法读取图片！"), QMessageBox::Ok);
        return;
    }
    // The snapshot precedes the change and recordHistory() follows it, which makes the picture one
    // undo step. An unreadable image has returned earlier and leaves the history alone.
    takeSnapshot();
    placeImageItem(image, pos);
    recordHistory();
    itemEditor.select({int(items.size()) - 1});
    currentTool = Tool::Select;
    update();
}

// Leaves history and selection to the caller, so that a paste of several pictures can wrap them
// all in one step.
void CaptureWidget::placeImageItem(const QImage &image, const QPointF &pos)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    const QRect area = pasteArea(selection, phase == Selected, size());
    // The picture's pixels land on the screen's pixels: at 200 % it takes half as many logical
    // pixels, and a copy keeps every one of them.
    const qreal scale = outputScale(area, frozenScreens);
    // A 1000x600 picture at scale 2 takes 500x300 logical pixels; the lower bound of 1 keeps a
    // tiny picture from rounding to an empty size.
    const QSize logical(qMax(1, qRound(pixmap.width() / scale)), qMax(1, qRound(pixmap.height() / scale)));
    const QSize itemSize = fittedPasteSize(logical, area.size());
    if (needsFitting(logical, area.size()))
        pixmap = pixmap.scaled(physicalSize(itemSize, scale), Qt::KeepAspectRatio, Qt::SmoothTransformation);

    auto item = std::make_shared<ImageItem>();
    item->pixmap = pixmap;
    item->rect = pastedItemRect(itemSize, area, pos);
    item->color = currentColor;
    item->width = penWidth;
    items.append(item);
}

void CaptureWidget::pasteFromClipboard()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime) return;
    endGesture();
    const ImageLimits limits = SettingsStore::imageLimits();
    QImage pasted;
    // True with a null image means the clipboard offers a picture that could not be read; that
    // case gets past the early return below and ends in a warning.
    const bool hasImage = pastedImage(mime, limits, &pasted);

    QStringList files;
    for (const QString &line : pasteLines(mime->text()))
        if (isImageFileLine(line)) files << line;
    const int skipped = qMax(0, int(files.size()) - kMaxPastedFiles);
    files = files.mid(0, kMaxPastedFiles);
    if (!hasImage && files.isEmpty()) return;

    // The whole paste is one step of the history, however many pictures it adds.
    const int firstNew = int(items.size());
    takeSnapshot();
    if (hasImage && !pasted.isNull()) placeImageItem(pasted, QPointF(0, 0));
    // Each readable file moves x by half a step: 600 wide with three files gives a step of 200 and
    // offsets of 100, 200 and 300 from the selection's left edge. Unreadable files do not move it.
    const int step = files.isEmpty() ? 0 : selection.width() / int(files.size());
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    double x = selection.left();
    QStringList unreadable;
    for (const QString &line : files) {
        const QImage image = readImageFile(imageFilePath(line), limits);
        if (image.isNull()) {
            unreadable << imageFilePath(line);
            continue;
        }
        x += step * 0.5;
        placeImageItem(image, QPointF(x, pasteLineY(selection, image.height(), screenHeight)));
    }
    // When nothing could be placed, no history step is recorded and the tool and item selection
    // stay as they were.
    if (int(items.size()) > firstNew) {
        recordHistory();
        QList<int> added;
        for (int i = firstNew; i < int(items.size()); ++i)
            added << i;
        itemEditor.select(added);
        currentTool = Tool::Select;
        update();
    }
    // One paste gives at most one warning, however many lines failed.
    QStringList problems;
    if (hasImage && pasted.isNull()) problems << tr("无法读取图片！");
    if (!unreadable.isEmpty())
        problems << (unreadable.size() == 1 ? tr("无法读取图片！")
                                            : tr("有 %n 个图片文件无法读取，例如：\n%1", nullptr, unreadable.size())
                                                  .arg(unreadable.first()));
    if (skipped > 0)
        problems << tr("一次最多粘贴 %1 个图片文件，其余 %n 个没有粘贴。", nullptr, skipped).arg(kMaxPastedFiles);
    if (!problems.isEmpty())
        QMessageBox::warning(this, tr("错误"), problems.join(QStringLiteral("\n\n")), QMessageBox::Ok);
}

void CaptureWidget::showContextMenu(QPoint globalPos)
{
    endGesture();
    QMenu menu;
    menu.setStyleSheet(QStringLiteral("QMenu { background-color: #ffffff; border: 1px solid #c0c0c0; "
                                      "border-radius: 4px; padding: 5px 0px; }"
                                      "QMenu::item { padding: 8px 10px 8px 15px; font-size: 10pt; color: "
                                      "#333; margin: 2px 5px; border-radius: 3px; }"
                                      "QMenu::item:selected { background-color: #0078D4; color: white; }"
                                      "QMenu::icon { padding-left: 10px;}"));
    menu.setMaximumWidth(int(logicalDpiX() * 120 / 96));

    // The actions belong to the menu, so these connections end with it when the method returns.
    auto add = [&menu](const char *icon, const QString &text, auto slot) {
        QAction *action = menu.addAction(QIcon(QString::fromLatin1(icon)), text);
        QObject::connect(action, &QAction::triggered, slot);
    };
    add(":/res/pen.png", tr("启动画笔"), [this] {
        currentTool = Tool::Pen;
        updateCursor(currentPos);
    });
    add(":/res/nail.png", tr("钉住截图"), [this] { pinSelection(); });
    add(":/res/longshot.png", tr("截取长图"), [this] { startLongCapture(); });
    add(":/res/ocr.png", tr("识别截图"), [this] { recognizeSelection(); });
    add(":/res/translate.png", tr("翻译文本"), [this] {
        emit closeShowRes();
        recognizeRendering(true, true);
    });
    add(":/res/save.png", tr("保存图片"), [this] { saveSelection(); });
    add(":/res/copy.png", tr("复制图片"), [this] { copySelection(); });
    add(":/res/paste.png", tr("粘贴图片"), [this] { pasteFromClipboard(); });
    add(":/res/eraser.png", tr("清空画布"), [this] { clearCanvas(); });
    add(":/res/close.png", tr("取消截图"), [this] { endCapture(); });
    // Longer (translated) entries widen the menu rather than being cut.
    menu.setMaximumWidth(qMax(menu.maximumWidth(), menu.sizeHint().width()));
    // Blocks until the menu closes, and the chosen entry runs meanwhile; the menu on the stack and
    // the captured `this` need to last no longer than that.
    menu.exec(globalPos);
}
