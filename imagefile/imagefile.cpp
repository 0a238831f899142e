/*
 * Names, encodes and writes pictures, and hands them to the clipboard. An interactive save gets a
 * name from the replaceable provider and passes it to writeImageAtomically(), which checks the
 * suffix, opens a staged file, encodes into it and commits only when the steps before have
 * succeeded. Failures become reasons for the user: openFailureReason() serves opening and
 * committing, writeFailureReason() the device. JPEG has no transparency, so pictures bound for it
 * pass through flattenedOnWhite() first.
 */
#include "imagefile/imagefile.h"
#include "imagefile/jpegwrite.h"
#include "imagefile/pngencoder.h"

#include "platform/safefile.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QMessageBox>
#include <QMimeData>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QWidget>

#include <cerrno>
#include <cstring>

QString timestampedImageName(const QString &dir, const QString &prefix, const QDateTime &time)
{
    // A folder given with its trailing slash (as typed on a command line) gets no second one.
    const QString folder = dir.endsWith(QLatin1Char('/')) ? dir.left(dir.size() - 1) : dir;
    // The root folder "/" was cut to nothing above, and the slash added here restores it. Names go
    // down to the second, so two calls within one second give the same name.
    return folder + QLatin1Char('/') + prefix + time.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".png");
}

QString defaultCaptureFileName(const QString &dir, const QDateTime &time)
{
    return timestampedImageName(dir, QStringLiteral("lumo_"), time);
}

SaveFileNameProvider &saveFileNameProvider()
{
    // One object for the whole process, handed out by reference: assigning to it changes later
    // save dialogs until it is assigned again.
    static SaveFileNameProvider provider = [](QWidget *parent, const QString &caption, const QString &path,
                                              const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, path, filter);
    };
    return provider;
}

static QString diskFullReason(const QString &folder)
{
    // An invalid storage reports -1 bytes, which is shown as 0. The division rounds down, so 1,500
    // bytes left read as 1 KB.
    const QStorageInfo storage(folder);
    return QCoreApplication::translate("ImageFile", "磁盘空间不足（剩余 %1 KB）")
        .arg(qMax<qint64>(0, storage.bytesAvailable()) / 1024);
}

static QString withDetail(const QString &reason, const QString &detail)
{
    // Qt's text for "no reason known" says nothing to the user, in any language.
    if (detail.isEmpty() || detail == QLatin1String("Unknown error") || detail == QFile().errorString())
        return reason;
    return QCoreApplication::translate("ImageFile", "%1（%2）").arg(reason, detail);
}

// Why the way to the file or the staged file could not be made.
static QString openFailureReason(const AtomicFile &file, const QString &fileName)
{
    const QString where = QDir::toNativeSeparators(file.failurePath());
    switch (file.failure()) {
    case AtomicFile::Failure::ForeignLink:
        return QCoreApplication::translate("ImageFile",
                                           "%1 是另一个用户的链接，为安全起见不会写入它所指的文件")
            .arg(where);
    case AtomicFile::Failure::DanglingLink:
        return QCoreApplication::translate("ImageFile",
                                           "%1 是指向不存在文件的链接，为安全起见不会创建它所指的文件")
            .arg(where);
    case AtomicFile::Failure::NotRegularFile:
        return QCoreApplication::translate("ImageFile", "%1 不是普通文件").arg(where);
    case AtomicFile::Failure::None:
    case AtomicFile::Failure::System:
        break;
    }
    const int e = file.systemError();
    const QString detail = QString::fromLocal8Bit(std::strerror(e));
    const QString folder = file.targetPath().isEmpty() ? QFileInfo(fileName).absolutePath()
                                                       : QFileInfo(file.targetPath()).absolutePath();
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return QCoreApplication::translate("ImageFile", "文件夹不存在");
    case EACCES:
    case EPERM:
    case EROFS:
        return withDetail(QCoreApplication::translate("ImageFile", "没有写入该文件夹的权限"), detail);
    case ENOSPC:
    case EDQUOT:
        return diskFullReason(folder);
    default:
        return withDetail(QCoreApplication::translate("ImageFile", "无法在该位置创建文件"), detail);
    }
}

// Why writing the staged file failed.
static QString writeFailureReason(const QFileDevice &file, const QString &fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    switch (file.error()) {
    case QFileDevice::ResourceError:
        return diskFullReason(folder);
    case QFileDevice::WriteError: {
        // A short write reports no errno, so the free space tells a full disk apart.
        const QStorageInfo storage(folder);
        // An invalid storage's -1 would pass for a full disk, hence isValid(). Below 1,048,576
        // free bytes the disk counts as full; with 5 MB free the reason is a failed write with the
        // device's own text.
        if (storage.isValid() && storage.bytesAvailable() < 1024 * 1024) return diskFullReason(folder);
        return withDetail(QCoreApplication::translate("ImageFile", "写入失败"), file.errorString());
    }
    default:
        return withDetail(QCoreApplication::translate("ImageFile", "无法写入该位置"), file.errorString());
    }
}

