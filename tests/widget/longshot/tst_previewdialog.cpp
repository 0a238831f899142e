/*
 * Drives the long-screenshot preview dialog through its buttons and checks the clipboard, the
 * files written and whether the dialog stays open. A file name provider set on the dialog answers
 * instead of a file chooser, so a test decides where a save goes or that it is cancelled. Tests in
 * which a modal loop blocks the caller start a timer beforehand to click or answer from inside
 * that loop. All saves go below one temporary folder shared by the whole run.
 */
#include "longshot/previewdialog.h"
#include "imagefile/imagefile.h"
#include "tests/support/patternpicture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

namespace
{

QImage sampleImage()
{
    // QImage comparison also looks at the format, so both sides of the comparisons are brought to
    // ARGB32.
    return patternImage(QSize(240, 700)).convertToFormat(QImage::Format_ARGB32);
}

// Matches the exact caption and returns null when no button has it. The dialog keeps ownership of
// the button.
QPushButton *button(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// A folder nobody may write into. Root ignores permission bits, so it also gets the immutable flag.
bool makeReadOnly(const QString &path)
{
    // Read and enter stay allowed for the owner, write does not.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    if (geteuid() == 0 && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
        return false;
    // The answer comes from a real attempt to create a file, not from the bits just set, since
    // some file systems ignore them. False tells the caller to skip the test.
    QFile probe(path + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        return false;
    }
    return true;
}

// Takes back only the immutable flag, without which even root could not delete the folder. The
// mode bits can stay, because removing an empty folder needs write access to its parent, not to
// itself.
void makeWritable(const QString &path)
{
    if (!QFileInfo(path).isDir()) return;
    if (geteuid() == 0) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
}

// A file that cannot be opened reads as empty, which still differs from the non-empty contents the
// caller expects.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPreviewDialog : public QObject
{
    Q_OBJECT
private slots:
    void copyClosesWithImageOnClipboard();
    void closeAccepts();
    void saveWritesAndStaysOpen_data();
    void saveWritesAndStaysOpen();
    void cancelledSaveWritesNothing();
    void failedSaveShowsErrorAndStaysOpen_data();
    void failedSaveShowsErrorAndStaysOpen();

private:
    // Lives as long as the test object, so files left by one test are visible to the next.
    QTemporaryDir dir;
};

void TestPreviewDialog::copyClosesWithImageOnClipboard()
{
    const QImage image = sampleImage();
    PreviewDialog dialog(image);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Emptied first so that an image from earlier cannot satisfy the comparison below.
    QApplication::clipboard()->clear();
    QTest::mouseClick(button(&dialog, QStringLiteral("复制")), Qt::LeftButton);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32), image);
}

