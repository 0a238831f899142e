#pragma once

#include <QImage>
#include <QRect>
#include <QString>

// The desktop portal's Screenshot interface (org.freedesktop.portal.Screenshot), asked without
// its dialog. The portal writes the whole desktop into a file and names it in the answer; the
// file is read at once and removed, since some backends reuse one fixed path for every caller.
namespace PortalScreenshot
{
// The object path of the Request the portal creates for a call from the bus name uniqueName
// (":1.42") with the given handle token, known before the call so that no answer is missed.
QString requestPath(const QString &uniqueName, const QString &token);
// The local file of a file:// URI; empty for anything else.
QString localFileFromUri(const QString &uri);
// Where a screen (logical geometry) lies in a grab of the whole desktop (logical geometry
// desktop) that came back as imageSize pixels, at the grab's own scale; clipped to the image.
QRect screenArea(const QSize &imageSize, const QRect &desktop, const QRect &screen);
// True when the session bus has a portal with the Screenshot interface.
bool isAvailable();
// The whole desktop as the portal answered, or null with error set. Blocks the calling thread
// for at most timeoutMs; no events of the caller's thread are handled meanwhile.
QImage grabDesktop(int timeoutMs, QString *error);
} // namespace PortalScreenshot