QImage flattenedOnWhite(const QImage &image)
{
    if (!image.hasAlphaChannel()) return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    // Set before painting: a 200-pixel-wide image of ratio 2 is drawn 100 units wide, which fills
    // the canvas only if that has the same ratio.
    flat.setDevicePixelRatio(image.devicePixelRatio());
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

// A write that comes up short is retried, so a full disk reports itself on the next one.
static bool writeAll(QFileDevice &device, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = device.write(bytes.constData() + done, bytes.size() - done);
        // Zero counts as failure as well as -1; going on would loop for ever on a device that
        // takes nothing.
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool writeImageAtomically(const QImage &image, const QString &fileName, QString *error)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QByteArray format = suffix.toLatin1();
    // Checked before the AtomicFile exists, so an unusable suffix leaves the disk untouched.
    // Shot.PNG passes as png.
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) {
        if (error)
            *error =
                suffix.isEmpty()
                    ? QCoreApplication::translate("ImageFile", "文件名没有扩展名，请使用 .png 或 .jpg")
                    : QCoreApplication::translate("ImageFile", "不支持的图片格式“.%1”，请使用 .png 或 .jpg")
                          .arg(suffix);
        return false;
    }
    AtomicFile file(fileName);
    if (!file.open()) {
        if (error) *error = openFailureReason(file, fileName);
        return false;
    }
    QImageWriter writer(&file.device(), format);
    // Matters only when Qt's writer does the PNG; encodePng() takes its level from its own
    // options.
    if (format == "png") writer.setQuality(kPngWriteQuality);
    const bool jpeg = format == "jpg" || format == "jpeg";
    // PNG and JPEG are encoded by our own writers (every core; full chroma), the rest by Qt's. A
    // picture too large for the PNG encoder falls back to Qt's writer.
    const QByteArray encodedBytes = jpeg            ? encodeJpeg(flattenedOnWhite(image), kJpegWriteQuality)
                                    : format == "png" ? encodePng(image)
                                                      : QByteArray();
    // No encoded bytes means failure for JPEG, but sends PNG and the other formats to Qt's writer.
    // Once our own bytes exist, a failed writeAll() is final: a second try would add to a partly
    // written file.
    const bool encoded = jpeg || !encodedBytes.isEmpty() ? !encodedBytes.isEmpty() && writeAll(file.device(), encodedBytes)
                                                         : writer.write(image);
    if (!encoded) {
        // A device without an error means the encoding itself failed. The reason is built before
        // cancel(), so it describes the write and not the clean-up.
        if (error)
            *error = file.device().error() != QFileDevice::NoError
                         ? writeFailureReason(file.device(), file.targetPath())
                         : QCoreApplication::translate("ImageFile", "图片编码失败（%1）")
                               .arg(writer.errorString());
        file.cancel();
        return false;
    }
    // Bytes may still sit in the device's buffer after successful writes, so a full disk can first
    // show in flush(). Checking before commit() keeps a picture known to be incomplete from
    // replacing the old file.
    if (file.device().error() != QFileDevice::NoError || !file.device().flush()) {
        if (error) *error = writeFailureReason(file.device(), file.targetPath());
        file.cancel();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = openFailureReason(file, fileName);
        return false;
    }
    return true;
}

QString defaultSaveFolder()
{
    // A folder that does not exist would make the dialog open in the working directory.
    for (auto location : {QStandardPaths::DesktopLocation, QStandardPaths::PicturesLocation}) {
        const QString dir = QStandardPaths::writableLocation(location);
        if (!dir.isEmpty() && QFileInfo(dir).isDir()) return dir;
    }
    return QDir::homePath();
}

bool saveImageInteractively(QWidget *parent, const QImage &image)
{
    const QString fileName =
        saveFileNameProvider()(parent, QCoreApplication::translate("ImageFile", "保存图片"),
                               defaultCaptureFileName(defaultSaveFolder(), QDateTime::currentDateTime()),
                               QStringLiteral("Images (*.png);;Images (*.jpg)"));
    if (fileName.isEmpty()) return false;
    QString error;
    if (!writeImageAtomically(image, fileName, &error)) {
        // The name and the reason go in with one arg() call, so a file name that contains %2 is
        // shown as it is and not filled with the reason.
        QMessageBox::warning(
            parent, QCoreApplication::translate("ImageFile", "错误"),
            QCoreApplication::translate("ImageFile", "图片无法保存到\n%1\n\n原因：%2").arg(fileName, error));
        return false;
    }
    return true;
}

void copyImageToClipboard(const QImage &image)
{
    auto *data = new QMimeData;
    data->setImageData(image);
    const QByteArray png = encodePng(image);
    // With no PNG to offer, the image data set above still serves a paste, encoded by Qt on
    // demand.
    if (!png.isEmpty()) data->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}
