#include "imagefile/imagefile.h"
#include "imagefile/pngencoder.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QWidget>

QString timestampedImageName(const QString &dir, const QString &prefix, const QDateTime &time)
{
    // A folder given with its trailing slash (as typed on a command line) gets no second one.
    const QString folder = dir.endsWith(QLatin1Char('/')) ? dir.left(dir.size() - 1) : dir;
    return folder + QLatin1Char('/') + prefix + time.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".png");
}

QString defaultCaptureFileName(const QString &dir, const QDateTime &time)
{
    return timestampedImageName(dir, QStringLiteral("lumo_"), time);
}

SaveFileNameProvider &saveFileNameProvider()
{
    static SaveFileNameProvider provider = [](QWidget *parent, const QString &caption, const QString &path,
                                              const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, path, filter);
    };
    return provider;
}

static QString fileErrorReason(const QFileDevice &file, const QString &fileName)
{
    QString reason;
    const QFileInfo folder(QFileInfo(fileName).absolutePath());
    switch (file.error()) {
    case QFileDevice::OpenError:
        if (!folder.isDir())
            reason = QCoreApplication::translate("ImageFile", "文件夹不存在");
        else if (!folder.isWritable())
            reason = QCoreApplication::translate("ImageFile", "没有写入该文件夹的权限");
        else
            reason = QCoreApplication::translate("ImageFile", "无法在该位置创建文件");
        break;
    case QFileDevice::PermissionsError:
        reason = QCoreApplication::translate("ImageFile", "没有写入权限");
        break;
    case QFileDevice::ResourceError:
    case QFileDevice::WriteError: {
        // A short write reports no errno, so the free space tells a full disk apart.
        const QStorageInfo storage(folder.absoluteFilePath());
        if (file.error() == QFileDevice::ResourceError ||
            (storage.isValid() && storage.bytesAvailable() < 1024 * 1024))
            reason = QCoreApplication::translate("ImageFile", "磁盘空间不足（剩余 %1 KB）")
                         .arg(qMax<qint64>(0, storage.bytesAvailable()) / 1024);
        else
            reason = QCoreApplication::translate("ImageFile", "写入失败");
        break;
    }
    default:
        reason = QCoreApplication::translate("ImageFile", "无法写入该位置");
        break;
    }
    const QString detail =
        file.errorString() == QLatin1String("Unknown error") ? QString() : file.errorString();
    return detail.isEmpty() ? reason
                            : QCoreApplication::translate("ImageFile", "%1（%2）").arg(reason, detail);
}

// Writes bytes already encoded, then commits; the same checks as the writer's path.
static bool commitWrite(QSaveFile &file, const QString &fileName, const QByteArray &bytes, QString *error)
{
    // A write that comes up short is retried, so a full disk reports itself on the next one.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) break;
        done += n;
    }
    if (done != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        if (error) *error = fileErrorReason(file, fileName);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = fileErrorReason(file, fileName);
        return false;
    }
    return true;
}

bool writeImageAtomically(const QImage &image, const QString &fileName, QString *error)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QByteArray format = suffix.toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) {
        if (error)
            *error =
                suffix.isEmpty()
                    ? QCoreApplication::translate("ImageFile", "文件名没有扩展名，请使用 .png 或 .jpg")
                    : QCoreApplication::translate("ImageFile", "不支持的图片格式“.%1”，请使用 .png 或 .jpg")
                          .arg(suffix);
        return false;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = fileErrorReason(file, fileName);
        return false;
    }
    if (format == "png") {
        const QByteArray png = encodePng(image);
        if (!png.isEmpty()) return commitWrite(file, fileName, png, error);
    }
    QImageWriter writer(&file, format);
    if (format == "png") writer.setQuality(kPngWriteQuality);
    if (!writer.write(image)) {
        if (error)
            *error = file.error() != QFileDevice::NoError
                         ? fileErrorReason(file, fileName)
                         : QCoreApplication::translate("ImageFile", "图片编码失败（%1）")
                               .arg(writer.errorString());
        file.cancelWriting();
        return false;
    }
    // QSaveFile::commit() does not notice a failed final flush of its write buffer and would
    // rename the truncated file over the old one, so the buffer is flushed and checked here.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error) *error = fileErrorReason(file, fileName);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = fileErrorReason(file, fileName);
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
    if (!png.isEmpty()) data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
}
