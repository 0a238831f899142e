// Construction, settings and the resident parts of the controller.
#include "capture/capturewidget.h"
#include "capture/outputcover.h"
#include "longshot/longshotsession.h"
#include "magnifier/magnifierwidget.h"
#include "pin/pinwidget.h"
#include "platform/windowhelpers.h"
#include "services/libretranslateapi.h"
#include "services/localocrapi.h"
#include "services/textservicesflow.h"
#include "services/trwebocrapi.h"
#include "settings/settingsstore.h"
#include "settings/uilanguage.h"
#include "shell/floatwindow.h"
#include "shell/shellmenus.h"
#include "shell/shellprompts.h"
#include "shell/trayclicks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <memory>

CaptureWidget::CaptureWidget(QWidget *parent, bool openFirstCapture) : QWidget(parent)
{
    trayIcon = new QSystemTrayIcon(this);
    trayMenu = new QMenu;

    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    WindowHelpers::makeUnmanaged(this);
    qApp->installEventFilter(this); // dialogs opened over the overlay, see eventFilter
    setAttribute(Qt::WA_MouseTracking);
    // Every repaint covers its whole area, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    initServices();
    initFloatWindow();
    loadSettings();
    createTextEditor();
    initToolbar();
    initTray();

    if (openFirstCapture) {
        activateWindow();
        startCaptureMode(CaptureMode::Region);
    } else {
        endCapture(); // idle: the launcher as after a capture
    }
    constructing = false;
}

CaptureWidget::~CaptureWidget()
{
    unregisterHotkeys();
    if (floatWindow) floatWindow->deleteLater();
    // Covers are top-level windows of their own; each holds an output's picture.
    for (const QPointer<OutputCover> &cover : qAsConst(covers))
        delete cover.data();
}

void CaptureWidget::loadSettings()
{
    auto store = SettingsStore::open();
    const QColor color =
        SettingsStore::parseColor(SettingsStore::read(*store, SettingKey::DefaultColor).toString());
    const int width =
        SettingsStore::usableWidth(SettingsStore::read(*store, SettingKey::DefaultWidth).toString());
    // A pen changed during this capture stays unless the defaults themselves changed: a dialog
    // closed without saving must change nothing.
    if (color != storedColor) currentColor = storedColor = color;
    if (width != storedWidth) penWidth = storedWidth = width;
    applyServiceSettings(*store);
    const bool showLauncher = SettingsStore::read(*store, SettingKey::FloatWindow).toBool();
    // While a capture is open the launcher stays hidden; it appears when the capture ends (also
    // the first one, started during construction).
    if (floatWindow && (!showLauncher || !(constructing || isVisible())))
        floatWindow->setVisible(showLauncher);
    unregisterHotkeys();
    registerHotkeys();
    emit updateInfo();
    update();
}

void CaptureWidget::initServices()
{
    ocrClient = new TrWebOcrAPI(this);
    translateClient = new LibreTranslateAPI(this);
    textServices = new TextServicesFlow(ocrClient, translateClient, this);
    // The language the interface speaks now; a changed choice takes effect at the next start.
    textServices->setInterfaceLanguage(
        UiLanguageChoice::resolve(SettingsStore::read(SettingKey::UiLanguage).toString(),
                                  UiLanguageChoice::fromEnvironment()) == UiLanguage::English
            ? QStringLiteral("en")
            : QStringLiteral("zh"));
    textServices->setLocalEngine(new LocalOcrAPI(this));
    // An answer ends only the capture that asked for it.
    connect(textServices, &TextServicesFlow::captureFinished, this, [this](quint64 capture) {
        if (capture != 0 && capture == captureSerial) endCapture();
    });
    connect(textServices, &TextServicesFlow::busyChanged, this, &CaptureWidget::showTextBusy);
    connect(this, &CaptureWidget::closeShowRes, textServices, &TextServicesFlow::closeShowRes);
    connect(textServices, &TextServicesFlow::translateSelectionRequested, this, [this] {
        if (textServices->isBusy()) return;
        emit closeShowRes();
        const QPixmap shot = renderSelection();
        if (!shot.isNull())
            textServices->recognize(shot.toImage(), true, true, isVisible() ? captureSerial : 0);
    });

    longShot = new LongShotSession(this);
    // A lens that shows up in grabs would be in every frame, right where the wheel turns: it stays
    // aside for the whole recording.
    auto lensAside = std::make_shared<QPointer<MagnifierWidget>>();
    connect(longShot, &LongShotSession::aboutToStart, this, [this, lensAside] {
        if (toolbar) toolbar->hide();
        // Gone from the screen before the first grab, so that no frame shows the overlay.
        WindowHelpers::hideAndWait(this, 500);
        *lensAside = MagnifierWidget::stepAsideForGrab(500);
    });
    connect(longShot, &LongShotSession::finished, this, [this, lensAside] {
        if (*lensAside) (*lensAside)->show();
        lensAside->clear();
        endCapture();
    });
}

