// Clipboard text pasted into the overlay and into a pinned window: lines, file addresses, paths.
#include "capture/pasteparse.h"
#include "fuzzsupport.h"
#include "pin/pinpaste.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    for (const QString &line : pasteLines(text)) {
        if (line.isEmpty()) __builtin_trap();
        if (isImageFileLine(line)) imageFilePath(line);
    }
    pinPastePath(text);
    return 0;
}
