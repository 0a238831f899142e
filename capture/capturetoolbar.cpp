/*
 * Builds the annotation bar as a child of the capture overlay and turns clicks, width choices and
 * wheel turns into signals. The constructor adds the controls in display order and measures the
 * width of a single row; fitWidth compares the room on screen with that measure, and layOut moves
 * the same controls into one row or two. Double clicks are recognised in two ways: by an event
 * filter on the select button, and by stored click times for pen and eraser, which outlive the
 * bar. The checked button, the swatch and the width shown follow what the owner passes in.
 */
#include "capture/capturetoolbar.h"
#include "annotate/colorwheelfilter.h"
#include "annotate/widthbox.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPushButton>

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

// Zero lies so far in the past that the first click of a run never counts as a second one.
qint64 CaptureToolbar::lastPenClick = 0;
qint64 CaptureToolbar::lastEraserClick = 0;

CaptureToolbar::CaptureToolbar(QWidget *overlay, int penWidth, const QColor &color) : QWidget(overlay)
{
    // An explicit hide keeps a later show() of the overlay from bringing the bar up with it.
    hide();
    // A plain QWidget gets this from the style sheet itself; a subclass must ask for its background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "QWidget { background-color: #f0f0f0; border-radius: 5px; border: 1px solid gray; font-size: 11pt; }"
        // The 2 px border takes the place of padding: the active tool is underlined in it, no size changes.
        "QPushButton { border: 2px solid transparent; min-width:28px;min-height:28px;icon-size:23px;padding: 0px; "
        "font-weight: bold; "
        "font-size: 12pt; }"
        "QPushButton:hover { background-color: #dcdcdc; border-radius: 3px; }"
        "QPushButton:checked { border-bottom-color: #3d7cc9; }"));
    // Must exist before the first addButton, which appends to layout().
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);

    selectButton = addButton(QStringLiteral(":/res/move.png"), tr("单击选择移动 | 双击切换背景"));
    selectButton->setObjectName(QStringLiteral("btnSelect"));
    selectButton->installEventFilter(this);
    connect(selectButton, &QPushButton::clicked, this, &CaptureToolbar::selectClicked);
    selectButton->setCheckable(true);
    // Entered by hand, as it is not in the table below; showTool needs it to mark Select.
    toolButtons.insert(Tool::Select, selectButton);

    const struct {
        const char *icon;
        QString toolTip;
        Tool tool;
    } tools[] = {
        {":/res/pen.png", tr("单击画笔 | 双击荧光笔：<br>ctrl直线，alt虚线<br>shift水平或垂直线，可组合"),
         Tool::Pen},
        {":/res/rect.png", tr("矩形：ctrl实心，shift:正方形，alt虚线，可组合"), Tool::Rect},
        {":/res/ellipse.png", tr("圆形：ctrl实心，shift:正圆，alt虚线，可组合"), Tool::Ellipse},
        {":/res/polygon.png", tr("多边形：左键添加顶点，右键完成闭合。<br>ctrl实心，alt虚线"), Tool::Polygon},
        {":/res/arrow.png", tr("箭头：shift水平或垂直箭头"), Tool::Arrow},
        {":/res/label.png", tr("标号"), Tool::Step},
        {":/res/mosaic.png", tr("马赛克"), Tool::Mosaic},
        {":/res/eraser.png", tr("单击橡皮擦 | 双击清空画布(Alt+D)"), Tool::Eraser},
        {":/res/text.png", tr("文本"), Tool::Text},
    };
    for (const auto &t : tools) {
        // The table is local to the constructor and the lambda outlives it, so the tool is
        // captured by value.
        const Tool tool = t.tool;
        QPushButton *button = addButton(QLatin1String(t.icon), t.toolTip);
        button->setCheckable(true);
        toolButtons.insert(tool, button);
        connect(button, &QPushButton::clicked, this, [this, tool] { emit toolClicked(tool, clickedTwice(tool)); });
    }

    widthBox =
        newWidthBox(this, SettingsStore::offeredWidths(),
                    QStringLiteral("QComboBox { border: 1px solid gray; border-radius: 3px; padding: 1px; "
                                   "background: white; font-size: 9pt;}"
                                   "QComboBox::drop-down { border: none; width: 12px; }"));
    // Wide enough for the longest entry with the style sheet's padding and drop-down, whatever
    // the font: a fixed text measure cut "12px" to "…" with larger fonts.
    widthBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Applies the style sheet now; otherwise sizeHint() could be measured without its padding and
    // font.
    widthBox->ensurePolished();
    widthBox->setMinimumWidth(widthBox->sizeHint().width());
    // Set before the connection below, so the starting width is not reported as a choice.
    showPenWidth(penWidth);
    connect(widthBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        // The index is -1 when no entry is current, and there is no width to report then.
        if (index >= 0) emit widthChosen(widthBox->itemData(index).toInt());
    });
    layout->addWidget(widthBox);

    colorButton = addButton(QStringLiteral(":/res/palette.png"), tr("选择画笔颜色 (滚动鼠标可快速切换颜色)"));
    auto *wheel = new ColorWheelFilter(colorButton);
    wheel->callback = [this](int delta) { emit colorWheeled(delta); };
    colorButton->installEventFilter(wheel);
    connect(colorButton, &QPushButton::clicked, this, &CaptureToolbar::colorClicked);
    setSwatchColor(color);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    // Kept because layOut breaks the row at this control.
    separator = line;

    const struct {
        const char *icon;
        QString toolTip;
        void (CaptureToolbar::*signal)();
    } actions[] = {
        {":/res/undo.png", tr("撤消(Ctrl+Z)"), &CaptureToolbar::undoClicked},
        {":/res/redo.png", tr("重做(Ctrl+Y)"), &CaptureToolbar::redoClicked},
        {":/res/nail.png", tr("桌面钉图(Ctrl+D)"), &CaptureToolbar::pinClicked},
        {":/res/ocr.png", tr("提取选中区域文字"), &CaptureToolbar::ocrClicked},
        {":/res/translate.png", tr("翻译选中文本"), &CaptureToolbar::translateClicked},
        {":/res/longshot.png", tr("长截图(Alt+S)"), &CaptureToolbar::longShotClicked},
        {":/res/save.png", tr("保存图片(Ctrl+S)"), &CaptureToolbar::saveClicked},
        {":/res/copy.png", tr("复制截图(Ctrl+C)"), &CaptureToolbar::copyClicked},
        {"://res/setting.png", QString(), &CaptureToolbar::settingsClicked},
        {":/res/close.png", tr("退出当前截图(Esc)"), &CaptureToolbar::closeClicked},
    };
    for (const auto &a : actions) {
        QPushButton *button = addButton(QLatin1String(a.icon), a.toolTip);
        // Signal to signal: the click is passed straight on, and its checked argument is dropped.
        connect(button, &QPushButton::clicked, this, a.signal);
        // The one control reachable by Tab, for a keyboard way into the settings.
        if (a.signal == &CaptureToolbar::settingsClicked) button->setFocusPolicy(Qt::StrongFocus);
    }
    adjustSize();
    // Measured once, with all controls in one row; fitWidth relies on it after the layout has
    // changed.
    oneRowWidth = width();
}

