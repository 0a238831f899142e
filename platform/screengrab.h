#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

class QScreen;

// Fast grabs of the whole desktop in native (device) pixels, for freezing it at capture start.
// GUI thread only: the grabs use the application's own display connection.
namespace ScreenGrab
{
// How a grab got its pixels.
enum class Method { None, SharedMemory, GetImage, ScreenCopy, KWin, Portal };

// The part of nativeRect (root-window coordinates, device pixels) that lies on the desktop, as
// an opaque Format_RGB32 image carrying devicePixelRatio. Its pixels may be the grab's shared
// memory itself: no later grab writes there while any copy of the image lives. Null where this
// system has no such grab (then QScreen::grabWindow is the way) or when the server refuses.
// The ratio is given here because setting it afterwards would copy the whole picture while the
// grab still holds it.
QImage grabDesktopArea(const QRect &nativeRect, qreal devicePixelRatio = 1.0);
// True when grabDesktopArea can work here.
bool isAvailable();
// Connects to the server's shared-memory grab and sizes its buffer for grabs up to nativeSize,
// so that the first real grab costs no more than the later ones.
void warmUp(const QSize &nativeSize);
// One whole screen in device pixels where only the compositor may read the screen (Wayland):
// through wlroots' screen-copy protocol where the compositor offers it, else through KWin's own
// screenshot interface, else through the desktop portal's Screenshot interface; null elsewhere or
// when all fail (lastScreenGrabError says why). Blocks until the compositor or the portal answers.
QImage grabScreen(QScreen *screen);
// Several screens at once, in that order (a null image for each that failed): the portal is asked
// once for all of them.
QVector<QImage> grabScreens(const QList<QScreen *> &screens);
// How the last grabScreen call got its pixels.
Method lastScreenGrabMethod();
// Why the last grabScreen or grabScreens call left a screen without a picture; empty otherwise.
QString lastScreenGrabError();
// How the last grabDesktopArea call got its pixels.
Method lastMethod();
// Makes grabs ignore shared memory as on a remote display; false restores the normal choice.
void setSharedMemoryDisabled(bool disabled);
} // namespace ScreenGrab
