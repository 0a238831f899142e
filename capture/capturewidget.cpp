// Construction, settings and the resident parts of the controller.
#include "capture/capturewidget.h"
#include "longshot/longshotsession.h"
#include "magnifier/magnifierwidget.h"
#include "services/libretranslateapi.h"
#include "services/localocrapi.h"
#include "services/textservicesflow.h"
#include "services/trwebocrapi.h"
#include "settings/settingsstore.h"
#include "shell/floatwindow.h"
#include "shell/shellmenus.h"
#include "shell/shellprompts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTextEdit>

CaptureWidget::CaptureWidget(QWidget *parent) : QWidget(parent)
{
    trayIcon = new QSystemTrayIcon(this);
    trayMenu = new QMenu;

    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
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

    activateWindow();
    startCapture();
    constructing = false;
}

CaptureWidget::~CaptureWidget()
{
    unregisterHotkeys();
    if (floatWindow) floatWindow->deleteLater();
}

void CaptureWidget::loadSettings()
{
    auto store = SettingsStore::open();
    currentColor =
        SettingsStore::parseColor(SettingsStore::read(*store, SettingKey::DefaultColor).toString());
    penWidth = SettingsStore::parseWidth(SettingsStore::read(*store, SettingKey::DefaultWidth).toString());
    applyServiceSettings(*store);
    const bool showLauncher = SettingsStore::read(*store, SettingKey::FloatWindow).toBool();
    // During construction the first capture would hide the launcher again at once; it appears
    // when that capture ends, so showing it now would only delay the first overlay.
    if (floatWindow && !(constructing && showLauncher)) floatWindow->setVisible(showLauncher);
    unregisterHotkeys();
    registerHotkeys();
    update();
}

void CaptureWidget::initServices()
{
    ocrClient = new TrWebOcrAPI(this);
    translateClient = new LibreTranslateAPI(this);
    textServices = new TextServicesFlow(ocrClient, translateClient, this);
    textServices->setLocalEngine(new LocalOcrAPI(this));
    connect(textServices, &TextServicesFlow::captureFinished, this, &CaptureWidget::endCapture);
    connect(this, &CaptureWidget::closeShowRes, textServices, &TextServicesFlow::closeShowRes);
    connect(textServices, &TextServicesFlow::translateSelectionRequested, this, [this] {
        emit closeShowRes();
        const QPixmap shot = renderSelection();
        if (!shot.isNull()) textServices->recognize(shot.toImage(), true);
    });

    longShot = new LongShotSession(this);
    connect(longShot, &LongShotSession::aboutToStart, this, [this] {
        if (toolbar) toolbar->hide();
        hide();
    });
    connect(longShot, &LongShotSession::finished, this, &CaptureWidget::endCapture);
}

void CaptureWidget::applyServiceSettings(const QSettings &store)
{
    translateClient->setApiKey(SettingsStore::read(store, SettingKey::ApiKey).toString());
    ocrClient->setApiUrl(SettingsStore::read(store, SettingKey::OcrServerUrl).toString());
    textServices->localEngine()->setLanguages(
        SettingsStore::read(store, SettingKey::OcrLanguages).toString());
    translateClient->setBaseUrl(SettingsStore::read(store, SettingKey::TranslateServerUrl).toString());
}

ShellActions CaptureWidget::shellActions()
{
    ShellActions a;
    a.quickCapture = [this] {
        freeFormRequested = false;
        startCapture();
    };
    a.fullScreenCapture = [this] {
        freeFormRequested = false;
        startFullScreenCapture();
    };
    a.freeCapture = [this] {
        freeFormRequested = true;
        startCapture();
    };
    a.openMagnifier = [] { MagnifierWidget::openMagnifier(); };
    a.quit = [this] { confirmQuitFromTray(this); };
    return a;
}

void CaptureWidget::initFloatWindow()
{
    floatWindow = new FloatWindow;
    connect(floatWindow, &FloatWindow::singleClicked, this, [this] {
        freeFormRequested = false;
        startCapture();
    });
    connect(floatWindow, &FloatWindow::doubleClicked, this, [this] {
        freeFormRequested = false;
        startFullScreenCapture();
    });
    connect(floatWindow, &FloatWindow::rightClicked, this, [this] {
        ShellActions a = shellActions();
        a.openSettings = [this] { openSettingsDialog(SettingsEntry::Launcher); };
        a.hideFloatWindow = [this] { hideFloatWindowForGood(this, floatWindow); };
        a.quit = [this] { confirmQuitFromFloat(this, floatWindow); };
        runLauncherMenu(QCursor::pos(), a);
    });
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    floatWindow->move(primary.right() - 70, primary.bottom() - 100);
}

void CaptureWidget::initTray()
{
    if (trayMenu) {
        ShellActions a = shellActions();
        a.openSettings = [this] { openSettingsDialog(SettingsEntry::Tray); };
        fillTrayMenu(trayMenu, a);
    }
    trayIcon->setIcon(QIcon(QStringLiteral(":/res/logo.png")));
    trayIcon->setToolTip(QStringLiteral("Snipora助手，单击截图，双击全屏截图"));
    if (trayMenu) trayIcon->setContextMenu(trayMenu);
    trayIcon->setVisible(true);
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (trayActionFor(reason)) {
        case TrayAction::Capture:
            startCapture();
            break;
        case TrayAction::FullScreenCapture:
            freeFormRequested = false;
            startFullScreenCapture();
            break;
        case TrayAction::None:
            break;
        }
    });
}

void CaptureWidget::openSettingsDialog(SettingsEntry entry)
{
    ::openSettingsDialog(
        this, entry, [this] { unregisterHotkeys(); }, [this] { loadSettings(); });
}

void CaptureWidget::startLongCapture()
{
    if (!hasSelection()) return;
    longShot->start(selection.translated(desktopRect.topLeft()));
}
