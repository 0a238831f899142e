// Grabbing the desktop, starting and ending a capture.
#include "capture/capturewidget.h"
#include "capture/desktopgrab.h"
#include "platform/windowhelpers.h"
#include "services/textservicesflow.h"
#include "settings/settingsstore.h"
#include "shell/floatwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>

namespace
{
// Hiding is asynchronous under a window manager: grabbing at once could freeze the launcher's
// frame into the picture.
constexpr int kLauncherHideTimeoutMs = 100;

void hideLauncherBeforeGrab(QWidget *launcher)
{
    WindowHelpers::hideAndWait(launcher, kLauncherHideTimeoutMs);
}
} // namespace

void CaptureWidget::grabDesktop()
{
    const QVector<ScreenShot> shots = grabAllScreens();
    QVector<QRect> geometries;
    for (const ScreenShot &s : shots)
        geometries << s.geometry;
    desktopRect = unitedDesktopRect(geometries);
    screenPixmap = composeDesktop(desktopRect, shots);
    // Implicitly shared: no pixel copy until a tool paints into the canvas.
    screenImage = screenPixmap.toImage();
    canvasPixmap = screenPixmap;
}

void CaptureWidget::resetAnnotations()
{
    items.clear();
    selectedItems.clear();
    selectionBounds = QRect();
    rubberBanding = false;
    history.clear();
    abandonPolygon();
}

void CaptureWidget::abandonPolygon()
{
    // A polygon left unfinished must not continue into the next one.
    polygonPoints.clear();
    if (currentTool == Tool::Polygon) drawing = false;
}

void CaptureWidget::showOverlay()
{
    // Geometry before the first map: a window manager may otherwise keep the default size.
    setGeometry(desktopRect);
    show();
    setGeometry(desktopRect);
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void CaptureWidget::startCapture()
{
    if (textServices) textServices->cancelForCapture(captureSerial);
    ++captureSerial;
    hideLauncherBeforeGrab(floatWindow);
    highlighter = false;
    board = 0;
    grabDesktop();

    freeForm = false;
    phase = Selecting;
    currentTool = Tool::Select;
    drawing = false;
    dragZone = 0;
    tabletActive = false;
    selection = QRect();
    freePath = QPainterPath();
    freePoints.clear();
    hitVertex = -1;
    resetAnnotations();

    if (toolbar) toolbar->hide();
    showOverlay();

    const int side = int(logicalDpiX() * 25 / 96);
    QPixmap cursorPixmap = QPixmap(QStringLiteral(":/res/mouse.png"))
                               .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setCursor(QCursor(cursorPixmap, 0, 0));
    update();
}

void CaptureWidget::startFullScreenCapture()
{
    if (textServices) textServices->cancelForCapture(captureSerial);
    ++captureSerial;
    hideLauncherBeforeGrab(floatWindow);
    board = 0;
    grabDesktop();

    phase = Selected;
    freeForm = false;
    currentTool = Tool::Pen;
    selection = QRect(QPoint(0, 0), desktopRect.size());
    freePath = QPainterPath();
    freePoints.clear();
    resetAnnotations();

    showOverlay();
    if (toolbar) {
        const QRect primary = QGuiApplication::primaryScreen()->geometry().translated(-desktopRect.topLeft());
        const int x = (primary.left() + primary.right()) / 2 - toolbar->width() / 2;
        toolbar->move(x, selection.bottom() - toolbar->height());
        toolbar->show();
        toolbar->raise();
    }
    setCursor(Qt::ArrowCursor);
    update();
}

void CaptureWidget::endCapture()
{
    // A request of this capture would otherwise answer into whatever capture comes next.
    if (textServices) textServices->cancelForCapture(captureSerial);
    commitText();
    if (toolbar) toolbar->hide();
    hide();
    if (SettingsStore::read(SettingKey::FloatWindow).toBool() && floatWindow) floatWindow->show();
    emit captureEnded();
}

void CaptureWidget::startCaptureMode(bool freeFormMode)
{
    freeFormRequested = freeFormMode;
    startCapture();
}

bool CaptureWidget::selectionIsWholeOverlay() const
{
    return selection == QRect(QPoint(0, 0), desktopRect.size());
}
