/*
 * Keeps the persistent settings: a table gives each key its stored name and default, readers turn
 * stored text into usable values, and a save replaces the store file and then brings the login
 * entry in line. Reading opens a new QSettings, finds the key's row and falls back to the row's
 * default. A save checks the hotkeys for duplicates, collects the changes, and has them merged,
 * staged, read back and committed; the login entry is touched only after that has succeeded. No
 * QSettings object is kept between calls, so the file on disk is the state that readers and the
 * save share.
 */
#include "settings/settingsstore.h"

#include "platform/safefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
// The link and file-type cases name the path AtomicFile reports; the system case names the path
// the caller asked for and adds the errno text.
QString fileProblem(const AtomicFile &file, const QString &path)
{
    const QString where = QDir::toNativeSeparators(file.failurePath());
    switch (file.failure()) {
    case AtomicFile::Failure::ForeignLink:
        return QCoreApplication::translate("SettingsStore", "%1 是另一个用户的链接，为安全起见不会写入")
            .arg(where);
    case AtomicFile::Failure::DanglingLink:
        return QCoreApplication::translate("SettingsStore", "%1 是指向不存在文件的链接，为安全起见不会写入")
            .arg(where);
    case AtomicFile::Failure::NotRegularFile:
        return QCoreApplication::translate("SettingsStore", "%1 不是普通文件").arg(where);
    // Listed instead of a default label, so a compiler that checks switches can point out a newly
    // added Failure value.
    case AtomicFile::Failure::None:
    case AtomicFile::Failure::System:
        break;
    }
    return QDir::toNativeSeparators(path) + QCoreApplication::translate("SettingsStore", "：") +
           QString::fromLocal8Bit(std::strerror(file.systemError()));
}
} // namespace

namespace SettingsStore
{

// Built on the first call and shared by reference afterwards. The type of a default matters as
// much as its value: read() converts to bool or text according to it, so a new text setting needs
// a string default even when that is empty. The position row has an invalid QVariant, which is how
// a reader sees that nothing is stored.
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
        {SettingKey::MaxImageSide, "maxImageSide", 16384},
        {SettingKey::MaxImageMegapixels, "maxImageMegapixels", 256},
        // Long screenshot: recording by hand and automatic scrolling stop once the picture is this high (px).
        {SettingKey::LongShotHeightLimit, "longShotHeightLimit", 20000},
        {SettingKey::ServiceTimeout, "serviceTimeout", 30},
        {SettingKey::OcrLanguages, "ocrLanguages", QStringLiteral("chi_sim+eng")},
        {SettingKey::LogicalSizeOutput, "logicalSizeOutput", false},
        // "auto" (the system locale), "zh" or "en"; read once at start.
        {SettingKey::UiLanguage, "uiLanguage", QStringLiteral("auto")},
        {SettingKey::FloatWindowPosition, "floatWindowPosition", QVariant()},
    };
    return defs;
}

// Each SettingKey needs a row in the table: a key without one runs into Q_UNREACHABLE, which is
// undefined behaviour and not an error a caller could handle.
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

// Has to name the same file that open() reaches through its organisation and application names.
// Saves write to this path and reads go through open(), so changing one alone would make saved
// values seem lost.
QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/vexshot/vexshot.conf");
}

std::unique_ptr<QSettings> open()
{
    // Reading a FIFO or a device put in the file's place would block the start for good: such a
    // store is read as empty, and the save says what is wrong.
    if (SafeRead::isNonRegular(filePath()))
        return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("vexshot"), QStringLiteral("vexshot"));
}

QVariant read(const QSettings &store, SettingKey key)
{
    const SettingDef &d = def(key);
    QVariant v = store.value(QString::fromLatin1(d.name), d.defaultValue);
    // INI stores everything as text: hand back the type the table declares.
    if (d.defaultValue.type() == QVariant::Bool) return v.toBool();
    if (d.defaultValue.type() == QVariant::String) return v.toString();
    // Numbers are not converted: a stored 45 arrives as the text "45", while the default arrives
    // as the integer 30. Callers therefore convert for themselves.
    return v;
}

