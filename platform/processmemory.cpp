#include "platform/processmemory.h"

#include <QByteArray>
#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

#include <cstdint>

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

#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
namespace
{
struct Mapping {
    void *base;
    size_t length;
};

void unmapPicture(void *info)
{
    auto *m = static_cast<Mapping *>(info);
    munmap(m->base, m->length);
    delete m;
}
} // namespace
#endif

QImage pictureBuffer(const QSize &size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || depth <= 0) return QImage();
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    // x86-64's huge page; elsewhere the advice is still taken, the alignment only helps less.
    constexpr size_t huge = 2 * 1024 * 1024;
    const qsizetype stride = (qsizetype(size.width()) * depth + 31) / 32 * 4;
    const size_t bytes = size_t(stride) * size_t(size.height());
    if (bytes >= huge) {
        const size_t length = bytes + huge;
        void *base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base != MAP_FAILED) {
            auto *start = reinterpret_cast<uchar *>((reinterpret_cast<std::uintptr_t>(base) + huge - 1) &
                                                    ~std::uintptr_t(huge - 1));
            madvise(start, bytes, MADV_HUGEPAGE);
            auto *mapping = new Mapping{base, length};
            QImage image(start, size.width(), size.height(), stride, format, unmapPicture, mapping);
            if (!image.isNull()) return image;
            unmapPicture(mapping);
        }
    }
#endif
    return QImage(size, format);
}
} // namespace ProcessMemory
