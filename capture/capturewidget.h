#pragma once

#include "annotate/drawitem.h"
#include "annotate/history.h"
#include "annotate/itemeditor.h"
#include "annotate/selectionzone.h"
#include "annotate/strokesampler.h"
#include "annotate/tool.h"
#include "capture/board.h"
#include "capture/capturetoolbar.h"
#include "capture/densityrepaint.h"
#include "capture/desktopgrab.h"
#include "capture/dimmedcanvas.h"
#include "capture/windowsnap.h"
#include "shell/shellmenus.h"

#include <QColor>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QLabel;
class QMenu;
class QScreen;
class QSettings;
class QSystemTrayIcon;
class QTextEdit;
class QTimer;

class FloatWindow;
class TrWebOcrAPI;
class LibreTranslateAPI;
class TextServicesFlow;
class LongShotSession;
class PinWidget;
class ElementProbe;
class OutputCover;
enum class SettingsEntry;

// The one resident controller and the full-screen capture overlay. Its work is split across
// files by concern: capturewidget.cpp (construction, settings, hotkeys), capturelifecycle.cpp
// (grab, start, end), captureselection.cpp (mouse dispatch and the region selection),
// capturepaint.cpp (painting and loupe), capturekeys.cpp (keys and the event filter),
// capturetools.cpp / capturetext.cpp (annotation tools and the history), captureoutput.cpp
// (render, copy, save, pin, paste, menu). Selecting and dragging items is ItemEditor's
// (annotate/itemeditor.h), the toolbar's controls CaptureToolbar's (capturetoolbar.h).
class CaptureWidget : public QWidget
{
    Q_OBJECT
public:
    enum Phase { Selecting, Selected };
    enum class OutputAction { Copy, Save, Pin };
    // How a capture entry opens the overlay: a rectangle or a free-form outline to select, or
    // the whole desktop already selected.
    // LongShot: a region selection whose release starts the long screenshot of it.
    enum class CaptureMode { Region, FreeForm, FullScreen, LongShot };

    // Without the first capture the instance starts in the background (started by a command).
    explicit CaptureWidget(QWidget *parent = nullptr, bool openFirstCapture = true);
    ~CaptureWidget() override;

    // --- lifecycle (capturelifecycle.cpp)
    void startCapture();
    void startFullScreenCapture();
    void endCapture();
    // The one way the launcher, the menus, the hotkeys and the command line start a capture: sets
    // or clears the free-form request for the mode, then starts it.
    void startCaptureMode(CaptureMode mode);
    // A pinned window with the picture at zoom, its top-left at the global position, saving what
    // it shows.
    PinWidget *pinPicture(const QPixmap &picture, QPoint globalTopLeft, double zoom = 1.0);

    // --- settings and hotkeys (capturewidget.cpp, capturehotkeys.cpp)
    void loadSettings();
    void registerHotkeys();
    void unregisterHotkeys();
    void initToolbar(); // a new CaptureToolbar wired to the overlay (capturetools.cpp)

    // --- read access for tests and collaborators
    Phase currentPhase() const { return phase; }
    QRect selectionRect() const { return selection; }
    QRect desktopGeometry() const { return desktopRect; }
    const QPixmap &frozenScreen() const { return screenPixmap; }
    const QVector<ScreenArea> &frozenScreenAreas() const { return frozenScreens; }
    const QPixmap &canvas() const { return canvasPixmap; }
    const ItemList &annotationItems() const { return items; }
    QWidget *toolbarWidget() const { return toolbar; }
    FloatWindow *floatWindowWidget() const { return floatWindow; }
    Tool tool() const { return currentTool; }
    QColor color() const { return currentColor; }
    int penWidthValue() const { return penWidth; }
    Board boardValue() const { return board; }
    bool isFreeForm() const { return freeForm; }
    bool rgbColorFormat() const { return rgbFormat; }

signals:
    void updateInfo();
    void closeShowRes();
    // The user copied, saved or pinned the selection (globalRect: where it lies on the desktop).
    void pictureDelivered(const QPixmap &picture, const QRect &globalRect,
                          CaptureWidget::OutputAction action);
    void captureEnded();
    // A capture start could not read the screen (why: for the user); no overlay was shown.
    void captureFailed(const QString &why);

public slots:
    // --- output (captureoutput.cpp)
    QPixmap renderSelection();
    void copySelection();
    void saveSelection();
    void pinSelection();
    void recognizeSelection();
    void pasteFromClipboard();
    void addImageItem(const QImage &image, const QPointF &pos);
    // --- history (capturetools.cpp)
    void undo();
    void redo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override; // global hotkeys arrive as posted events

private:
    // Adds the image as an item without a history step (the caller records one).
    void placeImageItem(const QImage &image, const QPointF &pos);
    friend class CaptureWidgetTest;
    friend class CaptureTestAccess;

