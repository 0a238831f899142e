#include "annotate/widthbox.h"

#include <QComboBox>
#include <QCoreApplication>

QComboBox *newWidthBox(QWidget *parent, const QVector<int> &widths, const QString &styleSheet)
{
    auto *box = new QComboBox(parent);
    box->setFocusPolicy(Qt::NoFocus);
    box->setToolTip(QCoreApplication::translate("WidthBox", "选择画笔粗细"));
    box->setStyleSheet(styleSheet);
    for (int w : widths)
        box->addItem(QStringLiteral("%1px").arg(w), w);
    return box;
}

void showWidth(QComboBox *box, int width)
{
    int index = box->findData(width);
    if (index < 0 && width > 0) {
        index = 0;
        while (index < box->count() && box->itemData(index).toInt() < width)
            ++index;
        box->insertItem(index, QStringLiteral("%1px").arg(width), width);
    }
    if (index >= 0) box->setCurrentIndex(index);
}
