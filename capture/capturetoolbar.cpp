// The annotation toolbar and the tool state it changes.
#include "annotate/colorwheelfilter.h"
#include "capture/capturewidget.h"
#include "settings/settingsstore.h"
#include "shell/shellprompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>

namespace
{
// One icon per file for the whole run. The bar is built anew for every capture, and each new QIcon
// left its pictures in Qt's pixmap cache under new keys: some 100 KB more per capture.
QIcon toolbarIcon(const QString &file)
{
    // Never destroyed, so that no icon goes after the application object.
    static auto *icons = new QHash<QString, QIcon>;
    auto it = icons->find(file);
    if (it == icons->end()) it = icons->insert(file, QIcon(file));
    return *it;
}
} // namespace

qint64 CaptureWidget::lastPenClick = 0;
qint64 CaptureWidget::lastEraserClick = 0;

void CaptureWidget::initToolbar()
{
    if (toolbar) {
        disconnect(this, &CaptureWidget::updateInfo, toolbar, nullptr);
        toolbar->hide();
        toolbar->deleteLater();
    }

    auto *bar = new QWidget(this);
    bar->hide();
    bar->setStyleSheet(QStringLiteral(
        "QWidget { background-color: #f0f0f0; border-radius: 5px; border: 1px solid gray; font-size: 11pt; }"
        "QPushButton { border: none; min-width:28px;min-height:28px;icon-size:23px;padding: 2px; "
        "font-weight: bold; "
        "font-size: 12pt; }"
        "QPushButton:hover { background-color: #dcdcdc; border-radius: 3px; }"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);

    auto addButton = [bar, layout](const QString &icon, const QString &tip) {
        auto *button = new QPushButton(bar);
        button->setIcon(toolbarIcon(icon));
        button->setToolTip(tip);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        return button;
    };
    auto addToolButton = [this, &addButton](const QString &icon, const QString &tip, Tool tool) {
        connect(addButton(icon, tip), &QPushButton::clicked, this, [this, tool] { selectTool(tool); });
    };

    QPushButton *select = addButton(QStringLiteral(":/res/move.png"), tr("单击选择移动 | 双击切换背景"));
    select->setObjectName(QStringLiteral("btnSelect"));
    // Its double click (board switch) is handled in eventFilter.
    select->installEventFilter(this);
    connect(select, &QPushButton::clicked, this, [this] {
        endGesture();
        currentTool = Tool::Select;
        updateCursor(currentPos);
        update(); // the selection's handles show with Select
    });

    addToolButton(QStringLiteral(":/res/pen.png"),
                  tr("单击画笔 | 双击荧光笔：<br>ctrl直线，alt虚线<br>shift水平或垂直线，可组合"), Tool::Pen);
    addToolButton(QStringLiteral(":/res/rect.png"), tr("矩形：ctrl实心，shift:正方形，alt虚线，可组合"),
                  Tool::Rect);
    addToolButton(QStringLiteral(":/res/ellipse.png"), tr("圆形：ctrl实心，shift:正圆，alt虚线，可组合"),
                  Tool::Ellipse);
    addToolButton(QStringLiteral(":/res/polygon.png"),
                  tr("多边形：左键添加顶点，右键完成闭合。<br>ctrl实心，alt虚线"), Tool::Polygon);
    addToolButton(QStringLiteral(":/res/arrow.png"), tr("箭头：shift水平或垂直箭头"), Tool::Arrow);
    addToolButton(QStringLiteral(":/res/label.png"), tr("标号"), Tool::Step);
    addToolButton(QStringLiteral(":/res/mosaic.png"), tr("马赛克"), Tool::Mosaic);
    addToolButton(QStringLiteral(":/res/eraser.png"), tr("单击橡皮擦 | 双击清空画布(Alt+D)"), Tool::Eraser);
    addToolButton(QStringLiteral(":/res/text.png"), tr("文本"), Tool::Text);

    widthBox = new QComboBox(bar);
    widthBox->setFocusPolicy(Qt::NoFocus);
    widthBox->setToolTip(tr("选择画笔粗细"));
    widthBox->setStyleSheet(
        QStringLiteral("QComboBox { border: 1px solid gray; border-radius: 3px; padding: 1px; "
                       "background: white; font-size: 9pt;}"
                       "QComboBox::drop-down { border: none; width: 12px; }"));
    for (int w : SettingsStore::offeredWidths())
        widthBox->addItem(QStringLiteral("%1px").arg(w), w);
    // Wide enough for the longest entry with the style sheet's padding and drop-down, whatever
    // the font: a fixed text measure cut "12px" to "…" with larger fonts.
    widthBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    widthBox->ensurePolished();
    widthBox->setMinimumWidth(widthBox->sizeHint().width());
    showPenWidth();
    connect(widthBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0) penWidth = widthBox->itemData(index).toInt();
    });
    layout->addWidget(widthBox);

    colorButton = addButton(QStringLiteral(":/res/palette.png"), tr("选择画笔颜色 (滚动鼠标可快速切换颜色)"));
    auto *wheel = new ColorWheelFilter(colorButton);
    wheel->callback = [this](int delta) { cycleColor(delta); };
    colorButton->installEventFilter(wheel);
    connect(colorButton, &QPushButton::clicked, this, [this] {
        endGesture();
        const QColor chosen = QColorDialog::getColor(currentColor, this, tr("选择颜色"));
        if (chosen.isValid()) {
            currentColor = chosen;
            updateColorButton();
        }
    });
    updateColorButton();

    auto *separator = new QFrame(bar);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);

    connect(addButton(QStringLiteral(":/res/undo.png"), tr("撤消(Ctrl+Z)")), &QPushButton::clicked, this,
            &CaptureWidget::undo);
    connect(addButton(QStringLiteral(":/res/redo.png"), tr("重做(Ctrl+Y)")), &QPushButton::clicked, this,
            &CaptureWidget::redo);
    connect(addButton(QStringLiteral(":/res/nail.png"), tr("桌面钉图(Ctrl+D)")), &QPushButton::clicked, this,
            &CaptureWidget::pinSelection);
    connect(addButton(QStringLiteral(":/res/ocr.png"), tr("提取选中区域文字")), &QPushButton::clicked, this,
            [this] {
                emit closeShowRes();
                recognizeRendering(false, true);
            });
    connect(addButton(QStringLiteral(":/res/translate.png"), tr("翻译选中文本")), &QPushButton::clicked, this,
            [this] {
                emit closeShowRes();
                recognizeRendering(true, true);
            });
    connect(addButton(QStringLiteral(":/res/longshot.png"), tr("长截图(Alt+S)")), &QPushButton::clicked, this,
            [this] { startLongCapture(); });
    connect(addButton(QStringLiteral(":/res/save.png"), tr("保存图片(Ctrl+S)")), &QPushButton::clicked, this,
            &CaptureWidget::saveSelection);
    connect(addButton(QStringLiteral(":/res/copy.png"), tr("复制截图(Ctrl+C)")), &QPushButton::clicked, this,
            &CaptureWidget::copySelection);
    QPushButton *settings = addButton(QStringLiteral("://res/setting.png"), QString());
    settings->setFocusPolicy(Qt::StrongFocus);
    connect(settings, &QPushButton::clicked, this, [this] { openSettingsDialog(SettingsEntry::Toolbar); });
    connect(addButton(QStringLiteral(":/res/close.png"), tr("退出当前截图(Esc)")), &QPushButton::clicked,
            this, &CaptureWidget::endCapture);

    // Colour and width changed from outside (colour cycling); the receiver ties it to this bar.
    connect(this, &CaptureWidget::updateInfo, bar, [this] {
        updateColorButton();
        showPenWidth();
        update();
    });

    bar->adjustSize();
    toolbar = bar;
}

