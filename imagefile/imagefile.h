#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

class QImage;
class QWidget;

// dir + "/" + prefix + time as "yyyyMMdd_HHmmss" + ".png".
QString timestampedImageName(const QString &dir, const QString &prefix, const QDateTime &time);

// Default name of a saved capture: dir + "/lumo_" + time as "yyyyMMdd_HHmmss" + ".png".
QString defaultCaptureFileName(const QString &dir, const QDateTime &time);

// Where save dialogs start: the desktop folder, else the pictures folder, else home; never the
// working directory.
QString defaultSaveFolder();

// Asks for a save file name (parent, caption, initial path, filter); empty when cancelled.
// Tests replace it to answer without a dialog.
using SaveFileNameProvider =
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
SaveFileNameProvider &saveFileNameProvider();

// The save dialog with the capture's caption, default name and filter, then the write; a failed
// write is shown over parent. True only when the file was written.
bool saveImageInteractively(QWidget *parent, const QImage &image);

// PNG quality of every picture written (zlib level 4): as small as the default level 6 on desktop
// pictures at less than half its encoding time, which dominates writing a full-screen capture.
constexpr int kPngWriteQuality = 50;

// JPEG quality of every picture written, with colours at full resolution: text and thin lines stay
// clean (Qt's writer, at its default of 75 and halved colours, blurs them).
constexpr int kJpegWriteQuality = 95;
// The image over white where it is transparent (a free-form selection's outside): a format
// without transparency would show black there.
QImage flattenedOnWhite(const QImage &image);
// Writes the image in the format of the file's suffix. The file is replaced only when the whole
// image was written, so a failure never leaves a truncated file. Nothing is written through a link
// of another user or a link to nothing, nor into anything but a regular file. On failure error gets
// a Chinese reason.
bool writeImageAtomically(const QImage &image, const QString &fileName, QString *error);

// Puts the picture on the clipboard with its PNG already encoded on every core: a paste is then
// served at once, where Qt would encode it on one core at its slowest level when asked.
void copyImageToClipboard(const QImage &image);