    // --- lifecycle (capturelifecycle.cpp)
    void grabDesktop();
    // What every capture start shares: the last capture's requests and gestures dropped, our own
    // windows off the screen, the desktop grabbed. Returns the lens to show again over the overlay.
    QPointer<QWidget> freezeDesktop();
    // Ends a start whose grab failed: no overlay, the reason to whoever asked and to the user.
    void failCapture(const QPointer<QWidget> &lens);
    // The open lens would cover the overlay's toolbar and loupe: it stays hidden while the overlay
    // is open and comes back when the capture ends.
    void keepLensAside(const QPointer<QWidget> &lens);
    void resetAnnotations();
    void releaseCapturePictures();
    void showOverlay();
    void reclaimKeyboard(); // after a dialog over the overlay has closed
    void abandonPolygon();
    void resetGestureState();  // every capture start and end: no gesture survives into the next
    QRect loupeScreen() const; // the screen holding currentPos, in overlay coordinates

    // --- one overlay per output (capturescreens.cpp). A Wayland client covers an output only
    // with a surface of its own: the overlay holds one output at a time, the selection stays
    // within it, and every other output shows a cover with its frozen picture. The pointer
    // reaching a cover while nothing is selected (or a click on it while a whole output is
    // selected and nothing drawn) moves the overlay there.
    void grabOutputs(const QList<QScreen *> &screens);
    void useOutput(int index);
    void showCovers();
    void closeCovers();
    bool mayChangeOutput() const;
    void moveToOutput(int index, QPoint globalPos);
    void coverPressed(int index, QPoint globalPos, Qt::MouseButton button);
    void placeFullScreenToolbar();

    // --- gestures (capturetools.cpp). A held press, a text editor and an unfinished polygon are
    // gestures; endDrag and endGesture are the only places that end them. Whatever changes the
    // canvas, opens a menu or a dialog calls endGesture first; a press still held afterwards
    // moves and releases without effect.
    void endDrag();    // ends a held left-button gesture, keeping what it shows
    void endGesture(); // endDrag, the text editor committed, an unfinished polygon abandoned
    // Before the picture leaves: as endGesture, but a polygon on the screen is finished, since
    // what is shown is what goes out.
    void endGestureForOutput();

    // --- resident parts (capturewidget.cpp)
    void initServices();
    void initFloatWindow();
    void initTray();
    void applyServiceSettings(const QSettings &store);
    ShellActions shellActions();

    // --- hotkeys (capturehotkeys.cpp)
    void handleHotkey(int id);
    void confirmQuit();