void CaptureToolbar::fitWidth(int available)
{
    // Compared with the stored measure, not width(), which shrinks in two rows. With 900 stored,
    // 800 available gives two rows and 900 still fits in one.
    const bool narrow = oneRowWidth > available;
    if (narrow != twoRows) layOut(narrow);
}

void CaptureToolbar::layOut(bool inTwoRows)
{
    // The same controls in the same order (the layout's items keep it): only their places change.
    QList<QWidget *> controls;
    // Collected before the layout is deleted. Deleting it leaves the widgets alive, and a widget
    // takes a new layout only once the old one is gone.
    for (int i = 0; i < layout()->count(); ++i)
        controls << layout()->itemAt(i)->widget();
    delete layout();
    twoRows = inTwoRows;
    if (inTwoRows) {
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(2, 2, 2, 2);
        grid->setSpacing(3);
        int row = 0, column = 0;
        for (QWidget *control : qAsConst(controls)) {
            // The separator ends the first row: twelve controls fill columns 0 to 11, then the ten
            // actions start at column 0 of row 1. Hidden, it takes no room, but it stays in the
            // grid so that the next layOut finds it at the same place in the order.
            if (control == separator) {
                control->hide();
                grid->addWidget(control, row, column);
                row = 1;
                column = 0;
                continue;
            }
            grid->addWidget(control, row, column++);
        }
    } else {
        auto *rows = new QHBoxLayout(this);
        rows->setContentsMargins(2, 2, 2, 2);
        rows->setSpacing(3);
        separator->show();
        for (QWidget *control : qAsConst(controls))
            rows->addWidget(control);
    }
    adjustSize();
}

QPushButton *CaptureToolbar::addButton(const QString &icon, const QString &toolTip)
{
    auto *button = new QPushButton(this);
    button->setIcon(toolbarIcon(icon));
    button->setToolTip(toolTip);
    // A click leaves the keyboard focus where it was, in the overlay or in the text being typed.
    button->setFocusPolicy(Qt::NoFocus);
    layout()->addWidget(button);
    return button;
}

// Tells the second quick click on pen or eraser; other tools always get false. With an interval of
// 400 ms, clicks 300 ms apart give false, then true. The first click has been reported by then, so
// the receiver sees a single click before the double one.
bool CaptureToolbar::clickedTwice(Tool tool)
{
    if (tool != Tool::Pen && tool != Tool::Eraser) return false;
    qint64 &last = tool == Tool::Pen ? lastPenClick : lastEraserClick;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - last < QApplication::doubleClickInterval()) {
        // A third quick click starts counting anew.
        last = 0;
        return true;
    }
    last = now;
    return false;
}

void CaptureToolbar::setSwatchColor(const QColor &color)
{
    QPixmap swatch(21, 21);
    swatch.fill(color);
    QPainter painter(&swatch);
    painter.setPen(QPen(Qt::gray, 1));
    painter.drawRect(0, 0, 19, 19);
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    colorButton->setIcon(QIcon(swatch));
}

// Sets every button, also the one just clicked, which Qt has toggled by itself: a second click on
// the active tool would otherwise leave it unmarked.
void CaptureToolbar::showTool(Tool tool)
{
    for (auto it = toolButtons.cbegin(); it != toolButtons.cend(); ++it)
        it.value()->setChecked(it.key() == tool);
}

void CaptureToolbar::showPenWidth(int width)
{
    showWidth(widthBox, width);
}

// Qt sends press, release, double click, release. The first pair reaches the button and gives
// selectClicked; the double click becomes boardClicked and is kept from the button, as is the
// release after it.
bool CaptureToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == selectButton) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            emit boardClicked();
            ignoreNextRelease = true;
            return true;
        }
        // The flag swallows exactly one release, so the next ordinary click works again.
        if (event->type() == QEvent::MouseButtonRelease && ignoreNextRelease) {
            ignoreNextRelease = false;
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
