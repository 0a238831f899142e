// A hotkey text as the store holds it, read as the capture start reads it and as the dialog keeps it.
#include "fuzzsupport.h"
#include "platform/hotkeyparse.h"
#include "settings/settingsstore.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    const Hotkey key = parseHotkey(text);
    // QKeySequence builds a few hundred strings per parse; the same text twice teaches nothing.
    const QString firstText = SettingsStore::firstCombination(text);
    const Hotkey first = firstText == text ? key : parseHotkey(firstText);
    // A parsed hotkey is either nothing or a key with known modifier bits.
    if ((key.modifiers & ~unsigned(MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN)) != 0) __builtin_trap();
    if ((first.modifiers & ~unsigned(MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN)) != 0) __builtin_trap();
    SettingsStore::hotkeysConflict(text.split(QLatin1Char('\n')));
    return 0;
}
