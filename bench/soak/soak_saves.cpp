// Saves onto a nearly full tmpfs, round after round, with free space from 0 to 64 KB and pictures
// from 100 bytes to 300 KB of PNG, over an existing file and as a new one; the settings file too.
// After every failure the old file must hold its old bytes and no stray file may be left; after
// every success the file must read back. Needs root (mounts the tmpfs).  soak_saves [ROUNDS]
#include "imagefile/imagefile.h"
#include "settings/settingsstore.h"
#include "tests/support/smalltmpfs.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QSettings>
#include <QTextStream>

static QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

static long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // first: if it cannot start, no mount is left behind
    SmallTmpfs disk(512);
    QTextStream out(stdout);
    if (!disk.mounted()) {
        out << "SKIP: " << disk.reason() << '\n';
        return 77;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.filePath(QStringLiteral("config"))));
    const int rounds = argc > 1 ? atoi(argv[1]) : 50;
    QRandomGenerator rng(15);
    const QString path = disk.filePath(QStringLiteral("shot.png"));
    int saved = 0, refused = 0, lost = 0, stray = 0, wrong = 0, settingsSaved = 0, settingsRefused = 0;
    const long idle = rssKb();
    for (int round = 0; round < rounds; ++round) {
        const int side = QList<int>{4, 30, 60, 120, 300}.at(rng.bounded(5));
        QImage image(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, rng.generate() | 0xff000000u);
        disk.fillLeaving(int(rng.bounded(17)) * 4, {QStringLiteral("shot.png")});
        const QByteArray before = bytesOf(path);
        QString error;
        if (writeImageAtomically(image, path, &error)) {
            ++saved;
            if (QImage(path).convertToFormat(QImage::Format_RGB32) != image) ++wrong;
        } else {
            ++refused;
            if (bytesOf(path) != before) ++lost;
        }
        QStringList files = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral(".filler"));
        files.removeAll(QStringLiteral("shot.png"));
        stray += files.size();

        SettingsStore::SavedValues v;
        v.color = QColor::fromRgb(rng.generate());
        v.widthText = QStringLiteral("%1px").arg(SettingsStore::offeredWidths().at(rng.bounded(6)));
        v.hotkeys = QStringList{"Alt+X", "Alt+A", "Ctrl+Alt+X", "Alt+D", "Alt+S", "Alt+Q"};
        const QString conf = SettingsStore::open()->fileName();
        const QByteArray confBefore = bytesOf(conf);
        if (SettingsStore::save(v, QStringLiteral("/opt/s/snipora")) == SettingsStore::SaveResult::Saved) {
            ++settingsSaved;
            if (SettingsStore::read(SettingKey::DefaultWidth).toString() != v.widthText) ++wrong;
        } else {
            ++settingsRefused;
            if (bytesOf(conf) != confBefore) ++lost;
        }
        QStringList confFiles = QDir(QFileInfo(conf).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        confFiles.removeAll(QFileInfo(conf).fileName());
        stray += confFiles.size();
    }
    out << rounds << " rounds: images " << saved << " saved, " << refused << " refused; settings "
        << settingsSaved << " saved, " << settingsRefused << " refused; " << lost << " old files changed, "
        << stray << " stray files, " << wrong << " wrong read-backs; VmRSS " << idle << " -> " << rssKb()
        << " kB\n";
    return lost + stray + wrong == 0 ? 0 : 1;
}
