#pragma once

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

// Dialog size for an image: at most 80 % x 85 % of the available screen area, otherwise the image
// plus room for the margins, scroll bars and buttons.
QSize previewDialogSize(const QSize &imageSize, const QSize &availableSize);

// Proposed file name of a long screenshot: <desktop>/lumo_long_yyyyMMdd_HHmmss.png
QString longShotFileName(const QString &desktopDir, const QDateTime &time);

// Shows a stitched long screenshot and offers copy, save and close.
class PreviewDialog : public QDialog
{
    Q_OBJECT
public:
    // Asks for a file name, given the dialog and the proposed path; an empty result cancels.
    using FileNameProvider = std::function<QString(QWidget *parent, const QString &proposedPath)>;

    explicit PreviewDialog(const QImage &image, QWidget *parent = nullptr);

    void setFileNameProvider(FileNameProvider provider);
    // A warning above the image (part of the page could not be joined); empty hides it.
    void setNotice(const QString &text);
    QString notice() const;

    void copyImage();
    // Asks for a name and writes the image; a failure is shown and the dialog stays open.
    void saveImage();

private:
    QImage image;
    FileNameProvider fileNameProvider;
    class QLabel *noticeLabel = nullptr;
};
