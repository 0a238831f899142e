// Grabbing the desktop, starting and ending a capture.
#include "capture/capturewidget.h"
#include "capture/desktopgrab.h"
#include "capture/outputcover.h"
#include "capture/selectiongeometry.h"
#include "magnifier/magnifierwidget.h"
#include "platform/processmemory.h"
#include "platform/session.h"
#include "platform/windowhelpers.h"
#include "services/textservicesflow.h"
#include "settings/settingsstore.h"
#include "shell/autoclosemessage.h"
#include "shell/floatwindow.h"

#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

namespace
{
// Hiding is asynchronous under a window manager: grabbing at once could freeze the launcher's
// frame into the picture.
constexpr int kLauncherHideTimeoutMs = 100;

// How long the hidden overlay keeps its desktop-sized backing store after a capture. Captures in a
// burst find it mapped; a process that waits longer gives it back, and its next capture maps it
// afresh (a few milliseconds on common hardware, far more where page faults are dear).
constexpr int kBackingStoreKeptMs = 30000;

// Long enough to read a reason of a line or two.
constexpr int kGrabFailureMessageMs = 4000;

void hideLauncherBeforeGrab(QWidget *launcher)
{
    WindowHelpers::hideAndWait(launcher, kLauncherHideTimeoutMs);
}

// A capture started while one is open must not freeze the old overlay into its picture.
void hideOverlayBeforeGrab(QWidget *overlay, QWidget *toolbar)
{
    if (!overlay->isVisible()) return;
    if (toolbar) toolbar->hide();
    WindowHelpers::hideAndWait(overlay, kLauncherHideTimeoutMs);
}
} // namespace

void CaptureWidget::grabDesktop()
{
    closeCovers();
    outputShots.clear();
    activeOutput = -1;
    grabError.clear();
    if (Session::isWayland()) {
        grabOutputs(QGuiApplication::screens());
        if (!grabError.isEmpty()) return;
        grabWindowRects();
        return;
    }
    const QVector<ScreenShot> shots = grabAllScreens();
    grabError = grabFailure(shots);
    if (!grabError.isEmpty()) return;
    QVector<QRect> geometries;
    for (const ScreenShot &s : shots)
        geometries << s.geometry;
    desktopRect = unitedDesktopRect(geometries);
    // Each screen's own pixels, at the highest scale among them (the frozen pixmap carries it as its
    // device pixel ratio); the overlay keeps working in logical coordinates.
    screenPixmap = composeDesktop(desktopRect, shots);
    frozenScreens = screenAreas(desktopRect, shots);
    // Implicitly shared: no pixel copy until a tool paints into the canvas.
    screenImage = screenPixmap.toImage();
    canvasPixmap = screenPixmap;
    // With the picture, so that the rectangles a click selects match what it shows.
    grabWindowRects();
}

void CaptureWidget::resetAnnotations()
{
    items.clear();
    itemEditor.clearSelection();
    history.clear();
    abandonPolygon();
}

void CaptureWidget::resetGestureState()
{
    drawing = false;
    typingText = false;
    editedText = nullptr;
    editedTextIndex = -1;
    stroke.clearStroke();
    tabletActive = false;
    selectionDragging = false;
    pressMoved = false;
    pressShift = false;
    resetElements();
    dragZone = Zone::None;
    dragStartSelection = QRect();
    dragStartPoints.clear();
    itemEditor.reset();
    polygonPoints.clear();
    ++textSession;
    if (textEditor) {
        textEditor->hide();
        textEditor->clear();
    }
}

QRect CaptureWidget::loupeScreen() const
{
    const QScreen *screen = QGuiApplication::screenAt(mapToGlobal(currentPos));
    if (!screen) return rect();
    return screen->geometry().translated(-desktopRect.topLeft()) & rect();
}

void CaptureWidget::abandonPolygon()
{
    // A polygon left unfinished must not continue into the next one, nor stay on the screen.
    if (!polygonPoints.isEmpty()) update();
    polygonPoints.clear();
    if (currentTool == Tool::Polygon) drawing = false;
}

void CaptureWidget::showOverlay()
{
    // Geometry before the first map: a window manager may otherwise keep the default size.
    if (activeOutput >= 0)
        placeOnOutput(this, desktopRect);
    else
        setGeometry(desktopRect);
    showUpdatePending = true;
    paintedWholeSinceShow = false;
    show();
    setGeometry(desktopRect);
    raise();
    activateWindow();
    // No window manager hands the overlay the keyboard: it takes it once it is on the screen.
    WindowHelpers::takeFocus(this, kLauncherHideTimeoutMs * 5);
    // Hidden and shown again for a new capture, the window may keep the system's focus without
    // any activation reaching Qt.
    if (QApplication::activeWindow() != this) QApplication::setActiveWindow(this);
    setFocus(Qt::ActiveWindowFocusReason);
}

QPointer<QWidget> CaptureWidget::freezeDesktop()
{
    if (textServices) textServices->cancelForCapture(captureSerial);
    ++captureSerial;
    resetGestureState();
    hideOverlayBeforeGrab(this, toolbar);
    hideLauncherBeforeGrab(floatWindow);
    board = Board::Screen;
    const QPointer<QWidget> lens = MagnifierWidget::stepAsideForGrab(kLauncherHideTimeoutMs);
    grabDesktop();
    return lens;
}