void CaptureWidget::updateColorButton()
{
    if (colorButton) {
        QPixmap swatch(21, 21);
        swatch.fill(currentColor);
        QPainter painter(&swatch);
        painter.setPen(QPen(Qt::gray, 1));
        painter.drawRect(0, 0, 19, 19);
        painter.end();
        colorButton->setIcon(QIcon(swatch));
    }
    if (textEditor) {
        QPalette palette = textEditor->palette();
        palette.setColor(QPalette::Text, currentColor);
        textEditor->setPalette(palette);
    }
}

void CaptureWidget::showPenWidth()
{
    if (!widthBox) return;
    int index = widthBox->findData(penWidth);
    if (index < 0 && penWidth > 0) {
        // A width from the settings that the list does not offer gets its own entry, in order.
        index = 0;
        while (index < widthBox->count() && widthBox->itemData(index).toInt() < penWidth)
            ++index;
        widthBox->insertItem(index, QStringLiteral("%1px").arg(penWidth), penWidth);
    }
    if (index >= 0) widthBox->setCurrentIndex(index);
}

void CaptureWidget::cycleColor(int delta)
{
    currentColor = cycledColor(currentColor, delta);
    updateColorButton();
    emit updateInfo();
}

void CaptureWidget::selectTool(Tool tool)
{
    endDrag();
    commitText();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int interval = QApplication::doubleClickInterval();
    if (tool == Tool::Eraser) {
        if (now - lastEraserClick < interval) {
            clearItems();
            lastEraserClick = 0;
        } else {
            lastEraserClick = now;
            selectedItems.clear();
        }
    }
    if (tool == Tool::Pen) {
        if (now - lastPenClick < interval) {
            highlighter = true;
            lastPenClick = 0;
        } else {
            lastPenClick = now;
            highlighter = false;
        }
    }
    // A polygon in progress is abandoned when another tool is chosen.
    if (tool != Tool::Polygon && currentTool == Tool::Polygon && !polygonPoints.isEmpty()) abandonPolygon();
    currentTool = tool;
    if (tool == Tool::Step) nextStepNumber = 1;
    selectedItems.clear();
    selectionBounds = QRect();
    updateCursor(currentPos);
    update();
}
