#include "settings/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace SettingsStore
{

const QVector<SettingDef> &table()
{
    static const QVector<SettingDef> defs = {
        {SettingKey::AutoStart, "autoStart", false},
        {SettingKey::FloatWindow, "floatWindow", true},
        {SettingKey::HotkeyCapture, "hotkeyCapture", QStringLiteral("Alt+X")},
        {SettingKey::HotkeyFullScreenEdit, "hotkeyFullScreenEdit", QStringLiteral("Alt+A")},
        {SettingKey::HotkeyFreeCapture, "hotkeyFreeCapture", QStringLiteral("Ctrl+Alt+X")},
        {SettingKey::HotkeyLongCapture, "hotkeyLongCapture", QStringLiteral("Alt+S")},
        {SettingKey::HotkeyClearCapture, "hotkeyClearCapture", QStringLiteral("Alt+D")},
        {SettingKey::HotkeyQuit, "hotkeyQuit", QStringLiteral("Alt+Q")},
        {SettingKey::HotkeyMagnify, "hotkeyMagnify", QStringLiteral("Alt+M")},
        {SettingKey::DefaultColor, "defaultColor", QStringLiteral("#FF0000")},
        {SettingKey::DefaultWidth, "defaultWidth", QStringLiteral("4px")},
        {SettingKey::ApiKey, "apiKey", QStringLiteral("zrmc205814")},
        // Empty: recognise with the local engine. A set address sends the image to that server.
        {SettingKey::OcrServerUrl, "ocrServerUrl", QString()},
        {SettingKey::TranslateServerUrl, "translateServerUrl", QStringLiteral("http://127.0.0.1:8199/")},
        {SettingKey::OcrLanguages, "ocrLanguages", QStringLiteral("chi_sim+eng")},
    };
    return defs;
}

static const SettingDef &def(SettingKey key)
{
    for (const SettingDef &d : table())
        if (d.key == key) return d;
    Q_UNREACHABLE();
}

QString keyName(SettingKey key)
{
    return QString::fromLatin1(def(key).name);
}

std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(QStringLiteral("vexshot"), QStringLiteral("vexshot"));
}

QVariant read(const QSettings &store, SettingKey key)
{
    const SettingDef &d = def(key);
    QVariant v = store.value(QString::fromLatin1(d.name), d.defaultValue);
    // INI stores everything as text: hand back the type the table declares.
    if (d.defaultValue.type() == QVariant::Bool) return v.toBool();
    if (d.defaultValue.type() == QVariant::String) return v.toString();
    return v;
}

QVariant read(SettingKey key)
{
    auto store = open();
    return read(*store, key);
}

void write(QSettings &store, SettingKey key, const QVariant &value)
{
    store.setValue(keyName(key), value);
}

int parseWidth(const QString &text)
{
    QString digits = text;
    digits.replace(QStringLiteral("px"), QString());
    bool ok = false;
    int w = digits.toInt(&ok, 10);
    return ok ? w : 0;
}

QColor parseColor(const QString &text)
{
    QColor c;
    c.setNamedColor(text);
    return c;
}

QString storedColorName(const QColor &color)
{
    return color.name(QColor::HexRgb).toLower();
}

QString firstCombination(const QString &portableText)
{
    return portableText.split(QStringLiteral(", ")).first();
}

const QVector<SettingKey> &editedHotkeys()
{
    static const QVector<SettingKey> keys = {SettingKey::HotkeyCapture,     SettingKey::HotkeyFullScreenEdit,
                                             SettingKey::HotkeyFreeCapture, SettingKey::HotkeyClearCapture,
                                             SettingKey::HotkeyLongCapture, SettingKey::HotkeyQuit};
    return keys;
}

bool hotkeysConflict(const QStringList &sixHotkeys)
{
    QStringList used;
    for (const QString &h : sixHotkeys)
        if (!h.isEmpty()) used << h;
    const int before = used.size();
    used.removeDuplicates();
    return used.size() != before;
}

SaveResult save(const SavedValues &values, const QString &executablePath)
{
    if (hotkeysConflict(values.hotkeys)) return SaveResult::Conflict;
    {
        auto store = open();
        write(*store, SettingKey::AutoStart, values.autoStart);
        write(*store, SettingKey::FloatWindow, values.floatWindow);
        write(*store, SettingKey::DefaultColor, storedColorName(values.color));
        write(*store, SettingKey::DefaultWidth, values.widthText);
        const QVector<SettingKey> &hotkeys = editedHotkeys();
        for (int i = 0; i < hotkeys.size(); ++i)
            write(*store, hotkeys.at(i), values.hotkeys.value(i));
        if (values.textServices) {
            // Only changes are written, so an untouched value keeps following the table's default.
            const QVector<QPair<SettingKey, QString>> texts = {
                {SettingKey::OcrServerUrl, values.textServices->ocrServerUrl.trimmed()},
                {SettingKey::OcrLanguages, values.textServices->ocrLanguages.trimmed()},
                {SettingKey::TranslateServerUrl, values.textServices->translateServerUrl.trimmed()},
                {SettingKey::ApiKey, values.textServices->apiKey}};
            for (const auto &text : texts)
                if (read(*store, text.first).toString() != text.second)
                    write(*store, text.first, text.second);
        }
        store->sync();
    }
    if (values.autoStart)
        Autostart::set(executablePath);
    else
        Autostart::clear();
    return SaveResult::Saved;
}

} // namespace SettingsStore

namespace Autostart
{

QString entryPath()
{
    QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/vexshot.desktop");
}

// Quoting of an Exec argument: inside double quotes, escape " ` $ and backslash.
static QString quoteExec(const QString &path)
{
    QString q;
    for (QChar c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
        q += c;
    }
    // The desktop-entry string format itself escapes backslashes once more.
    q.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return '"' + q + '"';
}

bool set(const QString &executablePath)
{
    const QString path = entryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    const QString exe = QFileInfo(executablePath).absoluteFilePath();
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Snipora\n"
                                  "Comment=Screenshot and annotation tool\nExec=%1\nTerminal=false\n"
                                  "X-GNOME-Autostart-enabled=true\n")
                       .arg(quoteExec(exe));
    f.write(text.toUtf8());
    return f.commit();
}

bool clear()
{
    QFile f(entryPath());
    return !f.exists() || f.remove();
}

bool isSet()
{
    return QFileInfo::exists(entryPath());
}

} // namespace Autostart
