// Pure rules of the capture outputs: paste parsing and placement, save names, atomic image
// writes, and the colour cycle.
#include "annotate/colorwheelfilter.h"
#include "imagefile/imagefile.h"
#include "capture/pasteparse.h"

#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <unistd.h>

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once per
// row. The class has no fields; what the tests can share is process-wide, namely the environment
// variables and the function behind saveFileNameProvider(). File tests write into temporary
// folders of their own.
class OutputRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void imageLines_data();
    void imageLines();
    void pasteLinesDropEmpty();
    void fitting_data();
    void fitting();
    void placement_data();
    void placement();
    void lineY();
    void defaultName();
    void writeFormats_data();
    void writeFormats();
    void writeRefusesUnknownSuffix_data();
    void writeRefusesUnknownSuffix();
    void writeIntoReadOnlyFolderKeepsOldFile();
    void writeIntoMissingFolderSaysSo();
    void saveDialogStartsInAnExistingFolder_data();
    void saveDialogStartsInAnExistingFolder();
    void colourCycle_data();
    void colourCycle();
    void wheelFilter();
};

void OutputRulesTest::imageLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isImage");
    QTest::addColumn<QString>("path");
    QTest::newRow("drive path") << "C:/a.png" << true << "C:/a.png";
    QTest::newRow("windows file url") << "file:///C:/a.png" << true << "C:/a.png";
    QTest::newRow("unix file url") << "file:///home/u/shot.jpg" << true << "/home/u/shot.jpg";
    // %20 is decoded, so the path can be opened as it stands on disk.
    QTest::newRow("url with escaped blank") << "file:///tmp/my%20pic.bmp" << true << "/tmp/my pic.bmp";
    QTest::newRow("plain unix path") << "/tmp/x.jpeg" << true << "/tmp/x.jpeg";
    // Suffixes are matched case-sensitively when pasting, unlike in writeImageAtomically(), which
    // accepts c.PNG below.
    QTest::newRow("upper-case suffix") << "photo.PNG" << false << "photo.PNG";
    QTest::newRow("text") << "hello world" << false << "hello world";
    QTest::newRow("gif") << "anim.gif" << false << "anim.gif";
}

void OutputRulesTest::imageLines()
{
    QFETCH(QString, line);
    QFETCH(bool, isImage);
    QFETCH(QString, path);
    QCOMPARE(isImageFileLine(line), isImage);
    // Checked for plain text too: a line that is no file URL comes back unchanged.
    QCOMPARE(imageFilePath(line), path);
}

void OutputRulesTest::pasteLinesDropEmpty()
{
    // Lines holding nothing but blanks are dropped along with empty ones, and the order of the
    // others is kept.
    QCOMPARE(pasteLines(QStringLiteral("  \n/a.png\n\n/b.png\n  ")), QStringList({"/a.png", "/b.png"}));
    QVERIFY(pasteLines(QStringLiteral(" \n \n")).isEmpty());
}

void OutputRulesTest::fitting_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QSize>("item");
    // An image too big for the area is fitted into 80 % of it, here 800 x 640. The factor is
    // min(800 / 2000, 640 / 1000) = 0.4, which gives 800 x 400.
    QTest::newRow("wide, too big") << QSize(2000, 1000) << QSize(1000, 800) << true << QSize(800, 400);
    // The height decides: 640 / 1600 = 0.4, so 300 becomes 120.
    QTest::newRow("too tall") << QSize(300, 1600) << QSize(1000, 800) << true << QSize(120, 640);
    QTest::newRow("small keeps size") << QSize(200, 100) << QSize(1000, 800) << false << QSize(200, 100);
    // The 80 % rule starts past the area's size; an image of exactly that size is not reduced.
    QTest::newRow("exactly the area") << QSize(1000, 800) << QSize(1000, 800) << false << QSize(1000, 800);
    // The factor 0.08 would reduce the height of 1 to nothing, so it is held at one pixel.
    QTest::newRow("sliver keeps a pixel") << QSize(10000, 1) << QSize(1000, 800) << true << QSize(800, 1);
}

void OutputRulesTest::fitting()
{
    QFETCH(QSize, image);
    QFETCH(QSize, area);
    QFETCH(bool, fit);
    QFETCH(QSize, item);
    QCOMPARE(needsFitting(image, area), fit);
    QCOMPARE(fittedPasteSize(image, area), item);
}