    // --- selection and mouse dispatch (captureselection.cpp)
    void handleLeftPress(QPoint pos, Qt::KeyboardModifiers mods);
    void handleRightPress(QPoint pos, Qt::KeyboardModifiers mods);
    void handleMove(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    void handleLeftRelease(QPoint pos, Qt::KeyboardModifiers mods);
    void handleDoubleClick(QPoint pos, Qt::KeyboardModifiers mods);
    Zone selectionPressZone(QPoint p) const;
    Zone selectionHoverZone(QPoint p) const;
    QRegion selectingPaintArea() const; // loupe and closing line while selecting
    QRegion selectionPaintArea() const; // the selection with its outline, handles and marks
    void rebuildFreePath();
    void finishSelection();
    void placeToolbarNearSelection();
    QRect selectionOutputArea() const; // the output holding the selection, overlay coordinates
    void updateCursor(QPoint p);
    bool hasSelection() const
    {
        return selection.right() >= selection.left() && selection.bottom() >= selection.top();
    }
    bool selectionIsWholeOverlay() const;
    // --- window snapping (capturesnap.cpp)
    void grabWindowRects();
    void prepareDimming();   // the dimmed copy, made a moment after a paint that went without it
    bool hoverShown() const; // the window under the pointer is outlined
    QRect hoverRect() const; // its frame, or null
    QRegion hoverPaintArea() const;
    QRect hoverLabelRect(const QRect &r) const;
    QRect labelRectAt(const QRect &r, const QString &text) const; // a size label above r
    // "W × H" of the selection while it is dragged out, moved or resized.
    bool sizeLabelShown() const;
    QString selectionSizeText() const;
    QRect sizeLabelRect() const; // null when not shown
    void paintSizeLabel(QPainter &p);
    void updateHover(QRegion &dirty);           // follows currentPos
    bool snapClick(Qt::KeyboardModifiers mods); // a click without a drag selects the window under it
    void paintHover(QPainter &p);
    // Elements inside the hovered window: the wheel steps in (steps > 0) and out.
    void handleWheel(int steps);
    void elementsArrived(int requestId, const QVector<QRect> &nativeRects, bool complete);
    void resetElements();

    // --- painting and loupe (capturepaint.cpp)
    void paintHandles(QPainter &p, const QRect &r);
    void paintLoupe(QPainter &p);
    void copyColorCode(bool confirm);
    void paintOverlayMarks(QPainter &p); // everything painted over the dimmed canvas
    void paintAnnotationPreview(QPainter &p);
    void paintItemSelection(QPainter &p);
    void invalidateDimmedCanvas() { dimmedCanvas.invalidate(); }

    // --- keys (capturekeys.cpp): keyPressEvent and eventFilter

    // --- annotation tools (capturetools.cpp)
    void toolPress(QPoint pos, Qt::KeyboardModifiers mods); // left press, tool != Select
    void polygonRightPress(QPoint pos, Qt::KeyboardModifiers mods);
    QPoint constrainDrawPos(QPoint pos, Qt::KeyboardModifiers mods) const;
    void toolMove(Qt::KeyboardModifiers mods);
    void toolRelease(QPoint pos, Qt::KeyboardModifiers mods);
    bool polygonDoubleClick(Qt::KeyboardModifiers mods);
    void finishPolygon(Qt::KeyboardModifiers mods);
    int nextStepNumber() const;
    // The item a release at pos with mods would commit (pen, shapes, arrow): also the preview.
    ItemPtr gestureItem(QPoint pos, Qt::KeyboardModifiers mods) const;
    // --- item selection (ItemEditor) and the history (capturetools.cpp)
    void applyItemStep(const ItemEditor::Step &step); // its snapshot, history step and repaint
    void deleteSelectedItems();
    void recomputeSelectionBounds();
    void takeSnapshot();
    void recordHistory();
    // The selection kept with every history step, so that undo takes a selection move back too.
    QVariant selectionState() const;
    void restoreSelection(const QVariant &state);
    void recordSelectionMove(); // a step when the held selection drag changed it

    // --- pen (capturetools.cpp)
    void clearStroke();
    void addStrokePoint(const QPointF &pos, Qt::KeyboardModifiers mods, double pressure = -1.0);

    // --- text, mosaic, eraser, clearing (capturetext.cpp)
    void createTextEditor();
    void beginText();
    void commitText();
    bool editTextItemAt(QPoint pos); // reopens the text item under pos in the editor
    void editTextItem(int index);
    bool textEditorKey(QKeyEvent *event); // keys the overlay takes from the editor
    void mosaicAt(QPoint p);
    void eraseAt(QPoint p);
    void clearPicture();
    void clearItemsAndHistory();
    void clearCanvas();
    QRect toolClipRect() const;

    // --- output helpers (captureoutput.cpp)
    // The selection's pixels per logical pixel in an output: the screens' own, or 1 when the user
    // asked for logical-size outputs.
    qreal selectionOutputScale() const;
    QPixmap renderSelectionAt(qreal scale);
    void showContextMenu(QPoint globalPos);
    void recognizeRendering(bool translateAfter, bool closeOpenWindows);
    // Busy mark while a recognition or translation of this capture runs.
    void showTextBusy(bool busy, const QString &activity);

    // --- what the toolbar reports (capturetools.cpp)
    void selectTool(Tool tool, bool twice); // twice: the button's quick second click
    void switchBoard();                     // the select button double clicked
    void chooseColor();
    void updateColorButton();
    void showPenWidth(); // the width box shows penWidth, offered or not
    void cycleColor(int delta);
    void openSettingsDialog(SettingsEntry entry);

    // --- long screenshot and text services hooks
    void startLongCapture();

    // ===== members (names as the design gives them) =====
    bool constructing = true;
    QPointer<QSystemTrayIcon> trayIcon;
    QPointer<QMenu> trayMenu;
    FloatWindow *floatWindow = nullptr;
    QPointer<QWidget> lensAside;    // the magnifier, hidden while the overlay is open
    bool longShotRequested = false; // the selection being made is for a long screenshot
    TrWebOcrAPI *ocrClient = nullptr;
    LibreTranslateAPI *translateClient = nullptr;
    TextServicesFlow *textServices = nullptr;
    // Identity of the capture on screen; a text request remembers the capture that asked.
    quint64 captureSerial = 0;
    QLabel *busyLabel = nullptr;
    LongShotSession *longShot = nullptr;
    CaptureToolbar *toolbar = nullptr;
    Tool toolBeforeSelect = Tool::Select; // a double click on the select button goes back to it
    QTextEdit *textEditor = nullptr;
    int textSession = 0; // counts editors opened; a late focus-out commit checks it
    // Keys belong to the text since an editor opened, until a press on the canvas or Esc ends the
    // typing: a letter meant for the text never acts as a shortcut.
    bool typingText = false;
    ItemPtr editedText; // the text item the editor reopened, put back as it was when unchanged
    int editedTextIndex = -1;

    QColor currentColor = Qt::red;
    int penWidth = 4;
    QColor storedColor; // the defaults as last read from the store
    int storedWidth = 0;

    QPixmap screenPixmap;
    QImage screenImage;
    QPixmap canvasPixmap;
    QRect desktopRect;
    QVector<ScreenArea> frozenScreens; // each screen's place and scale in the frozen desktop
    QString grabError;                 // why the last grab failed; empty after a good one
    QVector<ScreenShot> outputShots;   // every output, where each is covered on its own
    int activeOutput = -1;             // the one the overlay holds, -1 for the whole desktop
    QVector<QPointer<OutputCover>> covers; // by output; the active one's is hidden

    Phase phase = Selecting;
    QRect selection;
    bool freeFormRequested = false;
    bool freeForm = false;
    QVector<QPoint> freePoints;
    QPainterPath freePath;
    QPoint pressPos;
    QPoint currentPos;
    Zone dragZone = Zone::None; // the zone a drag of the capture selection began on
    QRect dragStartSelection;
    QVector<QPoint> dragStartPoints;
    bool selectionDragging = false; // the first selection is being dragged out
    bool pressMoved = false;        // the first press went further than a click may
    bool pressShift = false;
    WindowSnap windowSnap; // windows on the desktop as grabbed, overlay coordinates
    int hoverTarget = -1;  // index into windowSnap under currentPos
    ElementProbe *elementProbe = nullptr;
    QVector<QRect> elementRects; // elements under the pointer in the hovered window, outermost first
    int elementLevel = 0;        // 0: the window itself, n: elementRects[n - 1]
    int elementRequest = 0;
    bool elementsAsking = false;
    bool elementsComplete = false;
    QPoint elementsPoint;       // where the elements were last asked for
    int elementStepsWanted = 0; // wheel steps in that wait for the answer
    Board board = Board::Screen;
    bool rgbFormat = false;
    bool shiftAlone = false; // Shift is down and nothing else happened since

    Tool currentTool = Tool::Select;
    ItemList items;
    ItemEditor itemEditor{items}; // selectedItems, selectionBounds, item drags, rubberBand

    bool drawing = false;
    bool highlighter = false;
    StrokeSampler stroke; // strokePoints and lastPointWidth
    QVector<QPoint> polygonPoints;
    QPoint lastStamp; // where a mosaic or eraser stroke last stamped
    bool tabletActive = false;

    History history;            // pendingState, undoStack, redoStack
    DimmedCanvas dimmedCanvas;  // dimmed copy of canvasPixmap for painting
    bool dimmingQueued = false; // the dimmed copy is due shortly
    // Qt posts a whole-window update with every show; see event().
    bool showUpdatePending = false;
    bool paintedWholeSinceShow = false;
    DensityRepaint density{this, DensityRepaint::settleFrames()};
    QCursor selectingCursor;    // the pointer while selecting, made once per size
    int selectingCursorSide = 0;
    QCursor eraserCursor; // the eraser's square, made once per width
    int eraserCursorSide = 0;
};
