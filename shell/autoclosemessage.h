#pragma once

#include <QString>

// A frameless, always-on-top box without buttons that accepts itself after msec and runs
// modally, so the caller continues when it has closed.
void showAutoCloseMessage(const QString &text, int msec);
