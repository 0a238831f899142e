#pragma once

#include <QString>
#include <QVector>

class QComboBox;
class QWidget;

// The pen width chooser of the overlay's and the pinned window's toolbars: one "Npx" entry per
// width, carrying the width as its data, never taking the keyboard.
QComboBox *newWidthBox(QWidget *parent, const QVector<int> &widths, const QString &styleSheet);

// The open list wide enough for its longest entry.
void fitWidthList(QComboBox *box);

// Makes width the current entry; a width the list does not offer gets its own entry, in order.
void showWidth(QComboBox *box, int width);
