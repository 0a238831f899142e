#pragma once

#include <QImage>
#include <QSize>

// The allocator's handling of big pixel buffers, so that a resident process gives the memory of
// a finished capture back to the system instead of keeping it in its heap.
namespace ProcessMemory
{
// Call once at start-up: buffers from this size up are mapped on their own and unmapped when
// freed, whatever sizes were freed before.
void keepBigBuffersSeparate();
// Call before the application object exists: keeps the windowing plug-in from loading an
// OpenGL driver nothing here draws with (Mesa's software one alone maps some 50 MB).
void skipOpenGl();
// Returns the free memory at the top of the heaps to the system; after a capture ends.
void returnFreedMemory();
// An image (pixels not yet set) whose pixels have a mapping of their own, given back to the system
// with the last copy of the image. Where the system offers huge pages on request, a large one is made of
// them: a fresh desktop-sized buffer then costs a few page faults instead of thousands.
QImage pictureBuffer(const QSize &size, QImage::Format format);
} // namespace ProcessMemory
