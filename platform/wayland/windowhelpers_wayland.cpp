#include "platform/wayland/waylandplatform.h"

#include "platform/wayland/portalshortcuts.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace WaylandPlatform
{
namespace
{
QElapsedTimer &lastHide()
{
    static QElapsedTimer timer;
    return timer;
}

// Every hide of one of our windows is timed: the compositor may go on showing the surface for a
// while after it is unmapped, and a screen copy taken meanwhile would hold it.
class HideWatch : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            lastHide().start();
        return false;
    }
};

void watchHides()
{
    static HideWatch *watch = nullptr;
    if (watch || !qApp) return;
    watch = new HideWatch;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
}
} // namespace

void makeUnmanaged(QWidget *window)
{
    watchHides();
    // No client places its own surface: the overlay asks for the full screen of the output its
    // geometry lies on (QWindow follows the geometry to that screen) and the compositor gives
    // it exactly that output's size, without decoration or tiling.
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->setWindowState(window->windowState() | Qt::WindowFullScreen);
}

void hideAndWait(QWidget *window)
{
    const bool wasVisible = window->isVisible();
    window->hide();
    // A round trip: the compositor has handled the unmap before anyone grabs the screen.
    if (!wasVisible) return;
    QGuiApplication::sync();
    lastHide().start();
}

qint64 msSinceLastHide()
{
    return lastHide().isValid() ? lastHide().elapsed() : -1;
}

bool registerHotkey(QWidget *owner, int id, unsigned modifiers, unsigned virtualKey,
                    const QString &description)
{
    return PortalShortcuts::registerHotkey(owner, id, modifiers, virtualKey, description);
}

void unregisterHotkey(QWidget *owner, int id)
{
    PortalShortcuts::unregisterHotkey(owner, id);
}
} // namespace WaylandPlatform
