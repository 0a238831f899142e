#pragma once

#include <QImage>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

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
// How long to wait before asking the portal for a picture, msSinceHidden after one of our windows
// left the screen (-1: none did) on a screen refreshing refreshRate times a second: the portal
// reads what the compositor last showed, which may still hold that window for a frame, so two
// frames are let pass first.
int settleDelayMs(qint64 msSinceHidden, qreal refreshRate);
// True when the session bus has a portal with the Screenshot interface.
bool isAvailable();

// What the portal's permission store holds for an application's non-interactive screenshots.
enum class Permission { Unset, Granted, Denied };
// From the store's table "screenshot", entry "screenshot": application id to its answers.
Permission permissionFor(const QMap<QString, QStringList> &table, const QString &appId);
// Whether a request that outlived its time may still be answered: the desktop asks the user
// before a first screenshot (GNOME's backend does) and the question has not been answered yet.
bool mayStillBeAsking(Permission permission, bool backendAsks);

// The whole desktop as the portal answered, or null with error set. Blocks the calling thread;
// no events of the caller's thread are handled meanwhile. A request unanswered after timeoutMs
// is closed and given up, unless the desktop is asking the user whether we may take screenshots:
// then it is waited for while the question is up, at most questionTimeoutMs.
QImage grabDesktop(int timeoutMs, QString *error, int questionTimeoutMs = 300000);
} // namespace PortalScreenshot
