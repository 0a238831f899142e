#include "platform/screengrab.h"
#include "platform/session.h"
#include "platform/wayland/portalscreenshot.h"
#include "platform/wayland/screencopy.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtDebug>

namespace
{
ScreenGrab::Method lastScreenMethod = ScreenGrab::Method::None;

// SNIPORA_WAYLAND_GRAB=portal or =screencopy restricts the grab to one way, for a compositor
// whose screen-copy misbehaves (and for comparing the two).
bool allowed(const char *way)
{
    const QByteArray chosen = qgetenv("SNIPORA_WAYLAND_GRAB");
    return chosen.isEmpty() || chosen == way;
}

QImage throughPortal(QScreen *screen)
{
    QRect desktop;
    for (const QScreen *s : QGuiApplication::screens())
        desktop |= s->geometry();
    QString error;
    const QImage whole = PortalScreenshot::grabDesktop(10000, &error);
    if (whole.isNull()) {
        qWarning("snipora: screen grab through the desktop portal failed: %s", qPrintable(error));
        return QImage();
    }
    const QRect area = PortalScreenshot::screenArea(whole.size(), desktop, screen->geometry());
    if (area.isEmpty()) return QImage();
    return whole.copy(area).convertToFormat(QImage::Format_RGB32);
}
} // namespace

namespace ScreenGrab
{
QImage grabScreen(QScreen *screen)
{
    lastScreenMethod = Method::None;
    if (!screen || !Session::isWayland()) return QImage();
    if (allowed("screencopy")) {
        QImage image = ScreenCopy::grabOutput(screen->geometry().topLeft(), 5000);
        if (!image.isNull()) {
            lastScreenMethod = Method::ScreenCopy;
            return image;
        }
    }
    if (allowed("portal")) {
        QImage image = throughPortal(screen);
        if (!image.isNull()) {
            lastScreenMethod = Method::Portal;
            return image;
        }
    }
    return QImage();
}

Method lastScreenGrabMethod()
{
    return lastScreenMethod;
}
} // namespace ScreenGrab