void TestPreviewDialog::closeAccepts()
{
    PreviewDialog dialog(sampleImage());
    // exec() blocks, so the click is scheduled beforehand and arrives inside the dialog's own
    // event loop.
    QTimer::singleShot(100,
                       [&] { QTest::mouseClick(button(&dialog, QStringLiteral("关闭")), Qt::LeftButton); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
}

void TestPreviewDialog::saveWritesAndStaysOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << QStringLiteral("long.png");
    QTest::newRow("jpg, upper-case suffix") << QStringLiteral("long.JPG");
}

void TestPreviewDialog::saveWritesAndStaysOpen()
{
    QFETCH(QString, name);
    const QImage image = sampleImage();
    PreviewDialog dialog(image);
    QString proposed;
    QWidget *askedParent = nullptr;
    const QString target = dir.filePath(name);
    // Records what the dialog proposes but returns a different path, so the test also shows that
    // the returned path is the one written.
    dialog.setFileNameProvider([&](QWidget *parent, const QString &path) {
        askedParent = parent;
        proposed = path;
        return target;
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(button(&dialog, QStringLiteral("保存")), Qt::LeftButton);

    QCOMPARE(askedParent, static_cast<QWidget *>(&dialog));
    QVERIFY(proposed.startsWith(defaultSaveFolder() + QStringLiteral("/lumo_long_")));
    QVERIFY(QRegularExpression(QStringLiteral("/lumo_long_\\d{8}_\\d{6}\\.png$")).match(proposed).hasMatch());
    QVERIFY(dialog.isVisible());
    QImage written(target);
    QCOMPARE(written.size(), image.size());
    // The check is case-sensitive, so long.JPG skips it: JPEG is lossy and only its size can be
    // compared.
    if (name.endsWith(QStringLiteral(".png")))
        QCOMPARE(written.convertToFormat(QImage::Format_ARGB32), image);
    // The folder is shared between tests, so the file is taken away again.
    QFile::remove(target);
}

void TestPreviewDialog::cancelledSaveWritesNothing()
{
    PreviewDialog dialog(sampleImage());
    int asked = 0;
    dialog.setFileNameProvider([&](QWidget *, const QString &) {
        ++asked;
        // An empty name stands for a cancelled choice.
        return QString();
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Comparing the listing before and after also catches a file written under an unexpected name.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    QTest::mouseClick(button(&dialog, QStringLiteral("保存")), Qt::LeftButton);
    QCOMPARE(asked, 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
}

void TestPreviewDialog::failedSaveShowsErrorAndStaysOpen_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // The four rows fail for different reasons: two because of the folder, two because the name
    // gives no usable image format.
    QTest::newRow("read-only folder") << QStringLiteral("readonly") << QStringLiteral("long.png");
    QTest::newRow("missing folder") << QStringLiteral("missing/deeper") << QStringLiteral("long.png");
    QTest::newRow("unknown suffix over an existing file")
        << QStringLiteral("unknown") << QStringLiteral("existing.xyz");
    QTest::newRow("no suffix") << QStringLiteral("nosuffix") << QStringLiteral("long");
}

void TestPreviewDialog::failedSaveShowsErrorAndStaysOpen()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);

    const QString path = dir.filePath(folder);
    // For the missing row neither "missing" nor "deeper" is created.
    if (folder != QStringLiteral("missing/deeper")) QVERIFY(QDir().mkpath(path));
    const QString target = path + QLatin1Char('/') + name;
    const QByteArray old("old contents");
    // The file object closes at the end of this block, so the old contents are on disk before the
    // dialog tries to save over them.
    if (name == QStringLiteral("existing.xyz")) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // Declared before the folder is locked, so its destructor unlocks it on each way out,
    // including a failed check or QSKIP, which return early.
    struct Restore {
        QString path;
        ~Restore() { makeWritable(path); }
    } restore{path};
    if (folder == QStringLiteral("readonly") && !makeReadOnly(path))
        QSKIP("cannot make a folder read-only here");

    PreviewDialog dialog(sampleImage());
    dialog.setFileNameProvider([&](QWidget *, const QString &) { return target; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer answer;
    answer.setInterval(20);
    // The error box is modal and holds up the click below until it is accepted. The poller copies
    // its texts first, because the box may be gone once the click returns.
    connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) return;
        answer.stop();
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    answer.start();
    QTest::mouseClick(button(&dialog, QStringLiteral("保存")), Qt::LeftButton);
    // If no box appeared the timer is still running. The icon is then still NoIcon and the next
    // check fails.
    answer.stop();

    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(title, QStringLiteral("保存失败"));
    QVERIFY2(text.contains(name), qPrintable(text));
    QVERIFY(dialog.isVisible());
    if (name == QStringLiteral("existing.xyz"))
        QCOMPARE(readAll(target), old);
    else
        QVERIFY(!QFile::exists(target));
    // Nothing else (no temporary file) is left behind.
    if (QDir(path).exists())
        QCOMPARE(QDir(path).entryList(QDir::Files).size(), name == QStringLiteral("existing.xyz") ? 1 : 0);
}

QTEST_MAIN(TestPreviewDialog)
#include "tst_previewdialog.moc"
