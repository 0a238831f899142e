#pragma once

#include "annotate/imageload.h"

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
    MaxImageSide,
    MaxImageMegapixels,
    // Long screenshot
    LongShotHeightLimit,
    ServiceTimeout,
    OcrLanguages,
    LogicalSizeOutput,
    UiLanguage,
    // Where the user last dragged the launcher (its top-left); none until then.
    FloatWindowPosition,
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

// The per-user store ("vexshot", "vexshot"), opened afresh for one read or one save. Something
// other than a regular file in the store's place reads as an empty store.
std::unique_ptr<QSettings> open();
// Where the store lives.
QString filePath();

// One read of one key through a freshly opened store, with the table's default.
QVariant read(SettingKey key);
QVariant read(const QSettings &store, SettingKey key);
void write(QSettings &store, SettingKey key, const QVariant &value);

// "4px" -> 4; anything that does not convert after removing "px" gives 0.
int parseWidth(const QString &text);
// The pen widths the toolbars and the dialog offer, ascending.
const QVector<int> &offeredWidths();
// A stored width as it is used: the nearest offered width (the smaller on a tie); text that is
// no width gives the table's default.
int usableWidth(const QString &text);
// The recognition and translation time limit in whole seconds, 1 to 600; anything else gives
// the table's default.
int serviceTimeoutSeconds(const QSettings &store);
// Named-colour parse; an unknown name gives an invalid colour.
QColor parseColor(const QString &text);
// The largest image a paste decodes; a stored value that is no positive number keeps the default.
ImageLimits imageLimits(const QSettings &store);
ImageLimits imageLimits();
// "#" and six lower-case hex digits, the form the save writes.
QString storedColorName(const QColor &color);
// Portable key-sequence text with only its first combination kept ("" for an empty editor).
QString firstCombination(const QString &portableText);

// The six hotkeys the dialog edits, in the order of SavedValues::hotkeys.
const QVector<SettingKey> &editedHotkeys();
// The six hotkeys the dialog edits, in the order capture, full-screen, free-form, clear, long, quit,
// optionally followed by others held at the same time (the magnifier's).
bool hotkeysConflict(const QStringList &sixHotkeys);
// The texts that occur more than once among the non-empty ones, in order of first occurrence.
QStringList duplicatedHotkeys(const QStringList &hotkeys);

// Recognition and translation settings; an empty OCR server address selects the local engine.
// What the long screenshot's height limit may be set to (px): a hand-edited value outside is clamped.
constexpr int kMinLongShotHeightLimit = 1000;
constexpr int kMaxLongShotHeightLimit = 200000;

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
    // Captures come out at logical size (smaller files) instead of the screen's own pixels.
    std::optional<bool> logicalSizeOutput;
    // "auto", "zh" or "en" when present.
    std::optional<QString> uiLanguage;
    // Written only when it differs from the store's, so an untouched value keeps the default.
    std::optional<int> longShotHeightLimit;
};

enum class SaveResult { Saved, Conflict, Failed, AutostartFailed };

// The one writer of the store: refuses (and writes nothing) on a hotkey conflict, the stored
// magnifier hotkey included (it is registered beside the six and one of the two would not work). Otherwise
// the file is replaced only once the new one is complete on disk (Failed: the old file is untouched, nothing
// else changed, problem gets the reason); then the autostart entry is set or removed, and when that
// fails autoStart is stored as what the entry really is and the result is AutostartFailed. The file
// is written 0600 (it holds the key), never through a link of another user.
SaveResult save(const SavedValues &values, const QString &executablePath, QString *problem = nullptr);

} // namespace SettingsStore

namespace Autostart
{
// $XDG_CONFIG_HOME/autostart/vexshot.desktop (default ~/.config/autostart).
QString entryPath();
// The Exec value starting the executable: one quoted argument, escaped for the desktop-entry
// format; empty for a path that no entry can hold (control characters).
QString execValue(const QString &executablePath);
// Writes the entry starting the given executable resident, without a first capture; false (and
// the reason in problem) when it cannot be written.
bool set(const QString &executablePath, QString *problem = nullptr);
// Removes the entry; removing an absent entry is no error.
bool clear(QString *problem = nullptr);
// Whether the entry exists as a file.
bool isSet();
} // namespace Autostart