void OutputRulesTest::placement_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QSize>("item");
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<QRect>("expected");
    // Position (0, 0) stands for "not given" and centres the item: x 100 + (1000 - 800) / 2 = 200,
    // y 50 + (800 - 400) / 2 = 250.
    QTest::newRow("centred in the selection")
        << QRect(100, 50, 1000, 800) << true << QSize(800, 400) << QPointF(0, 0) << QRect(200, 250, 800, 400);
    // (101 - 50) / 2 = 25.5 becomes 25.
    QTest::newRow("odd remainder rounds toward zero")
        << QRect(0, 0, 101, 101) << true << QSize(50, 50) << QPointF(0, 0) << QRect(25, 25, 50, 50);
    QTest::newRow("given position truncated") << QRect(100, 50, 400, 300) << true << QSize(40, 30)
                                              << QPointF(300.9, 70.6) << QRect(300, 70, 40, 30);
    QTest::newRow("far above is pulled inside")
        << QRect(100, 50, 400, 300) << true << QSize(40, 30) << QPointF(300, -5000) << QRect(300, 50, 40, 30);
    // The furthest position that keeps the item inside is x 100 + 400 - 40 = 460 and y 50 + 300 -
    // 30 = 320.
    QTest::newRow("past the bottom right is pulled inside")
        << QRect(100, 50, 400, 300) << true << QSize(40, 30) << QPointF(9000, 9000)
        << QRect(460, 320, 40, 30);
    // An item as large as the selection has one possible place. -1e12 does not fit into an int, so
    // the position has to be limited before it is converted.
    QTest::newRow("left of a full-size fitted item") << QRect(100, 50, 400, 300) << true << QSize(400, 300)
                                                     << QPointF(-1e12, 60) << QRect(100, 50, 400, 300);
    // A selection 9 pixels wide is too narrow to paste into, so the item is centred on the 1280 x
    // 800 overlay: (1280 - 80) / 2 = 600 and (800 - 40) / 2 = 380.
    QTest::newRow("narrow selection uses the overlay")
        << QRect(100, 100, 9, 300) << true << QSize(80, 40) << QPointF(0, 0) << QRect(600, 380, 80, 40);
    QTest::newRow("no selection uses the overlay")
        << QRect() << false << QSize(80, 40) << QPointF(0, 0) << QRect(600, 380, 80, 40);
}

void OutputRulesTest::placement()
{
    QFETCH(QRect, selection);
    QFETCH(bool, selected);
    QFETCH(QSize, item);
    QFETCH(QPointF, pos);
    QFETCH(QRect, expected);
    // Two steps: pasteArea() chooses between selection and overlay, then pastedItemRect() places
    // the item inside that choice.
    const QRect area = pasteArea(selection, selected, QSize(1280, 800));
    QCOMPARE(pastedItemRect(item, area, pos), expected);
}

void OutputRulesTest::lineY()
{
    // Middle 250 minus a quarter of the 300 px selection height scaled by 400/800.
    QCOMPARE(pasteLineY(QRect(100, 100, 400, 301), 400, 800), 250 - 301 * 0.25 * 0.5);
    // With 0 as the second argument the shift vanishes and the plain middle of y 0..10 remains.
    QCOMPARE(pasteLineY(QRect(0, 0, 10, 11), 0, 800), 5.0);
}

void OutputRulesTest::defaultName()
{
    // Single-digit month, day, hour, minute and second show that each is padded to two digits:
    // 090507. The second call checks that a folder ending in a slash does not get another one.
    const QDateTime time(QDate(2025, 2, 3), QTime(9, 5, 7));
    QCOMPARE(defaultCaptureFileName(QStringLiteral("/home/u/Desktop"), time),
             QStringLiteral("/home/u/Desktop/lumo_20250203_090507.png"));
    QCOMPARE(defaultCaptureFileName(QStringLiteral("/home/u/Desktop/"), time),
             QStringLiteral("/home/u/Desktop/lumo_20250203_090507.png"));
}

// Columns 0..19 are opaque and 20..39 fully transparent. The probes in writeFormats() at x 5 and x
// 30 rely on this split.
static QImage halfTransparent()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so the transparent half must be filled explicitly.
    image.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixelColor(x, y, QColor(200, 30, 40));
    return image;
}

