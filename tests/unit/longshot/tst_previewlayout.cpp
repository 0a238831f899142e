/*
 * Checks the preview dialog's size formula, the name proposed for a saved long picture, and the
 * widgets the dialog is built from. The first two are plain functions tested with fixed inputs, so
 * no screen is involved. The construction test builds a real dialog without showing it and walks
 * its layout by index, so moving or adding an item there means changing the indexes here.
 */
#include "longshot/previewdialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

class TestPreviewLayout : public QObject
{
    Q_OBJECT
private slots:
    void dialogSize_data();
    void dialogSize();
    void fileName();
    void construction();
};

void TestPreviewLayout::dialogSize_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");
    // The width is the image's plus 40. The height would be 5080 and is capped at 85 percent of
    // the available 1040, which is 884.
    QTest::newRow("tall image") << QSize(1000, 5000) << QSize(1920, 1040) << QSize(1040, 884);
    // Below both caps the dialog is the image plus 40 in width and 80 in height.
    QTest::newRow("small image") << QSize(300, 200) << QSize(1920, 1040) << QSize(340, 280);
    // Both caps apply and fractions are dropped: 80 percent of 1366 is 1092.8, and 85 percent of
    // 728 is 618.8.
    QTest::newRow("wide and tall, truncated") << QSize(3000, 9000) << QSize(1366, 728) << QSize(1092, 618);
    // An invalid QSize is -1 by -1, so the same sums give 39 and 79.
    QTest::newRow("null image") << QSize() << QSize(1920, 1040) << QSize(39, 79);
}

void TestPreviewLayout::dialogSize()
{
    QFETCH(QSize, image);
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    QCOMPARE(previewDialogSize(image, available), expected);
}

void TestPreviewLayout::fileName()
{
    const QDateTime time(QDate(2024, 3, 15), QTime(14, 25, 30));
    QCOMPARE(longShotFileName(QStringLiteral("/home/u/Desktop"), time),
             QStringLiteral("/home/u/Desktop/lumo_long_20240315_142530.png"));
    // Single-digit months, days and hours must be padded with zeros, or the names would differ in
    // length and sort wrongly.
    const QDateTime morning(QDate(2025, 2, 3), QTime(9, 5, 7));
    QCOMPARE(longShotFileName(QStringLiteral("D"), morning),
             QStringLiteral("D/lumo_long_20250203_090507.png"));
}

void TestPreviewLayout::construction()
{
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    PreviewDialog dialog(image);

    QVERIFY(!dialog.parent());
    QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("长截图预览"));
    QCOMPARE(dialog.styleSheet(), QStringLiteral("padding:0px; background-color: #f5f5f5;"));
    QCOMPARE(dialog.size(),
             previewDialogSize(image.size(), QGuiApplication::primaryScreen()->availableGeometry().size()));

    auto *layout = qobject_cast<QVBoxLayout *>(dialog.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(5, 5, 5, 5));
    // A hidden notice first (shown only when part of the page could not be joined), then the view.
    QCOMPARE(layout->count(), 3);
    QWidget *noticeBox = layout->itemAt(0)->widget();
    // The dialog is never shown, so isVisible() would be false for every child; isHidden() tells
    // whether the box itself was hidden.
    QVERIFY(noticeBox && noticeBox->isHidden());
    QVERIFY(dialog.notice().isEmpty());
    dialog.setNotice(QStringLiteral("有 1 处未能拼接"));
    QVERIFY(!noticeBox->isHidden());
    QCOMPARE(dialog.notice(), QStringLiteral("有 1 处未能拼接"));
    // An empty text hides the box again, so there is no separate call for clearing it.
    dialog.setNotice(QString());
    QVERIFY(noticeBox->isHidden());
    auto *scrollArea = qobject_cast<QScrollArea *>(layout->itemAt(1)->widget());
    QVERIFY(scrollArea);
    // A resizable area could stretch the label; this way it keeps the picture's own size and
    // larger pictures scroll.
    QVERIFY(!scrollArea->widgetResizable());
    auto *label = qobject_cast<QLabel *>(scrollArea->widget());
    QVERIFY(label);
    // The pixmap may be stored in another format, and QImage's comparison takes the format into
    // account, so it is converted back first.
    QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32), image);
    QCOMPARE(label->size(), image.size());

    auto *row = qobject_cast<QHBoxLayout *>(layout->itemAt(2)->layout());
    QVERIFY(row);
    QCOMPARE(row->count(), 4);
    QVERIFY(row->itemAt(0)->spacerItem());
    const QStringList texts{QStringLiteral("复制"), QStringLiteral("保存"), QStringLiteral("关闭")};
    for (int i = 0; i < 3; ++i) {
        // The spacer takes index 0, so the buttons start at 1.
        auto *button = qobject_cast<QPushButton *>(row->itemAt(i + 1)->widget());
        QVERIFY(button);
        QCOMPARE(button->text(), texts.at(i));
        QCOMPARE(
            button->styleSheet(),
            QStringLiteral("QPushButton { padding: 8px 20px; font-size: 10pt; font-weight: bold; border: 1px "
                           "solid #bbb; border-radius: 4px; background-color: #fff; }QPushButton:hover { "
                           "background-color: #e6e6e6; }"));
    }
}

QTEST_MAIN(TestPreviewLayout)
#include "tst_previewlayout.moc"
