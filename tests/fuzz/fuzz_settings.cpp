// A whole settings file, read through the key table as the overlay, the pinned window and the
// dialog read it.
#include "fuzzsupport.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <sys/time.h>

static QString iniPath;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzApplication();
    // Memory-backed when possible: rewriting a truncated file on ext4 flushes it to disk on every
    // close, which held this target to a few inputs a second.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_settings-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_settings-XXXXXX"));
    iniPath = dir.filePath(QStringLiteral("vexshot.conf"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(iniPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // QSettings keeps parsed files and rereads one only when its size or time changed: give every
    // input its own time.
    static long stamp = 1000000000;
    ++stamp;
    const struct timeval times[2] = {{stamp, 0}, {stamp, 0}};
    utimes(QFile::encodeName(iniPath).constData(), times);

    QSettings store(iniPath, QSettings::IniFormat);
    for (const SettingDef &d : SettingsStore::table())
        SettingsStore::read(store, d.key);
    const QColor color =
        SettingsStore::parseColor(SettingsStore::read(store, SettingKey::DefaultColor).toString());
    SettingsStore::storedColorName(color);
    SettingsStore::parseWidth(SettingsStore::read(store, SettingKey::DefaultWidth).toString());
    SettingsStore::read(store, SettingKey::AutoStart).toBool();
    SettingsStore::read(store, SettingKey::FloatWindow).toBool();
    const ImageLimits limits = SettingsStore::imageLimits(store);
    if (limits.maxSide <= 0 || limits.maxPixels <= 0) __builtin_trap();

    // The values on their own, as a width list entry or a colour name would be typed.
    const QString text = fuzzText(data, size);
    SettingsStore::parseWidth(text);
    SettingsStore::parseColor(text);
    return 0;
}
