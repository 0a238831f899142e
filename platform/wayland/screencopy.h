#pragma once

#include <QImage>
#include <QPoint>

// wlroots' screen-copy protocol (zwlr_screencopy_manager_v1), which sway, Hyprland, river and
// other wlroots compositors offer: the compositor copies one output into shared memory of ours,
// with no portal and no file in between.
namespace ScreenCopy
{
// The output whose top-left corner lies at logicalTopLeft in the compositor's layout, in its
// own pixels; null when the compositor has no screen-copy, no such output exists or the copy
// fails. Blocks for at most timeoutMs.
QImage grabOutput(const QPoint &logicalTopLeft, int timeoutMs);
// True when the compositor offers the protocol.
bool isAvailable();
} // namespace ScreenCopy
