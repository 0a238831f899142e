#pragma once

#include <QByteArray>
#include <QString>

class QObject;

// Dialogs of ours get the keyboard when they open over one of our windows. sway shows such a
// dialog over a full-screen window (its parent) but leaves the keyboard where it was, and a
// Wayland client cannot take it: sway is asked through its IPC socket to focus the dialog once
// it is on the screen. Other compositors focus a new dialog themselves.
namespace DialogFocus
{
// Watches every window of the application from now on; does nothing outside sway.
void install(QObject *application);
// sway's command that focuses our window with that exact title.
QByteArray focusCommand(qint64 pid, const QString &title);
// One message of sway's IPC: magic, payload length, type (0: run commands), payload.
QByteArray ipcMessage(quint32 type, const QByteArray &payload);
// True when sway's answer to a command says it found and focused the window.
bool commandSucceeded(const QByteArray &answer);
} // namespace DialogFocus
