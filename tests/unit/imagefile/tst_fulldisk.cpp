// Every writer on a nearly full filesystem: the write fails with a reason, and an existing file
// keeps its bytes. Runs on a real tmpfs, so it needs root; otherwise it is skipped (exit 77).
#include "imagefile/imagefile.h"
#include "settings/settingsstore.h"
#include "tests/support/smalltmpfs.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

#include <cstdio>

// Points at the mount owned by main(), which sets it before the tests run. The tests use it
// without a null check.
static SmallTmpfs *disk = nullptr;

// Random pixels hardly compress, so the file size follows the side: 60 x 60 x 3 bytes is about 11
// KB. The side is also the seed, which makes each size the same picture on every run.
static QImage noise(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator rng(side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, rng.generate() | 0xff000000u);
    return image;
}

// A missing file and an empty one both give an empty array, so callers that must tell them apart
// also look at filesIn().
static QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

static QStringList filesIn(const QString &dir)
{
    // Hidden files are listed too, so that a leftover temporary file with a leading dot is seen.
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

// Only the width differs between two calls, so the saved width tells which save reached the disk.
static SettingsStore::SavedValues someValues(const QString &width)
{
    SettingsStore::SavedValues v;
    v.color = QColor(QStringLiteral("#00ff00"));
    v.widthText = width;
    v.hotkeys = QStringList{"Alt+X", "Alt+A", "Ctrl+Alt+X", "Alt+D", "Alt+S", "Alt+Q"};
    return v;
}

// The tests share one small filesystem, so each sets the free space it needs before every write
// instead of relying on what the test before it left.
class FullDiskTest : public QObject
{
    Q_OBJECT

private slots:
    void imageWrite_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("freeKb");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<bool>("qtInChinese");
        // 4x4 is about 100 bytes of PNG, 60x60 about 11 KB (below the write buffer, so it all
        // goes out at the final flush), 300x300 about 270 KB (fails while writing).
        for (bool chinese : {false, true}) {
            const QByteArray qt = chinese ? ", Qt in Chinese" : "";
            QTest::newRow("tiny, nothing free" + qt) << 4 << 0 << false << false << chinese;
            QTest::newRow("tiny, nothing free, over a file" + qt) << 4 << 0 << true << false << chinese;
            QTest::newRow("small, 4 KB free" + qt) << 60 << 4 << false << false << chinese;
            QTest::newRow("small, 4 KB free, over a file" + qt) << 60 << 4 << true << false << chinese;
            QTest::newRow("large, 8 KB free, over a file" + qt) << 300 << 8 << true << false << chinese;
        }
        // The row that must succeed: without it, a writer that failed every time would pass the
        // whole table.
        QTest::newRow("tiny, 8 KB free, over a file") << 4 << 8 << true << true << false;
    }

    void imageWrite()
    {
        QFETCH(int, side);
        QFETCH(int, freeKb);
        QFETCH(bool, existing);
        QFETCH(bool, fits);
        QFETCH(bool, qtInChinese);
        // Qt's own texts in Chinese, as the Chinese interface loads them.
        QTranslator qtTexts;
        if (qtInChinese) {
            if (!qtTexts.load(QStringLiteral("qt_zh_CN"),
                              QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
                QSKIP("Qt's Chinese translation is not installed");
            QCoreApplication::installTranslator(&qtTexts);
        }
        // Runs on every way out from here, including a failed check. Being declared after the
        // translator, it removes it before the translator is destroyed; removing one that was
        // never installed does no harm.
        const auto noTranslator = qScopeGuard([&qtTexts] { QCoreApplication::removeTranslator(&qtTexts); });
        const QString path = disk->filePath(QStringLiteral("shot.png"));
        // The old picture needs room as well, so the disk is made tight only after it is saved and
        // its bytes are read.
        QVERIFY(disk->fillLeaving(200));
        QImage old(20, 10, QImage::Format_RGB32);
        old.fill(Qt::blue);
        if (existing) QVERIFY(old.save(path));
        const QByteArray before = bytesOf(path);
        QVERIFY(disk->fillLeaving(freeKb, {QStringLiteral("shot.png")}));

        const QImage image = noise(side);
        QString error;
        const bool written = writeImageAtomically(image, path, &error);
        QCOMPARE(written, fits);
        if (fits) {
            // PNG loses nothing, so the pixels must match exactly; the conversion only evens out
            // the format the reader chose.
            QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), image);
        } else {
            // The reason must name the lack of disk space in the program's own words, whichever
            // language Qt's texts are in.
            QVERIFY2(error.contains(QStringLiteral("磁盘空间不足")), qPrintable(error));
            // "No reason known" tells the user nothing, in either language.
            QVERIFY2(!error.contains(QStringLiteral("未知错误")) &&
                         !error.contains(QStringLiteral("Unknown error")),
                     qPrintable(error));
            // For a new file both sides are empty; for an existing one each old byte must still be
            // there.
            QCOMPARE(bytesOf(path), before);
            // Nothing but the old picture may remain, so a half-written temporary file fails here.
            QCOMPARE(filesIn(disk->path()),
                     existing ? QStringList{QStringLiteral("shot.png")} : QStringList());
        }
    }

    void settingsSaveKeepsOldFile()
    {
        QVERIFY(disk->fillLeaving(200));
        QCOMPARE(SettingsStore::save(someValues(QStringLiteral("6px")), QStringLiteral("/opt/s/snipora")),
                 SettingsStore::SaveResult::Saved);
        const QString file = SettingsStore::open()->fileName();
        // Makes sure the settings really are on the small disk; anywhere else, filling it would
        // prove nothing.
        QVERIFY(file.startsWith(disk->path()));
        const QByteArray before = bytesOf(file);
        QVERIFY(before.contains("defaultWidth=6px"));
        QVERIFY(disk->fillLeaving(0));

        QString error;
        QCOMPARE(
            SettingsStore::save(someValues(QStringLiteral("12px")), QStringLiteral("/opt/s/snipora"), &error),
            SettingsStore::SaveResult::Failed);
        QVERIFY(!error.isEmpty());
        QCOMPARE(bytesOf(file), before);
        // Reading through the store as well shows that the refused width is not handed out from
        // memory.
        QCOMPARE(SettingsStore::read(SettingKey::DefaultWidth).toString(), QStringLiteral("6px"));
        QCOMPARE(filesIn(QFileInfo(file).absolutePath()), QStringList{QFileInfo(file).fileName()});

        // With room again the same save must go through, so the failed one left nothing behind
        // that blocks it.
        QVERIFY(disk->fillLeaving(200));
        QCOMPARE(SettingsStore::save(someValues(QStringLiteral("12px")), QStringLiteral("/opt/s/snipora")),
                 SettingsStore::SaveResult::Saved);
        QCOMPARE(SettingsStore::read(SettingKey::DefaultWidth).toString(), QStringLiteral("12px"));
    }

    void autostartEntryKeepsOldFile()
    {
        QVERIFY(disk->fillLeaving(200));
        QVERIFY(Autostart::set(QStringLiteral("/opt/old/snipora")));
        const QByteArray before = bytesOf(Autostart::entryPath());
        QVERIFY(before.contains("/opt/old/snipora"));
        QVERIFY(disk->fillLeaving(0));
        // The path differs from the old one, so even a partly written entry would show in the
        // comparison below.
        QVERIFY(!Autostart::set(QStringLiteral("/opt/a/much/longer/new/path/of/the/program/snipora")));
        QCOMPARE(bytesOf(Autostart::entryPath()), before);
        QVERIFY(disk->fillLeaving(200));
        // Clearing must still work after the failed attempt.
        QVERIFY(Autostart::clear());
    }
};

int main(int argc, char **argv)
{
    // The application first: if it cannot start, no mount is left behind.
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed before it when main() returns.
    SmallTmpfs tmpfs(320);
    if (!tmpfs.mounted()) {
        std::printf("SKIP: %s\n", qPrintable(tmpfs.reason()));
        return 77;
    }
    disk = &tmpfs;
    // Set before any test touches the settings or the autostart entry, since both are expected to
    // land under this folder on the small disk.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmpfs.filePath(QStringLiteral("config"))));
    FullDiskTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulldisk.moc"
