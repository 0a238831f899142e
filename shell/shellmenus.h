#pragma once

#include <QPoint>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

class QMenu;

// What the tray and launcher menu items do; the controller fills one per menu.
struct ShellActions {
    std::function<void()> quickCapture;      // clear freeFormRequested, startCapture
    std::function<void()> fullScreenCapture; // clear freeFormRequested, startFullScreenCapture
    std::function<void()> freeCapture;       // set freeFormRequested, startCapture
    std::function<void()> longCapture;       // a selection, then the long screenshot of it
    std::function<void()> openMagnifier;
    std::function<void()> openSettings;
    std::function<void()> hideFloatWindow; // launcher menu only
    std::function<void()> quit;
};

QString shellMenuStyleSheet();

// The tray menu: built once into the given menu.
void fillTrayMenu(QMenu *menu, const ShellActions &actions);

// The launcher menu, parentless; runLauncherMenu builds it, runs it at pos and discards it.
std::unique_ptr<QMenu> buildLauncherMenu(const ShellActions &actions);
void runLauncherMenu(const QPoint &globalPos, const ShellActions &actions);

enum class TrayAction {
    None,
    Capture,          // startCapture, keeping freeFormRequested
    FullScreenCapture // clear freeFormRequested, startFullScreenCapture
};

TrayAction trayActionFor(QSystemTrayIcon::ActivationReason reason);
