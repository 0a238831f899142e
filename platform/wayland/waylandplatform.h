#pragma once

class QWidget;

// The Wayland side of the platform interfaces. The X11 implementation hands each call here when
// Session::isWayland().
namespace WaylandPlatform
{
// windowhelpers.h
void makeUnmanaged(QWidget *window);
void hideAndWait(QWidget *window);
} // namespace WaylandPlatform
