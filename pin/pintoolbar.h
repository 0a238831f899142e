#pragma once

#include "annotate/tool.h"

#include <QColor>
#include <QWidget>

class QComboBox;
class QPushButton;

// The annotation toolbar of one pinned window: a parentless tool window that only reports clicks;
// the pin owns every state it shows.
class PinToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit PinToolbar(int penWidth, const QColor &color);

    void setSwatchColor(const QColor &color);
    void setCurrentTool(Tool tool);

    QComboBox *widthBox = nullptr;
    QPushButton *colorButton = nullptr;

signals:
    void toolClicked(Tool tool);
    void widthChosen(int width);
    void colorClicked();
    void undoClicked();
    void redoClicked();
    void saveClicked();
    void copyClicked();
    void closeClicked();

private:
    QPushButton *addButton(const QString &icon, const QString &toolTip);
    QList<QPushButton *> toolButtons;
};
