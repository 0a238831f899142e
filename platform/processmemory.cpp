#include "platform/processmemory.h"

#include <QByteArray>
#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ProcessMemory
{
void keepBigBuffersSeparate()
{
#if defined(__GLIBC__)
    // glibc raises its mapping threshold to the largest block freed (up to 32 MB), after which a
    // whole-desktop picture lives in the heap and its pages stay resident when it is freed.
    // Fixing the threshold keeps every picture-sized block in its own mapping.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void skipOpenGl()
{
    // Every window is drawn by the raster engine; a user's own choice stays.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
} // namespace ProcessMemory
