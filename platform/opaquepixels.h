#pragma once

#include <QtGlobal>

// Copies `count` 32-bit pixels with their top byte set, as Format_RGB32 requires of pixels whose
// pad byte holds whatever the screen's server left there. `dst` may be `src` (in place).
void copyOpaque(quint32 *dst, const quint32 *src, qsizetype count);
