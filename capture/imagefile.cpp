/*
 * Names, encodes and saves pictures. The interactive save proposes a time-based path on the
 * desktop, asks the replaceable name provider for the final one and hands it to the atomic writer.
 * The writer picks the encoder from the suffix and writes through a QSaveFile, so an existing file
 * is replaced only once the new one is complete. Failures travel back as text for the user, shown
 * in a message box.
 */
#include "capture/imagefile.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

// The name resolves to one second, so two calls within the same second give the same path; nothing
// here looks for an existing file.
QString timestampedImageName(const QString &dir, const QString &prefix, const QDateTime &time)
{
    return dir + QLatin1Char('/') + prefix + time.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".png");
}

QString defaultCaptureFileName(const QString &dir, const QDateTime &time)
{
    return timestampedImageName(dir, QStringLiteral("lumo_"), time);
}

// Hands out a reference to the one static provider: assigning through it replaces the file dialog
// for later saves.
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
        // An open error does not say why, so the folder is examined. Existence comes first, since
        // a missing folder is not writable either and would be reported as a permission problem.
        if (!folder.isDir())
            reason = QStringLiteral("文件夹不存在");
        else if (!folder.isWritable())
            reason = QStringLiteral("没有写入该文件夹的权限");
        else
            reason = QStringLiteral("无法在该位置创建文件");
        break;
    case QFileDevice::PermissionsError:
        reason = QStringLiteral("没有写入权限");
        break;
    case QFileDevice::ResourceError:
        reason = QStringLiteral("磁盘空间不足");
        break;
    case QFileDevice::WriteError:
        reason = QStringLiteral("写入失败，磁盘可能已满");
        break;
    default:
        reason = QStringLiteral("无法写入该位置");
        break;
    }
    const QString detail = file.errorString();
    return detail.isEmpty() ? reason : reason + QStringLiteral("（") + detail + QStringLiteral("）");
}

bool writeImageAtomically(const QImage &image, const QString &fileName, QString *error)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QByteArray format = suffix.toLatin1();
    // Checked before the file is opened, so a bad suffix touches nothing on disk. Qt lists its
    // formats in lower case, hence the lowered suffix: "a.PNG" is looked up as "png".
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) {
        if (error)
            *error = suffix.isEmpty()
                         ? QStringLiteral("文件名没有扩展名，请使用 .png 或 .jpg")
                         : QStringLiteral("不支持的图片格式“.%1”，请使用 .png 或 .jpg").arg(suffix);
        return false;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = fileErrorReason(file, fileName);
        return false;
    }
    QImageWriter writer(&file, format);
    // For PNG, Qt's quality trades file size against encoding time; the pixels stay lossless.
    if (format == "png") writer.setQuality(kPngWriteQuality);
    if (!writer.write(image)) {
        if (error)
            *error = file.error() != QFileDevice::NoError
                         ? fileErrorReason(file, fileName)
                         : QStringLiteral("图片编码失败（%1）").arg(writer.errorString());
        // Drops the temporary file, leaving a picture already at that path as it was.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = fileErrorReason(file, fileName);
        return false;
    }
    return true;
}

bool saveImageInteractively(QWidget *parent, const QImage &image)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString fileName = saveFileNameProvider()(
        parent, QStringLiteral("保存图片"), defaultCaptureFileName(desktop, QDateTime::currentDateTime()),
        QStringLiteral("Images (*.png);;Images (*.jpg)"));
    // An empty name means the dialog was cancelled: false without a message, so callers cannot
    // read false as an error.
    if (fileName.isEmpty()) return false;
    QString error;
    if (!writeImageAtomically(image, fileName, &error)) {
        QMessageBox::warning(parent, QStringLiteral("错误"),
                             QStringLiteral("图片无法保存到\n%1\n\n原因：%2").arg(fileName, error));
        return false;
    }
    return true;
}
