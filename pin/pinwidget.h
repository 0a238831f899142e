#pragma once

#include "annotate/drawitem.h"
#include "annotate/history.h"
#include "annotate/tool.h"
#include "shell/shellprompts.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QVector>
#include <QWidget>

class PinToolbar;
class QTextEdit;

// A captured picture left on the desktop as a frameless always-on-top window, with its own
// annotation tools. Marks are kept in image coordinates; a zoomed or shrunk pin shows picture
// and marks scaled together to the window.
class PinWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PinWidget(const QPixmap &image, QWidget *parent = nullptr);
    ~PinWidget() override;

    // The pixels and annotations at the image's own resolution, without the outline.
    QPixmap renderPicture() const;
    // What the window shows, at its size and the picture's density, outline included.
    QPixmap renderWindow() const;
    // The picture's size in logical pixels: the pin's size when not zoomed.
    QSize pictureSize() const;

    // Shows the picture at zoom (window size = picture size x zoom, at least one pixel a side).
    void setZoom(double zoom);

    // The context menu's actions.
    void toggleToolbar();
    void copyPin();
    void pasteImage();
    void toggleShrink();
    // Asks first when the pin holds marks that were neither saved nor copied; false when the
    // user keeps it.
    bool closePin();

    // Marks made since the picture was last saved or copied, which closing would lose.
    bool hasUnsavedAnnotations() const;
    // The current marks have been saved or copied.
    void markKept();
    QPoint imagePointAtForTest(const QPoint &windowPos) const { return imagePointAt(windowPos); }

    // The pins on the desktop, oldest first.
    static QList<PinWidget *> openPins();
    // A place for a new pin near `wanted` that no open pin takes already.
    static QPoint freePlace(const QPoint &wanted);
    // What quitting now would lose of them.
    static QuitLosses quitLosses();

    // The toolbar's actions.
    void toolClicked(Tool tool);
    void undo();
    void redo();
    // Removes every item as one undo step; pixels of pen, mosaic and eraser stay.
    void clearAnnotations();

    // One zoom step in (delta > 0) or out, keeping the picture point at `anchor` (window
    // coordinates) where it is on the screen; false when the step is refused.
    bool zoomStep(int delta, const QPoint &anchor);
    // Back to the picture's own size (100 %; a tiny picture to its opening zoom), keeping the
    // top-left corner.
    void resetZoom();

    // Process-wide, so two quick clicks on the eraser buttons of two pins also clear.
    static qint64 lastPinEraserClick;

    QPixmap originalPixmap;
    QPixmap canvas;
    QPixmap workingCanvas;
    double zoomFactor = 1.0;
    bool shrunk = false;
    bool moving = false;
    QPoint dragOffset;
    Tool currentTool = Tool::Select;
    QPointer<PinToolbar> toolbar;
    QString toolbarToggleText;
    QString zoomToggleText;

    ItemList items;
    QColor currentColor;
    int penWidth = 4;
    bool drawing = false;
    QPoint pressPos;
    QPoint currentPos;
    bool straightStroke = false;
    QPointF lastStrokePoint;
    double lastPointWidth = 0.0;
    QVector<QPoint> polygonPoints;
    int nextStepNumber = 1;
    QTextEdit *textEditor = nullptr;
    History history;

signals:
    void saveImage();
    void copyImage();
    void activeFloatWin();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setupAnnotation();
    void placeToolbarAfterMove();
    void resizeKeepingTopLeft(const QSize &size);
    QSize zoomedSize() const;
    void paintPicture(QPainter &painter) const;
    void paintOutline(QPainter &painter) const;
    // The picture pixel under a window point, at any zoom.
    QPoint imagePointAt(const QPoint &windowPos) const;

    // Drawing, in image coordinates.
    void toolPress(const QPoint &pos, Qt::KeyboardModifiers modifiers);
    void toolMove(const QPoint &pos, Qt::KeyboardModifiers modifiers);
    void toolRelease(Qt::KeyboardModifiers modifiers);
    void finishPolygon(Qt::KeyboardModifiers modifiers);
    void addPenPoint(const QPointF &p);
    void showTextEditor(const QPoint &imagePos);
    void commitText();
    void chooseColor();
    void takeSnapshot();
    void recordHistory();
    bool rasterStrokeInProgress() const;
    bool confirmClose();

    // Counts every change of the marks (a step, an undo, a redo); keptRevision is the one saved or copied.
    int revision = 0;
    int keptRevision = 0;
};
