#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantMap>

// KWin's own screenshot interface (org.kde.KWin.ScreenShot2), which KWin grants to programs whose
// desktop entry lists it in X-KDE-DBUS-Restricted-Interfaces. It reads one output without the
// portal's refusal of non-interactive grabs; the pixels come raw through a pipe of ours.
namespace KWinScreenShot
{
// True when the session bus has KWin offering the interface.
bool isAvailable();
// The output of that name (QScreen::name()) in its own pixels, or null with error set. Blocks for
// at most timeoutMs.
QImage grabOutput(const QString &outputName, int timeoutMs, QString *error);
// The picture of an answer: its "width", "height", "stride" and "format" (a QImage::Format) for
// the raw bytes read from the pipe; null when they do not fit together.
QImage imageFromAnswer(const QByteArray &bytes, const QVariantMap &answer);
} // namespace KWinScreenShot