// Opens the store for this one key; code that needs several values can open it once and use the
// other overload.
QVariant read(SettingKey key)
{
    auto store = open();
    return read(*store, key);
}

// Only hands the value to the caller's QSettings, which flushes it on sync or destruction. The
// staging and read-back of writeStore play no part here.
void write(QSettings &store, SettingKey key, const QVariant &value)
{
    store.setValue(keyName(key), value);
}

// Removes "px" wherever it stands and keeps a sign, so "-4px" gives -4 and "4.5px" gives 0. A
// result of 0 can mean either failure or a real "0px".
int parseWidth(const QString &text)
{
    QString digits = text;
    digits.replace(QStringLiteral("px"), QString());
    bool ok = false;
    int w = digits.toInt(&ok, 10);
    return ok ? w : 0;
}

// usableWidth relies on this list being ascending and not empty: it starts from the first entry,
// resolves ties by order and uses the last for oversized numbers.
const QVector<int> &offeredWidths()
{
    static const QVector<int> widths = {2, 4, 6, 8, 12, 15};
    return widths;
}

int usableWidth(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.endsWith(QStringLiteral("px"))) digits.chop(2);
    bool ok = false;
    const qlonglong wanted = digits.toLongLong(&ok, 10);
    // Text made of digits alone can fail to convert only by being too large, so it gets the widest
    // pen and not the default.
    if (!ok && !digits.isEmpty() && digits.count(QRegularExpression(QStringLiteral("\\d"))) == digits.size())
        return offeredWidths().last(); // too many digits for any integer
    if (!ok) return parseWidth(def(SettingKey::DefaultWidth).defaultValue.toString());
    int best = offeredWidths().first();
    // The strict comparison keeps the earlier width on a tie. For "5px" the distance falls from 3
    // at width 2 to 1 at width 4; width 6 is also 1 away and does not replace it, so the result is
    // 4.
    for (int w : offeredWidths())
        if (qAbs(w - wanted) < qAbs(best - wanted)) best = w;
    return best;
}

// A number out of range is not clamped: 0 and 601 both give the default 30, while " 45 " gives 45.
int serviceTimeoutSeconds(const QSettings &store)
{
    bool ok = false;
    const int seconds = read(store, SettingKey::ServiceTimeout).toString().trimmed().toInt(&ok);
    return ok && seconds >= 1 && seconds <= 600 ? seconds
                                                : def(SettingKey::ServiceTimeout).defaultValue.toInt();
}

QColor parseColor(const QString &text)
{
    QColor c;
    c.setNamedColor(text);
    return c;
}

// Values above 1 << 20 are capped, unlike the timeout, which falls back to its default. The cap
// lets the side fit an int and holds the pixel product to 2^40, well within 64 bits. A megapixel
// counts as 1024 * 1024 here, so the default 256 allows 268435456 pixels.
ImageLimits imageLimits(const QSettings &store)
{
    auto positive = [&store](SettingKey key) {
        bool ok = false;
        const qint64 v = read(store, key).toString().trimmed().toLongLong(&ok);
        return ok && v > 0 ? v : def(key).defaultValue.toLongLong();
    };
    ImageLimits limits;
    limits.maxSide = int(qMin<qint64>(positive(SettingKey::MaxImageSide), 1 << 20));
    limits.maxPixels = qMin<qint64>(positive(SettingKey::MaxImageMegapixels), 1 << 20) * 1024 * 1024;
    return limits;
}

ImageLimits imageLimits()
{
    return imageLimits(*open());
}

// Alpha is dropped. The table's default is upper case, so the same red can be "#FF0000" before a
// save and "#ff0000" after it; compare parsed colours, not texts.
QString storedColorName(const QColor &color)
{
    return color.name(QColor::HexRgb).toLower();
}

// Splits at comma plus space, not at the comma alone, so a hotkey on the comma key survives:
// "Ctrl+,, Alt+X" gives "Ctrl+,". Splitting an empty text still yields one empty item, so first()
// has something to return.
QString firstCombination(const QString &portableText)
{
    return portableText.split(QStringLiteral(", ")).first();
}

