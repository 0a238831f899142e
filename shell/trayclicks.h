#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QTimer;

// Tells a single click on the tray icon from a double click. The icon reports every left press
// at once and a double click only with the second press; acting on the first press would open
// the overlay under the second one. So a single click waits for the double-click time.
class TrayClicks : public QObject
{
    Q_OBJECT
public:
    explicit TrayClicks(QObject *parent = nullptr);

    void activate(QSystemTrayIcon::ActivationReason reason);
    // Drops a single click that is still waiting.
    void reset();
    bool singleClickPending() const;

signals:
    void singleClicked();
    void doubleClicked();

private:
    QTimer *singleClickTimer = nullptr;
};
