#include "platform/screengrab.h"
#include "platform/session.h"
#include "platform/wayland/kwinscreenshot.h"
#include "platform/wayland/portalscreenshot.h"
#include "platform/wayland/screencopy.h"
#include "platform/wayland/waylandplatform.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QtDebug>

namespace
{
ScreenGrab::Method lastScreenMethod = ScreenGrab::Method::None;
QString lastScreenError;

// SNIPORA_WAYLAND_GRAB=portal, =kwin or =screencopy restricts the grab to one way, for a compositor
// whose screen-copy misbehaves (and for comparing the two).
bool allowed(const char *way)
{
    const QByteArray chosen = qgetenv("SNIPORA_WAYLAND_GRAB");
    return chosen.isEmpty() || chosen == way;
}

// The portal gives the whole desktop in one picture: one request serves every screen asked for.
QVector<QImage> throughPortal(const QList<QScreen *> &screens)
{
    QRect desktop;
    for (const QScreen *s : QGuiApplication::screens())
        desktop |= s->geometry();
    qreal rate = 0;
    for (const QScreen *s : screens)
        rate = qMax(rate, s->refreshRate());
    if (const int wait = PortalScreenshot::settleDelayMs(WaylandPlatform::msSinceLastHide(), rate))
        QThread::msleep(ulong(wait));
    QString error;
    const QImage whole = PortalScreenshot::grabDesktop(10000, &error);
    if (whole.isNull()) {
        qWarning("snipora: screen grab through the desktop portal failed: %s", qPrintable(error));
        lastScreenError = error;
        return QVector<QImage>(screens.size());
    }
    QVector<QImage> images;
    for (const QScreen *screen : screens) {
        const QRect area = PortalScreenshot::screenArea(whole.size(), desktop, screen->geometry());
        images << (area.isEmpty() ? QImage() : whole.copy(area).convertToFormat(QImage::Format_RGB32));
    }
    return images;
}
// sway goes on drawing a window it has unmapped until the rearrangement that follows is done,
// which waits for every client's answer for up to 200 ms: a screen copy taken sooner can show
// our overlay or launcher. Our own answers go out meanwhile (the round trips), so the wait is
// usually far shorter in effect; it is bounded by the compositor's own limit.
void waitOutUnmap()
{
    constexpr qint64 kCompositorSettleMs = 220;
    for (qint64 since = WaylandPlatform::msSinceLastHide(); since >= 0 && since < kCompositorSettleMs;
         since = WaylandPlatform::msSinceLastHide()) {
        QGuiApplication::sync();
        QThread::msleep(ulong(qMin<qint64>(20, kCompositorSettleMs - since)));
    }
}
} // namespace

namespace ScreenGrab
{
QVector<QImage> grabScreens(const QList<QScreen *> &screens)
{
    lastScreenMethod = Method::None;
    lastScreenError.clear();
    QVector<QImage> images(screens.size());
    if (!Session::isWayland()) return images;
    waitOutUnmap();
    // wlroots' screen copy, then KWin's own interface, then the portal for what is still missing.
    // Asked only when needed: a bus round trip.
    int kwin = allowed("kwin") ? -1 : 0;
    QList<QScreen *> missing;
    for (int i = 0; i < screens.size(); ++i) {
        if (!screens[i]) continue;
        if (allowed("screencopy")) {
            images[i] = ScreenCopy::grabOutput(screens[i]->geometry().topLeft(), 5000);
            if (!images[i].isNull()) {
                lastScreenMethod = Method::ScreenCopy;
                continue;
            }
            lastScreenError = QStringLiteral("the compositor's screen copy failed");
        }
        if (kwin < 0) kwin = KWinScreenShot::isAvailable() ? 1 : 0;
        if (kwin) {
            QString error;
            images[i] = KWinScreenShot::grabOutput(screens[i]->name(), 5000, &error);
            if (!images[i].isNull()) {
                lastScreenMethod = Method::KWin;
                continue;
            }
            qWarning("snipora: screen grab through KWin failed: %s", qPrintable(error));
            lastScreenError = error;
        }
        missing << screens[i];
    }
    if (missing.isEmpty()) {
        lastScreenError.clear();
        return images;
    }
    if (!allowed("portal")) {
        if (lastScreenError.isEmpty())
            lastScreenError = QStringLiteral("no way to read the screen is allowed");
        return images;
    }
    lastScreenError.clear();
    const QVector<QImage> fromPortal = throughPortal(missing);
    for (int i = 0, m = 0; i < screens.size(); ++i) {
        if (!images[i].isNull() || !screens[i]) continue;
        images[i] = fromPortal.value(m++);
        if (!images[i].isNull())
            lastScreenMethod = Method::Portal;
        else if (lastScreenError.isEmpty())
            lastScreenError = QStringLiteral("the desktop portal's picture does not cover the screen %1")
                                  .arg(screens[i]->name());
    }
    return images;
}

QImage grabScreen(QScreen *screen)
{
    return grabScreens({screen}).value(0);
}

Method lastScreenGrabMethod()
{
    return lastScreenMethod;
}

QString lastScreenGrabError()
{
    return lastScreenError;
}
} // namespace ScreenGrab
