#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

class QSettings;

// Every persistent setting is declared once in the table below; nothing else spells a key.
enum class SettingKey {
    AutoStart,
    FloatWindow,
    HotkeyCapture,
    HotkeyFullScreenEdit,
    HotkeyFreeCapture,
    HotkeyLongCapture,
    HotkeyClearCapture,
    HotkeyQuit,
    HotkeyMagnify,
    DefaultColor,
    DefaultWidth,
    ApiKey,
    OcrServerUrl,
    TranslateServerUrl,
    OcrLanguages,
};

struct SettingDef {
    SettingKey key;
    const char *name;
    QVariant defaultValue;
};

namespace SettingsStore
{

const QVector<SettingDef> &table();
QString keyName(SettingKey key);

// The per-user store ("vexshot", "vexshot"), opened afresh for one read or one save.
std::unique_ptr<QSettings> open();

// One read of one key through a freshly opened store, with the table's default.
QVariant read(SettingKey key);
QVariant read(const QSettings &store, SettingKey key);
void write(QSettings &store, SettingKey key, const QVariant &value);

// "4px" -> 4; anything that does not convert after removing "px" gives 0.
int parseWidth(const QString &text);
// Named-colour parse; an unknown name gives an invalid colour.
QColor parseColor(const QString &text);
// "#" and six lower-case hex digits, the form the save writes.
QString storedColorName(const QColor &color);
// Portable key-sequence text with only its first combination kept ("" for an empty editor).
QString firstCombination(const QString &portableText);

// The six hotkeys the dialog edits, in the order of SavedValues::hotkeys.
const QVector<SettingKey> &editedHotkeys();
// The six hotkeys the dialog edits, in the order capture, full-screen, free-form, clear, long, quit.
bool hotkeysConflict(const QStringList &sixHotkeys);

// Recognition and translation settings; an empty OCR server address selects the local engine.
struct TextServiceValues {
    QString ocrServerUrl;
    QString ocrLanguages;
    QString translateServerUrl;
    QString apiKey;
};

struct SavedValues {
    bool autoStart = false;
    bool floatWindow = true;
    QColor color;
    QString widthText;
    QStringList hotkeys; // capture, full-screen, free-form, clear, long, quit
    // Written after the hotkeys when present, each value only when it differs from the store's.
    std::optional<TextServiceValues> textServices;
};

enum class SaveResult { Saved, Conflict };

// The one writer of the store: refuses (and writes nothing) on a hotkey conflict, otherwise writes
// every value in its fixed order and sets or removes the autostart entry.
SaveResult save(const SavedValues &values, const QString &executablePath);

} // namespace SettingsStore

namespace Autostart
{
// $XDG_CONFIG_HOME/autostart/vexshot.desktop (default ~/.config/autostart).
QString entryPath();
// Writes the entry starting the given executable; false when it cannot be written.
bool set(const QString &executablePath);
// Removes the entry; removing an absent entry is no error.
bool clear();
bool isSet();
} // namespace Autostart
