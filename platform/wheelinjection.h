#pragma once

#include <QPoint>

// Synthetic mouse-wheel turns, as if the user scrolled, for automatic scrolling.
namespace WheelInjection
{
// False where this system cannot inject input.
bool isAvailable();
// Turns the wheel `notches` steps down (negative: up) with the pointer at globalPos (logical
// coordinates), then puts the pointer back where it was. False when nothing could be sent.
bool scroll(const QPoint &globalPos, int notches);
} // namespace WheelInjection