void CaptureWidget::keepLensAside(const QPointer<QWidget> &lens)
{
    QWidget *target = lens.data();
    if (!target) {
        MagnifierWidget *open = MagnifierWidget::current();
        if (open && open->isVisible()) target = open;
    }
    if (!target) return;
    target->hide();
    lensAside = target;
}

void CaptureWidget::startCapture()
{
    highlighter = false;
    longShotRequested = false;
    const QPointer<QWidget> lens = freezeDesktop();
    if (!grabError.isEmpty()) {
        failCapture(lens);
        return;
    }

    freeForm = false;
    phase = Selecting;
    currentTool = Tool::Select;
    selection = QRect();
    freePath = QPainterPath();
    freePoints.clear();
    resetAnnotations();

    if (toolbar) toolbar->hide();
    showCovers();
    showOverlay();
    keepLensAside(lens);
    // The loupe and the colour under it follow the real pointer from the first paint on.
    currentPos = mapFromGlobal(QCursor::pos());
    hoverTarget = windowSnap.indexAt(currentPos);

    // Kept: the same pixmap lets the platform reuse the cursor it made last time, and Qt's pixmap
    // cache, which would keep the decoded picture, is emptied at the end of every capture.
    const int side = int(logicalDpiX() * 25 / 96);
    if (selectingCursorSide != side) {
        selectingCursorSide = side;
        selectingCursor = QCursor(QPixmap(QStringLiteral(":/res/mouse.png"))
                                      .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                                  0, 0);
    }
    setCursor(selectingCursor);
    update();
}

void CaptureWidget::startFullScreenCapture()
{
    longShotRequested = false;
    const QPointer<QWidget> lens = freezeDesktop();
    if (!grabError.isEmpty()) {
        failCapture(lens);
        return;
    }

    phase = Selected;
    freeForm = false;
    currentTool = Tool::Pen;
    selection = QRect(QPoint(0, 0), desktopRect.size());
    freePath = QPainterPath();
    freePoints.clear();
    resetAnnotations();

    showCovers();
    showOverlay();
    keepLensAside(lens);
    currentPos = mapFromGlobal(QCursor::pos());
    placeFullScreenToolbar();
    setCursor(Qt::ArrowCursor);
    update();
}

void CaptureWidget::failCapture(const QPointer<QWidget> &lens)
{
    // A picture that is not the screen would be worse than none: the user is told why instead.
    const QString why = grabError;
    qWarning("snipora: the screen could not be grabbed: %s", qPrintable(why));
    if (lens) lens->show();
    emit captureFailed(why);
    endCapture();
    showAutoCloseMessage(tr("截屏失败：") + why, kGrabFailureMessageMs);
}

void CaptureWidget::endCapture()
{
    // A request of this capture would otherwise answer into whatever capture comes next.
    if (textServices) textServices->cancelForCapture(captureSerial);
    commitText();
    resetGestureState();
    if (toolbar) toolbar->hide();
    closeCovers();
    hide();
    longShotRequested = false;
    releaseCapturePictures();
    if (lensAside) lensAside->show();
    lensAside.clear();
    if (SettingsStore::read(SettingKey::FloatWindow).toBool() && floatWindow) floatWindow->show();
    emit captureEnded();
}

void CaptureWidget::releaseCapturePictures()
{
    // A resident process waits far longer than it captures: nothing of the frozen desktop, its
    // annotations or their history outlives the capture. The grab keeps its shared-memory segment
    // (the next frozen picture's memory); the hidden overlay keeps its backing store for a while.
    // Both are written in full by every capture, and mapping them afresh is what made a capture
    // slow to appear.
    const quint64 capture = captureSerial;
    QTimer::singleShot(kBackingStoreKeptMs, this, [this, capture] {
        if (isVisible() || capture != captureSerial) return;
        if (QBackingStore *store = backingStore()) store->resize(QSize(1, 1));
    });
    screenPixmap = QPixmap();
    outputShots.clear();
    screenImage = QImage();
    canvasPixmap = QPixmap();
    items.clear();
    itemEditor.clearSelection();
    history.reset();
    dimmedCanvas.invalidate();
    // Qt caches an icon's pixmaps under that icon's own key, so the icons of every toolbar, colour
    // swatch and save dialog made for a capture would stay cached after their widgets are gone.
    QPixmapCache::clear();
    ProcessMemory::returnFreedMemory();
}

void CaptureWidget::startCaptureMode(CaptureMode mode)
{
    freeFormRequested = mode == CaptureMode::FreeForm;
    if (mode == CaptureMode::FullScreen)
        startFullScreenCapture();
    else
        startCapture();
    // After the start, which drops any earlier request.
    longShotRequested = mode == CaptureMode::LongShot;
}

bool CaptureWidget::selectionIsWholeOverlay() const
{
    return selection == QRect(QPoint(0, 0), desktopRect.size());
}
