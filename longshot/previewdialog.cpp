/*
 * Shows one finished picture at full size in a scrolling view and lets the user copy it, save it
 * or close the window. The constructor builds the whole window and connects the buttons; the
 * dialog keeps its own QImage, which both copying and saving read. Saving gets its path from a
 * replaceable callback, by default the system's file dialog. The warning strip above the picture
 * stays hidden until setNotice is given text.
 */
#include "longshot/previewdialog.h"
#include "imagefile/imagefile.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace
{

const char *const ButtonStyle =
    "QPushButton { padding: 8px 20px; font-size: 10pt; font-weight: bold; border: 1px solid #bbb; "
    "border-radius: 4px; background-color: #fff; }QPushButton:hover { background-color: #e6e6e6; }";

QString askSaveFileName(QWidget *parent, const QString &proposedPath)
{
    return QFileDialog::getSaveFileName(parent, QCoreApplication::translate("PreviewDialog", "保存图片"),
                                        proposedPath, QStringLiteral("Images (*.png);;Images (*.jpg)"));
}

} // namespace

QSize previewDialogSize(const QSize &imageSize, const QSize &availableSize)
{
    // Each side takes the smaller of the screen share and the padded image. With 1920 x 1040
    // available, an 800 x 12000 image gives min(1536, 840) by min(884, 12080), so 840 x 884.
    const int width = qMin(int(0.8 * availableSize.width()), imageSize.width() + 40);
    const int height = qMin(int(0.85 * availableSize.height()), imageSize.height() + 80);
    return QSize(width, height);
}

QString longShotFileName(const QString &desktopDir, const QDateTime &time)
{
    return timestampedImageName(desktopDir, QStringLiteral("lumo_long_"), time);
}

PreviewDialog::PreviewDialog(const QImage &image, QWidget *parent)
    : QDialog(parent), image(image), fileNameProvider(askSaveFileName)
{
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowStaysOnTopHint);
    setWindowTitle(tr("长截图预览"));
    // Without a selector the sheet also reaches the child widgets, so the notice and the buttons
    // set their own colours and padding.
    setStyleSheet(QStringLiteral("padding:0px; background-color: #f5f5f5;"));

    QSize available;
    if (QScreen *screen = QGuiApplication::primaryScreen()) available = screen->availableGeometry().size();
    // Widget sizes are logical: an image 1600 pixels wide with a device pixel ratio of 2 counts as
    // 800 here.
    resize(previewDialogSize(image.size() / image.devicePixelRatio(), available));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);

    auto *scrollArea = new QScrollArea(this);
    auto *label = new QLabel;
    label->setPixmap(QPixmap::fromImage(image));
    label->resize(label->sizeHint());
    scrollArea->setWidget(label);
    scrollArea->setWidgetResizable(false);
    layout->addWidget(scrollArea);

    // Made after the view, so that the image stays the first label found inside the dialog.
    auto *noticeBox = new QWidget(this);
    auto *noticeLayout = new QVBoxLayout(noticeBox);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLabel = new QLabel(noticeBox);
    noticeLabel->setWordWrap(true);
    noticeLabel->setStyleSheet(QStringLiteral("color: #b00000; background-color: #fff3cd; padding: 6px; "
                                              "border: 1px solid #e0b040; font-weight: bold;"));
    noticeLayout->addWidget(noticeLabel);
    noticeBox->hide();
    // Index 0 puts the box above the scroll area although it was created later.
    layout->insertWidget(0, noticeBox);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *copyButton = new QPushButton(tr("复制"), this);
    auto *saveButton = new QPushButton(tr("保存"), this);
    auto *closeButton = new QPushButton(tr("关闭"), this);
    for (QPushButton *button : {copyButton, saveButton, closeButton}) {
        button->setStyleSheet(QString::fromLatin1(ButtonStyle));
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    connect(copyButton, &QPushButton::clicked, this, &PreviewDialog::copyImage);
    connect(saveButton, &QPushButton::clicked, this, &PreviewDialog::saveImage);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

void PreviewDialog::setFileNameProvider(FileNameProvider provider)
{
    // Calling an empty std::function throws, so an empty provider restores the default and
    // saveImage can call it unchecked.
    fileNameProvider = provider ? std::move(provider) : FileNameProvider(askSaveFileName);
}

void PreviewDialog::setNotice(const QString &text)
{
    noticeLabel->setText(text);
    noticeLabel->parentWidget()->setVisible(!text.isEmpty());
}

QString PreviewDialog::notice() const
{
    // isHidden() tests the box's own state; isVisible() would be false until the dialog itself is
    // shown, and a notice set beforehand would read as empty.
    return noticeLabel->parentWidget()->isHidden() ? QString() : noticeLabel->text();
}

void PreviewDialog::copyImage()
{
    copyImageToClipboard(image);
    // Copying ends the preview, whereas saving leaves it open whether or not the write succeeds.
    close();
}

void PreviewDialog::saveImage()
{
    const QString fileName =
        fileNameProvider(this, longShotFileName(defaultSaveFolder(), QDateTime::currentDateTime()));
    // An empty name means the user cancelled, so nothing is written and no warning appears.
    if (fileName.isEmpty()) return;
    QString error;
    if (!writeImageAtomically(image, fileName, &error))
        QMessageBox::warning(this, tr("保存失败"),
                             tr("图片保存失败：%1\n%2").arg(QDir::toNativeSeparators(fileName), error));
}