void OutputRulesTest::writeFormats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("png keeps transparency") << "a.png" << QByteArray("png") << true;
    // QImageReader reports "jpeg" for this file, whatever the spelling of the suffix.
    QTest::newRow("jpg has none") << "b.jpg" << QByteArray("jpeg") << false;
    QTest::newRow("upper-case suffix") << "c.PNG" << QByteArray("png") << true;
}

void OutputRulesTest::writeFormats()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(bool, alpha);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QString error;
    QVERIFY2(writeImageAtomically(halfTransparent(), path, &error), qPrintable(error));
    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    const QImage back = reader.read();
    QCOMPARE(back.size(), QSize(40, 20));
    QCOMPARE(back.hasAlphaChannel(), alpha);
    // A pixel from the transparent half; JPEG cannot store alpha, so the check is for PNG.
    if (alpha) QCOMPARE(qAlpha(back.pixel(30, 10)), 0);
    // JPEG is lossy, so the red value may be off by up to 7.
    QVERIFY(qAbs(back.pixelColor(5, 5).red() - 200) < 8);
    // Nothing but the file itself is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
}

void OutputRulesTest::writeRefusesUnknownSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("unknown suffix") << "a.xyz";
    QTest::newRow("no suffix") << "plain";
}

void OutputRulesTest::writeRefusesUnknownSuffix()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QString error;
    QVERIFY(!writeImageAtomically(halfTransparent(), dir.filePath(name), &error));
    // The message has to name a suffix that works, so the user can correct the name.
    QVERIFY(error.contains(QStringLiteral(".png")));
    // The refusal must come without leaving even an empty file behind.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A folder nobody can write to: mode 0555, and immutable when we are root.
struct ReadOnlyDir {
    QTemporaryDir dir;
    // Root passes over the permission bits, so for root the folder needs the immutable attribute
    // as well.
    bool root = geteuid() == 0;
    // False until protect() has found that the folder really refuses new files; a test must look
    // at it before relying on the protection.
    bool ok = false;
    // Call it after the files the test needs are in place, since nothing can be created in the
    // folder afterwards.
    void protect()
    {
        QFile::setPermissions(dir.path(),
                              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        // execute() waits for the command to finish, so the attribute is in place before the
        // probe. The command can fail, for example on a file system without this attribute, and
        // the probe notices that.
        if (root) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir.path()});
        // Tries a real write instead of trusting the calls above. If the probe opens, the folder
        // is not protected and the file is removed again.
        QFile probe(dir.filePath(QStringLiteral("probe")));
        ok = !probe.open(QIODevice::WriteOnly);
        if (!ok) probe.remove();
    }
    // Runs before the QTemporaryDir member is destroyed, which could not delete the folder
    // otherwise. The immutable attribute must go first, as permissions cannot be changed while it
    // is set.
    ~ReadOnlyDir()
    {
        if (root) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir.path()});
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

