/*
 * Builds the floating tool strip of a pin and reports each click or choice as a signal, leaving
 * the action to the receiver. Controls are added to one horizontal layout in the order they
 * appear. The receiver reports back through setCurrentTool and setSwatchColor, which change only
 * what the strip shows.
 */
#include "pin/pintoolbar.h"
#include "annotate/widthbox.h"
#include "settings/settingsstore.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

PinToolbar::PinToolbar(int penWidth, const QColor &color)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // Without it a plain top-level widget ignores its own background and border rules.
    setAttribute(Qt::WA_StyledBackground);
    // The toolbar is a tool window that is never active: Qt shows tooltips only over the active
    // window otherwise.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Has to exist before the first addButton call, which appends to it.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // The QWidget rule also matches subclasses, so the buttons need their own rule to get rid of
    // the border.
    setStyleSheet(
        QStringLiteral("QWidget { background-color: #f0f0f0; border-radius: 5px; border: 1px solid gray; } "
                       "QPushButton { border: none; padding: 2px; font-weight: bold; } "
                       "QPushButton:hover { background-color: #dcdcdc; border-radius: 3px; }"
                       "QPushButton:checked { background-color: #d0d0d0; border-radius: 3px; }"));

    const struct {
        const char *icon;
        QString toolTip;
        Tool tool;
    } tools[] = {
        {":/res/move.png", tr("选择 / 拖拽已画图形"), Tool::Select},
        {":/res/pen.png",
         tr("平滑画笔(支持真实压感/速度压感)：ctrl直线，alt虚线<br>shift水平或垂直线，可组合"), Tool::Pen},
        {":/res/rect.png", tr("矩形：ctrl实心，shift:正方形，alt虚线，可组合"), Tool::Rect},
        {":/res/ellipse.png", tr("圆形：ctrl实心，shift:正圆，alt虚线，可组合"), Tool::Ellipse},
        {":/res/polygon.png", tr("多边形：左键添加顶点，右键完成闭合。<br>ctrl实心，alt虚线"), Tool::Polygon},
        {":/res/arrow.png", tr("箭头：shift水平或垂直箭头"), Tool::Arrow},
        {":/res/label.png", tr("标号"), Tool::Step},
        {":/res/mosaic.png", tr("马赛克"), Tool::Mosaic},
        {":/res/eraser.png", tr("橡皮擦 (双击清空所有Alt+D)"), Tool::Eraser},
        {":/res/text.png", tr("文本"), Tool::Text},
    };
    for (const auto &t : tools) {
        QPushButton *button = addButton(QLatin1String(t.icon), t.toolTip);
        // setCurrentTool finds the button to highlight by this number.
        button->setProperty("tool", int(t.tool));
        button->setCheckable(true);
        toolButtons.append(button);
        // Copied for the lambda, because the table is local and gone once the constructor returns.
        const Tool tool = t.tool;
        connect(button, &QPushButton::clicked, this, [this, tool] { emit toolClicked(tool); });
    }

    widthBox = newWidthBox(
        this, SettingsStore::offeredWidths(),
        QStringLiteral("QComboBox { border: 1px solid gray; border-radius: 3px; padding: 1px; background: "
                       "white; font-size: 12px;}QComboBox::drop-down { border: none; width: 10px; }"));
    widthBox->setFixedWidth(40);
    // Set before the signal is connected, so showing the starting width does not count as a
    // choice.
    showWidth(widthBox, penWidth);
    connect(widthBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { emit widthChosen(widthBox->itemData(index).toInt()); });
    layout->addWidget(widthBox);

    colorButton = new QPushButton(this);
    colorButton->setFocusPolicy(Qt::NoFocus);
    // Needs colorButton, so it cannot come any earlier.
    setSwatchColor(color);
    connect(colorButton, &QPushButton::clicked, this, &PinToolbar::colorClicked);
    layout->addWidget(colorButton);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(5);
    line->setStyleSheet(
        QStringLiteral("QFrame { border: none; background-color: #a0a0a0; margin: 4px 2px; }"));
    layout->addWidget(line);

    connect(addButton(QStringLiteral(":/res/undo.png"), tr("撤消(Ctrl+Z)")), &QPushButton::clicked, this,
            &PinToolbar::undoClicked);
    connect(addButton(QStringLiteral(":/res/redo.png"), tr("重做(Ctrl+Y)")), &QPushButton::clicked, this,
            &PinToolbar::redoClicked);
    connect(addButton(QStringLiteral(":/res/save.png"), tr("保存为图片")), &QPushButton::clicked, this,
            &PinToolbar::saveClicked);
    connect(addButton(QStringLiteral(":/res/copy.png"), tr("复制图片")), &QPushButton::clicked, this,
            &PinToolbar::copyClicked);
    connect(addButton(QStringLiteral(":/res/close.png"), QString()), &QPushButton::clicked, this,
            &PinToolbar::closeClicked);
    hide();
    // Gives the strip its full size while it is still hidden, so its height can be used to place
    // it before it is first shown.
    adjustSize();
}

// Appends a button at the right end of the strip. It takes no focus, so a click does not move the
// keyboard focus to it. An empty tooltip, as for the close button, is left unset.
QPushButton *PinToolbar::addButton(const QString &icon, const QString &toolTip)
{
    auto *button = new QPushButton(QIcon(icon), QString(), this);
    button->setFocusPolicy(Qt::NoFocus);
    if (!toolTip.isEmpty()) button->setToolTip(toolTip);
    layout()->addWidget(button);
    return button;
}

void PinToolbar::setSwatchColor(const QColor &color)
{
    QPixmap swatch(16, 16);
    swatch.fill(color);
    QPainter painter(&swatch);
    painter.setPen(Qt::gray);
    painter.drawRect(0, 0, 14, 14);
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    colorButton->setIcon(QIcon(swatch));
}

// Checks the button of the given tool and unchecks the others; with Select, none stays checked.
// The buttons form no exclusive group, and a checkable button toggles itself when clicked.
// Clicking the tool already in use therefore unchecks it until this call checks it again.
void PinToolbar::setCurrentTool(Tool tool)
{
    for (QPushButton *button : qAsConst(toolButtons))
        button->setChecked(button->property("tool").toInt() == int(tool) && tool != Tool::Select);
}