// save() pairs this list with the dialog's values by index, so reordering it alone would store
// combinations under the wrong keys. The order differs from the enum's: clear comes before long.
const QVector<SettingKey> &editedHotkeys()
{
    static const QVector<SettingKey> keys = {SettingKey::HotkeyCapture,     SettingKey::HotkeyFullScreenEdit,
                                             SettingKey::HotkeyFreeCapture, SettingKey::HotkeyClearCapture,
                                             SettingKey::HotkeyLongCapture, SettingKey::HotkeyQuit};
    return keys;
}

bool hotkeysConflict(const QStringList &sixHotkeys)
{
    return !duplicatedHotkeys(sixHotkeys).isEmpty();
}

// Compares exact text, so the same combination spelled in two ways is not found; callers need to
// pass one uniform form. A text is added when its second occurrence is met, and a third adds
// nothing.
QStringList duplicatedHotkeys(const QStringList &hotkeys)
{
    QStringList seen, twice;
    for (const QString &h : hotkeys) {
        // An empty text is a hotkey left unset, and several may be unset at once.
        if (h.isEmpty()) continue;
        if (seen.contains(h) && !twice.contains(h)) twice << h;
        seen << h;
    }
    return twice;
}

// The store is formatted by QSettings in a private folder beside the file, read back under a name no
// QSettings has cached, and only then written over the file, which stays private: it holds the key.
static bool writeStore(const QVector<QPair<SettingKey, QVariant>> &changes, QString *error)
{
    const QString path = filePath();
    // The file is replaced as a whole, so what it already holds is loaded first and the changes
    // laid over it. Without this, keys outside the change list would vanish with each save.
    QVariantMap wanted;
    {
        auto store = open();
        for (const QString &key : store->allKeys())
            wanted.insert(key, store->value(key));
    }
    for (const auto &change : changes)
        wanted.insert(keyName(change.first), change.second.toString());
    // The folder test comes before the regular-file test, which would otherwise catch folders with
    // the vaguer message. QFileInfo follows links, so a dangling link counts as absent here and is
    // left for AtomicFile to report.
    const QFileInfo target(path);
    if (target.isDir()) {
        *error = QCoreApplication::translate("SettingsStore", "%1 是一个文件夹")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (target.exists() && !target.isFile()) {
        *error = QCoreApplication::translate("SettingsStore", "%1 不是普通文件")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (target.exists() && !target.isWritable()) {
        *error = QCoreApplication::translate("SettingsStore", "没有写入 %1 的权限")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!QDir().mkpath(target.absolutePath())) {
        *error = QCoreApplication::translate("SettingsStore", "无法创建文件夹 %1").arg(target.absolutePath());
        return false;
    }
    const QString diskFull =
        QCoreApplication::translate("SettingsStore", "无法在 %1 中写入文件（没有权限或磁盘已满）")
            .arg(QDir::toNativeSeparators(target.absolutePath()));
    // Staging beside the target uses the same folder permissions and normally the same disk, so
    // trouble shows before the real file is touched. QTemporaryDir removes the folder on each
    // return path.
    QTemporaryDir staging(target.absolutePath() + QStringLiteral("/.settings-XXXXXX"));
    if (!staging.isValid()) {
        *error = diskFull;
        return false;
    }
    const QString staged = staging.filePath(QStringLiteral("new.conf"));
    const QString checked = staging.filePath(QStringLiteral("checked.conf"));
    {
        QSettings out(staged, QSettings::IniFormat);
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            out.setValue(it.key(), it.value());
        out.sync();
        if (out.status() != QSettings::NoError) {
            *error = diskFull;
            return false;
        }
    }
    // Runs after the block above has destroyed its QSettings, whose destructor also syncs and must
    // be finished with the old name.
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(checked).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    {
        QSettings back(checked, QSettings::IniFormat);
        // Compared as text, because INI returns text: a stored true comes back as "true". A key
        // lost from a truncated file reads as empty and so differs from any non-empty value.
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            if (back.status() != QSettings::NoError ||
                back.value(it.key()).toString() != it.value().toString()) {
                *error = QCoreApplication::translate("SettingsStore", "写入不完整，磁盘可能已满");
                return false;
            }
    }
    QFile formatted(checked);
    if (!formatted.open(QIODevice::ReadOnly)) {
        *error = formatted.errorString();
        return false;
    }
    // The verified bytes are copied as they are, so the final file does not pass through QSettings
    // formatting a second time.
    const QByteArray bytes = formatted.readAll();
    AtomicFile file(path);
    file.setPrivate(true);
    if (!file.open()) {
        *error = fileProblem(file, path);
        return false;
    }
    // A full disk (ENOSPC) or a used-up quota (EDQUOT) gets the message about an incomplete write;
    // other system errors get their own text. The message is chosen after cancel(), so it depends
    // on cancel() leaving the recorded failure in place.
    if (file.device().write(bytes) != bytes.size() || !file.commit()) {
        file.cancel();
        *error = file.failure() == AtomicFile::Failure::System && file.systemError() != ENOSPC &&
                         file.systemError() != EDQUOT
                     ? fileProblem(file, path)
                     : QCoreApplication::translate("SettingsStore", "写入不完整，磁盘可能已满");
        return false;
    }
    return true;
}

// A conflict returns without filling problem, so the caller has to word that message itself.
SaveResult save(const SavedValues &values, const QString &executablePath, QString *problem)
{
    if (hotkeysConflict(values.hotkeys + QStringList{read(SettingKey::HotkeyMagnify).toString()}))
        return SaveResult::Conflict;
    QVector<QPair<SettingKey, QVariant>> changes = {
        {SettingKey::AutoStart, values.autoStart},
        {SettingKey::FloatWindow, values.floatWindow},
        {SettingKey::DefaultColor, storedColorName(values.color)},
        {SettingKey::DefaultWidth, values.widthText},
    };
    const QVector<SettingKey> &hotkeys = editedHotkeys();
    // value(i) yields an empty text past the end of the list, so a list of four stores the long
    // and quit hotkeys as unset.
    for (int i = 0; i < hotkeys.size(); ++i)
        changes.append({hotkeys.at(i), values.hotkeys.value(i)});
    if (values.textServices) {
        // Only changes are written, so an untouched value keeps following the table's default.
        const QVector<QPair<SettingKey, QString>> texts = {
            {SettingKey::OcrServerUrl, values.textServices->ocrServerUrl.trimmed()},
            {SettingKey::OcrLanguages, values.textServices->ocrLanguages.trimmed()},
            {SettingKey::TranslateServerUrl, values.textServices->translateServerUrl.trimmed()},
            {SettingKey::ApiKey, values.textServices->apiKey}};
        // The addresses and languages were trimmed above, but the key is compared and stored
        // exactly as typed, spaces included.
        for (const auto &text : texts)
            if (read(text.first).toString() != text.second) changes.append({text.first, text.second});
    }
    // Stored whenever present, even if equal to the default, so from then on a changed table
    // default no longer reaches this user. The same holds for the language.
    if (values.logicalSizeOutput) changes.append({SettingKey::LogicalSizeOutput, *values.logicalSizeOutput});
    if (values.uiLanguage) changes.append({SettingKey::UiLanguage, *values.uiLanguage});
    // Stored text that is no number compares as 0 and is therefore replaced by any limit within
    // the allowed range.
    if (values.longShotHeightLimit && read(SettingKey::LongShotHeightLimit).toInt() != *values.longShotHeightLimit)
        changes.append({SettingKey::LongShotHeightLimit, *values.longShotHeightLimit});
    QString reason;
    if (!writeStore(changes, &reason)) {
        if (problem) *problem = reason;
        return SaveResult::Failed;
    }
    // The store is written first so that a full disk leaves the entry alone too; when the entry
    // cannot follow, the stored value is put back to what is true.
    const bool entryDone =
        values.autoStart ? Autostart::set(executablePath, problem) : Autostart::clear(problem);
    if (entryDone) return SaveResult::Saved;
    // The second write gets its own string so that problem keeps the reason the login entry
    // failed. If removing the entry failed, the file is still there and true is stored again.
    QString ignored;
    writeStore({{SettingKey::AutoStart, Autostart::isSet()}}, &ignored);
    return SaveResult::AutostartFailed;
}

} // namespace SettingsStore

namespace Autostart
{

// A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
QString entryPath()
{
    QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/vexshot.desktop");
}

static void setProblem(QString *problem, const QString &text)
{
    if (problem) *problem = text;
}

// Builds the quoted argument one character at a time; for example /opt/a$b 5% becomes "/opt/a\\$b
// 5%%", the space being covered by the quotes. A valid result contains at least the two quotes, so
// an empty string can serve as the failure signal.
QString execValue(const QString &executablePath)
{
    QString value = QStringLiteral("\"");
    for (QChar c : executablePath) {
        switch (c.unicode()) {
        // Inside a quoted argument ", `, $ and the backslash take a backslash, and the string
        // format of the file doubles every backslash once more.
        case '"':
        case '`':
        case '$':
            value += QLatin1String("\\\\") + c;
            break;
        case '\\':
            // Eight backslashes in the source are four in the file: the string format reduces them
            // to two, and the argument quoting to one.
            value += QLatin1String("\\\\\\\\");
            break;
        case '%': // field codes start with %; a literal one is written twice
            value += QLatin1String("%%");
            break;
        case '\n':
            value += QLatin1String("\\n");
            break;
        case '\t':
            value += QLatin1String("\\t");
            break;
        case '\r':
            value += QLatin1String("\\r");
            break;
        default:
            // Newline, tab and carriage return have their own cases above, so only the remaining
            // control characters are refused.
            if (c.category() == QChar::Other_Control) return QString();
            value += c;
        }
    }
    return value + QLatin1Char('"');
}

bool set(const QString &executablePath, QString *problem)
{
    // The session starts the entry from a working directory of its own, so a relative path would
    // not be found. Symbolic links are not resolved, so a link given as the path stays in the
    // entry.
    const QString exe = QFileInfo(executablePath).absoluteFilePath();
    const QString exec = execValue(exe);
    if (exec.isEmpty()) {
        setProblem(problem, QCoreApplication::translate("SettingsStore", "程序路径含有控制字符：") + exe);
        return false;
    }
    const QString path = entryPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        // If the folder path exists although mkpath failed, something other than a folder occupies
        // it, and the message says so.
        const bool blocked = QFileInfo::exists(folder);
        setProblem(problem,
                   QCoreApplication::translate("SettingsStore", "无法创建文件夹 ") + folder +
                       (blocked ? QCoreApplication::translate("SettingsStore", "（该位置已有同名文件）")
                                : QString()));
        return false;
    }
    AtomicFile f(path);
    if (!f.open()) {
        setProblem(problem, fileProblem(f, path));
        return false;
    }
    // At login Snipora starts resident and quiet: the plain start would open a capture over the
    // desktop that is just appearing.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Snipora\n"
                                        "Comment=Screenshot and annotation tool\nExec=%1 --resident\n"
                                        "Icon=snipora\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                             .arg(exec);
    // The path entered the text through a single arg() call, which does not rescan what it
    // inserts. A further chained arg() could take a "%1" inside the path for a place marker.
    const QByteArray bytes = text.toUtf8();
    if (f.device().write(bytes) != bytes.size()) {
        setProblem(problem,
                   path + QCoreApplication::translate("SettingsStore", "：") + f.device().errorString());
        // Comes after the message is built, so the device's error text is read before the write is
        // abandoned.
        f.cancel();
        return false;
    }
    if (!f.commit()) {
        setProblem(problem, fileProblem(f, path));
        return false;
    }
    return true;
}

// A folder at the entry's path is left alone and counts as success.
bool clear(QString *problem)
{
    const QString path = entryPath();
    const QFileInfo info(path);
    // Only a file (or a link) there is an entry that a session would start.
    if (!info.isFile() && !info.isSymLink()) return true;
    // Removing a link deletes the link itself and leaves its target in place.
    QFile f(path);
    if (f.remove()) return true;
    setProblem(problem, path + QCoreApplication::translate("SettingsStore", "：") + f.errorString());
    return false;
}

// Follows links: a link to a regular file counts as set, a dangling one does not, although clear()
// would still remove it.
bool isSet()
{
    return QFileInfo(entryPath()).isFile();
}

} // namespace Autostart
