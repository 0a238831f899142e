/*
 * Builds a drop-down of pen widths and keeps its list wide enough as entries are added. The number
 * stored as item data, not the label, is used to find and order entries.
 */
#include "annotate/widthbox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>

QComboBox *newWidthBox(QWidget *parent, const QVector<int> &widths, const QString &styleSheet)
{
    auto *box = new QComboBox(parent);
    box->setFocusPolicy(Qt::NoFocus);
    box->setToolTip(QCoreApplication::translate("WidthBox", "选择画笔粗细"));
    // The list in its own colours: the box's white background made the current entry white on
    // white, and the box's narrow width cut "10px" and "12px" to "…".
    box->setStyleSheet(styleSheet + QStringLiteral("QComboBox QAbstractItemView { background: white; color: black; "
                                                   "selection-background-color: #c4d8f2; selection-color: black; }"));
    box->view()->setTextElideMode(Qt::ElideNone);
    for (int w : widths)
        box->addItem(QStringLiteral("%1px").arg(w), w);
    fitWidthList(box);
    return box;
}

void fitWidthList(QComboBox *box)
{
    // Polishing applies the style sheet first, so the size hint is measured with the final look.
    box->view()->ensurePolished();
    const int text = box->view()->sizeHintForColumn(0);
    if (text > 0) box->view()->setMinimumWidth(text + 2 * box->view()->frameWidth() + 8);
}

void showWidth(QComboBox *box, int width)
{
    int index = box->findData(width);
    // An unlisted width is inserted before the first entry that is not smaller: 6 goes between 4
    // and 8. This relies on ascending entries. An unlisted width of zero or less leaves the
    // selection unchanged.
    if (index < 0 && width > 0) {
        index = 0;
        while (index < box->count() && box->itemData(index).toInt() < width)
            ++index;
        box->insertItem(index, QStringLiteral("%1px").arg(width), width);
        fitWidthList(box);
    }
    if (index >= 0) box->setCurrentIndex(index);
}