void OutputRulesTest::writeIntoReadOnlyFolderKeepsOldFile()
{
    ReadOnlyDir ro;
    const QString path = ro.dir.filePath(QStringLiteral("x.png"));
    QImage old(8, 8, QImage::Format_RGB32);
    old.fill(Qt::blue);
    QVERIFY(old.save(path));
    // Reads the bytes in a lambda, so the file is closed again before the folder is protected.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ro.protect();
    // Without real protection the write would succeed and the test would fail for the wrong
    // reason. QSKIP returns from the function, so the destructor of ro still restores the folder.
    if (!ro.ok) QSKIP("cannot make a read-only folder here");
    QString error;
    QVERIFY(!writeImageAtomically(halfTransparent(), path, &error));
    QVERIFY2(!error.isEmpty(), "a reason is given");
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // Compared byte by byte: a failed save may not truncate or rewrite the old image.
    QCOMPARE(after.readAll(), before);
    // No temporary file may remain next to it either.
    QCOMPARE(QDir(ro.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.png")});
}

void OutputRulesTest::writeIntoMissingFolderSaysSo()
{
    QTemporaryDir dir;
    QString error;
    // The folder "gone" does not exist, and the writer must report that instead of creating it.
    QVERIFY(!writeImageAtomically(halfTransparent(), dir.filePath(QStringLiteral("gone/x.png")), &error));
    QVERIFY2(error.startsWith(QStringLiteral("文件夹不存在")), qPrintable(error));
}

void OutputRulesTest::saveDialogStartsInAnExistingFolder_data()
{
    QTest::addColumn<QStringList>("folders"); // made under the home folder
    QTest::addColumn<QString>("expected");    // relative to the home folder
    // With both folders present, Desktop comes before Pictures.
    QTest::newRow("desktop") << QStringList{"Desktop", "Pictures"} << "Desktop";
    QTest::newRow("no desktop: pictures") << QStringList{"Pictures"} << "Pictures";
    QTest::newRow("neither: home") << QStringList() << "";
}

void OutputRulesTest::saveDialogStartsInAnExistingFolder()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // On Linux, user-dirs.dirs in the config folder can redirect Desktop and Pictures. Pointing it
    // into the temporary home keeps the real user's settings out of the test.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    for (const QString &folder : folders)
        QVERIFY(QDir(home.path()).mkpath(folder));
    QString initial;
    // Takes the place of the file dialog: it notes the path the dialog would have started with and
    // returns an empty name, as a cancelled dialog does.
    saveFileNameProvider() = [&](QWidget *, const QString &, const QString &path, const QString &) {
        initial = path;
        return QString();
    };
    // A cancelled dialog counts as not saved, so false is expected here.
    QVERIFY(!saveImageInteractively(nullptr, halfTransparent()));
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    // absolutePath() strips the proposed file name. cleanPath() removes the trailing slash that
    // the row with an empty folder name would leave.
    QCOMPARE(QFileInfo(initial).absolutePath(), QDir::cleanPath(home.path() + QLatin1Char('/') + expected));
}

void OutputRulesTest::colourCycle_data()
{
    QTest::addColumn<QColor>("from");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QColor>("to");
    // Dark blue is the last colour of the cycle and red the first, so the ends join.
    QTest::newRow("dark blue up wraps to red") << QColor(Qt::darkBlue) << 120 << QColor(Qt::red);
    QTest::newRow("red down wraps to dark blue") << QColor(Qt::red) << -120 << QColor(Qt::darkBlue);
    QTest::newRow("red up is orange") << QColor(Qt::red) << 120 << QColor(255, 165, 0);
    // An unknown colour is treated as if it were red, the first entry: up gives orange, down gives
    // dark blue, and zero gives red itself.
    QTest::newRow("outside the cycle, up") << QColor(1, 2, 3) << 15 << QColor(255, 165, 0);
    QTest::newRow("outside the cycle, down") << QColor(1, 2, 3) << -15 << QColor(Qt::darkBlue);
    QTest::newRow("outside the cycle, zero") << QColor(1, 2, 3) << 0 << QColor(Qt::red);
    // Just the sign of the delta matters: -1 moves one step, as -120 does above.
    QTest::newRow("gray down is white") << QColor(Qt::gray) << -1 << QColor(Qt::white);
}

void OutputRulesTest::colourCycle()
{
    QFETCH(QColor, from);
    QFETCH(int, delta);
    QFETCH(QColor, to);
    QCOMPARE(colorCycle().size(), 13);
    QCOMPARE(cycledColor(from, delta), to);
}

void OutputRulesTest::wheelFilter()
{
    QPushButton button;
    auto *filter = new ColorWheelFilter(&button);
    button.installEventFilter(filter);
    QList<int> deltas;
    filter->callback = [&deltas](int d) { deltas << d; };
    // The angle delta is the fourth argument; 120 is one notch of an ordinary wheel.
    QWheelEvent up(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    // Two notches in one event reach the callback as a single -240, neither split nor reduced to a
    // sign.
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // eventFilter() is called directly, so the button need not be shown and no event loop has to
    // run. True means that the event goes no further.
    QVERIFY(filter->eventFilter(&button, &up));
    QVERIFY(filter->eventFilter(&button, &down));
    QCOMPARE(deltas, QList<int>({120, -240}));
    // Swallowed even without a callback; other events pass on.
    filter->callback = nullptr;
    QVERIFY(filter->eventFilter(&button, &up));
    QEvent other(QEvent::Enter);
    QVERIFY(!filter->eventFilter(&button, &other));
}

// The QPushButton in wheelFilter() needs a QApplication, which this macro creates when the test is
// built with Qt Widgets.
QTEST_MAIN(OutputRulesTest)
#include "tst_outputrules.moc"
