/*
 * Shows a message that needs no click: the event loop inside exec() lets the timer fire, which
 * accepts the box and ends the call.
 */
#include "shell/autoclosemessage.h"

#include <QMessageBox>
#include <QTimer>

void showAutoCloseMessage(const QString &text, int msec)
{
    QMessageBox box;
    box.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    box.setText(text);
    box.setStyleSheet(QStringLiteral("QLabel{font-size:11pt;color:#0000AC;}"));
    box.setStandardButtons(QMessageBox::NoButton);
    QTimer::singleShot(msec, &box, &QMessageBox::accept);
    box.exec();
}
