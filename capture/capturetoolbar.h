#pragma once

#include "annotate/tool.h"

#include <QColor>
#include <QMap>
#include <QWidget>

class QComboBox;
class QPushButton;

// The overlay's annotation toolbar: it builds its controls and only reports clicks and choices;
// the overlay owns every state it shows.
class CaptureToolbar : public QWidget
{
    Q_OBJECT
public:
    CaptureToolbar(QWidget *overlay, int penWidth, const QColor &color);

    void setSwatchColor(const QColor &color);
    void showPenWidth(int width);
    // The active tool's button shows checked.
    void showTool(Tool tool);
    // Lays the controls out in one row, or in two (tools above actions) where one row would be
    // wider than available: on a small screen the last buttons would otherwise be out of reach.
    void fitWidth(int available);
    bool hasTwoRows() const { return twoRows; }

    QComboBox *widthBox = nullptr;
    QPushButton *colorButton = nullptr;

signals:
    void selectClicked();
    // The select button clicked twice: the next board behind the selection.
    void boardClicked();
    // twice: the same button's second click within the double-click interval.
    void toolClicked(Tool tool, bool twice);
    void widthChosen(int width);
    void colorClicked();
    void colorWheeled(int delta);
    void undoClicked();
    void redoClicked();
    void pinClicked();
    void ocrClicked();
    void translateClicked();
    void longShotClicked();
    void saveClicked();
    void copyClicked();
    void settingsClicked();
    void closeClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class CaptureTestAccess;

    QPushButton *addButton(const QString &icon, const QString &toolTip);
    bool clickedTwice(Tool tool);

    void layOut(bool inTwoRows);

    QPushButton *selectButton = nullptr;
    QMap<Tool, QPushButton *> toolButtons; // checkable, checked by showTool only
    QWidget *separator = nullptr; // between the tools and the actions, in one row only
    int oneRowWidth = 0;
    bool twoRows = false;
    bool ignoreNextRelease = false; // the release that ends the select button's double click
    // ms since the epoch; shared by every bar, since the overlay builds a new one per selection.
    static qint64 lastPenClick;
    static qint64 lastEraserClick;
};
