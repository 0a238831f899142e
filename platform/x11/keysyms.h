#pragma once

#include <QtGlobal>

// The X keysym for a Windows virtual-key code, or 0 when there is none.
quint32 keysymForVirtualKey(unsigned virtualKey);