void CaptureWidget::applyServiceSettings(const QSettings &store)
{
    translateClient->setApiKey(SettingsStore::read(store, SettingKey::ApiKey).toString());
    ocrClient->setApiUrl(SettingsStore::read(store, SettingKey::OcrServerUrl).toString());
    textServices->localEngine()->setLanguages(
        SettingsStore::read(store, SettingKey::OcrLanguages).toString());
    translateClient->setBaseUrl(SettingsStore::read(store, SettingKey::TranslateServerUrl).toString());
    ServiceLimits limits;
    limits.timeoutMs = SettingsStore::serviceTimeoutSeconds(store) * 1000;
    textServices->setLimits(limits);
}

ShellActions CaptureWidget::shellActions()
{
    ShellActions a;
    a.quickCapture = [this] { startCaptureMode(CaptureMode::Region); };
    a.fullScreenCapture = [this] { startCaptureMode(CaptureMode::FullScreen); };
    a.freeCapture = [this] { startCaptureMode(CaptureMode::FreeForm); };
    a.longCapture = [this] { startCaptureMode(CaptureMode::LongShot); };
    a.openMagnifier = [] { MagnifierWidget::openMagnifier(); };
    a.quit = [this] { confirmQuitFromTray(this, PinWidget::quitLosses()); };
    return a;
}

void CaptureWidget::initFloatWindow()
{
    floatWindow = new FloatWindow;
    connect(floatWindow, &FloatWindow::singleClicked, this,
            [this] { startCaptureMode(CaptureMode::Region); });
    connect(floatWindow, &FloatWindow::doubleClicked, this,
            [this] { startCaptureMode(CaptureMode::FullScreen); });
    connect(floatWindow, &FloatWindow::rightClicked, this, [this] {
        ShellActions a = shellActions();
        a.openSettings = [this] { openSettingsDialog(SettingsEntry::Launcher); };
        a.hideFloatWindow = [this] { hideFloatWindowForGood(this, floatWindow); };
        a.quit = [this] { confirmQuitFromFloat(this, floatWindow, PinWidget::quitLosses()); };
        runLauncherMenu(QCursor::pos(), a);
    });
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    floatWindow->placeAtStoredPosition(QPoint(primary.right() - 70, primary.bottom() - 100));
}

void CaptureWidget::initTray()
{
    if (trayMenu) {
        ShellActions a = shellActions();
        a.openSettings = [this] { openSettingsDialog(SettingsEntry::Tray); };
        fillTrayMenu(trayMenu, a);
    }
    trayIcon->setIcon(QIcon(QStringLiteral(":/res/logo.png")));
    trayIcon->setToolTip(tr("Snipora助手，单击截图，双击全屏截图"));
    if (trayMenu) trayIcon->setContextMenu(trayMenu);
    trayIcon->setVisible(true);
    auto *clicks = new TrayClicks(trayIcon);
    connect(trayIcon, &QSystemTrayIcon::activated, clicks, &TrayClicks::activate);
    connect(clicks, &TrayClicks::singleClicked, this, [this] {
        // The one entry that keeps the free-form request: a single click repeats the mode the
        // last menu item, launcher click or hotkey chose. A capture begun by a hotkey while the
        // click waited wins.
        if (!isVisible()) startCapture();
    });
    connect(clicks, &TrayClicks::doubleClicked, this, [this] { startCaptureMode(CaptureMode::FullScreen); });
}

void CaptureWidget::openSettingsDialog(SettingsEntry entry)
{
    endGesture();
    ::openSettingsDialog(
        this, entry, [this] { unregisterHotkeys(); }, [this] { loadSettings(); });
}

void CaptureWidget::startLongCapture()
{
    endGesture();
    if (!hasSelection()) return;
    bool ok = false;
    const int limit = SettingsStore::read(SettingKey::LongShotHeightLimit).toInt(&ok);
    longShot->setHeightLimit(ok && limit > 0 ? qBound(SettingsStore::kMinLongShotHeightLimit, limit, SettingsStore::kMaxLongShotHeightLimit)
                                            : 20000);
    // The first frame is the region as frozen when the capture began, before any wheel could move
    // the page: the screen's own pixels, as the later grabs have them; only where the region lies on
    // screens of one scale.
    QImage first;
    qreal low = 0.0, high = 0.0;
    for (const ScreenArea &s : qAsConst(frozenScreens)) {
        if (!s.rect.intersects(selection)) continue;
        low = low == 0.0 ? s.scale : qMin(low, s.scale);
        high = qMax(high, s.scale);
    }
    if (high > 0.0 && qFuzzyCompare(low, high))
        first = renderFrozenArea(screenPixmap, frozenScreens, selection, high).toImage();
    longShot->setLogicalOutput(SettingsStore::read(SettingKey::LogicalSizeOutput).toBool());
    longShot->start(selection.translated(desktopRect.topLeft()), first);
}
