#pragma once

#include <QString>
#include <functional>

class QWidget;

// Answers of the quit boxes, by button index.
enum class TrayQuitChoice { Dismissed = -1, RunInBackground = 0, Quit = 1 };
enum class FloatQuitChoice { Dismissed = -1, Hide = 0, Quit = 1, Cancel = 2 };

// What quitting would take away: the pins on the desktop and how many of them hold marks that
// were never saved or copied.
struct QuitLosses {
    int pins = 0;
    int unsavedPins = 0;
};
// The line the quit question adds for them; empty when nothing would be lost.
QString quitLossText(const QuitLosses &losses);

// One quit question at a time: asking while one is open brings that one to the front and gives
// Dismissed.
// "后台运行" / "退出", asked from the tray menu.
TrayQuitChoice askQuitFromTray(QWidget *parent, const QuitLosses &losses = {});
// "隐藏" / "退出" / "取消", asked from the launcher menu and by the quit hotkey.
FloatQuitChoice askQuitFromFloat(QWidget *parent, const QuitLosses &losses = {});

// The tray menu's quit item: ends the process at once on "退出".
void confirmQuitFromTray(QWidget *controller, const QuitLosses &losses = {});
// The launcher menu's quit item: "隐藏" hides the launcher until the next capture ends.
void confirmQuitFromFloat(QWidget *controller, QWidget *floatWindow, const QuitLosses &losses = {});

enum class SettingsEntry {
    Tray,     // applies the settings only after the dialog closes
    Launcher, // also applies every successful save at once
    Toolbar,
};

// Builds the settings dialog under the controller with the hotkeys withdrawn, runs it modally,
// then reloads the settings whatever the outcome.
void openSettingsDialog(QWidget *controller, SettingsEntry entry,
                        const std::function<void()> &unregisterHotkeys,
                        const std::function<void()> &loadSettings);

// "隐藏浮窗": stores floatWindow as switched off through an unshown dialog, then hides the launcher.
void hideFloatWindowForGood(QWidget *controller, QWidget *floatWindow);
