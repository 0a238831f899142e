/*
 * Holds back a tray icon's single click for the system's double-click interval, so singleClicked
 * is emitted only if no double click, menu or reset stops the timer first.
 */
#include "shell/trayclicks.h"
#include "shell/shellmenus.h"

#include <QApplication>
#include <QTimer>

TrayClicks::TrayClicks(QObject *parent) : QObject(parent)
{
    singleClickTimer = new QTimer(this);
    singleClickTimer->setSingleShot(true);
    connect(singleClickTimer, &QTimer::timeout, this, &TrayClicks::singleClicked);
}

void TrayClicks::activate(QSystemTrayIcon::ActivationReason reason)
{
    switch (trayActionFor(reason)) {
    case TrayAction::Capture:
        // Starting a running timer restarts it, so two quick Capture activations still give one
        // singleClicked.
        singleClickTimer->start(QApplication::doubleClickInterval());
        break;
    case TrayAction::FullScreenCapture:
        singleClickTimer->stop();
        emit doubleClicked();
        break;
    case TrayAction::None:
        // The context menu (or another button) came after the click: it was no capture.
        singleClickTimer->stop();
        break;
    }
}

void TrayClicks::reset()
{
    singleClickTimer->stop();
}

bool TrayClicks::singleClickPending() const
{
    return singleClickTimer->isActive();
}
