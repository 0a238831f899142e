#include "platform/screengrab.h"

#include "platform/opaquepixels.h"
#include "platform/processmemory.h"
#include "platform/x11/xcbreply.h"

#include <QCoreApplication>
#include <QX11Info>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{


// How the server lays out the root window's pixels in a ZPixmap image.
struct PixelLayout {
    int bitsPerPixel = 0;
    int scanlinePad = 0;
    bool msbFirst = false;
    quint32 redMask = 0, greenMask = 0, blueMask = 0;

    bool supported() const
    {
        return (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) && scanlinePad % 8 == 0 &&
               redMask && greenMask && blueMask;
    }
    int bytesPerLine(int width) const
    {
        return int((qint64(width) * bitsPerPixel + scanlinePad - 1) / scanlinePad * scanlinePad / 8);
    }
    // The common case: 32-bit pixels already in QImage::Format_RGB32 order apart from the pad byte.
    bool matchesRgb32() const
    {
        const bool hostMsbFirst = Q_BYTE_ORDER == Q_BIG_ENDIAN;
        return bitsPerPixel == 32 && msbFirst == hostMsbFirst && redMask == 0xff0000u &&
               greenMask == 0xff00u && blueMask == 0xffu;
    }
};

// A shared-memory segment the server writes grabs into. The pictures handed out are the segment's
// own pixels, so each holds a reference; the segment is detached when the last one goes.
struct Segment {
    xcb_connection_t *connection = nullptr;
    xcb_shm_seg_t id = 0;
    uchar *data = nullptr;
    size_t size = 0;
    ~Segment();
};
using SegmentPtr = std::shared_ptr<Segment>;

// One segment with the picture last handed out from it; the grabber may write into the segment
// again only while nobody else holds that picture.
struct SegmentSlot {
    SegmentPtr segment;
    QImage picture;
    bool free() const { return picture.isNull() || picture.isDetached(); }
};

struct Grabber {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    PixelLayout layout;
    bool shmPresent = false;
    bool shmRefused = false; // the server could not attach our segment (e.g. remote display)
    bool shmDisabled = false;
    ScreenGrab::Method lastMethod = ScreenGrab::Method::None;

    // Two, so that a caller may keep one grab while taking the next (the long screenshot).
    SegmentSlot kept[2];
    int lastSlot = -1;
};

Grabber &grabber()
{
    static Grabber g;
    return g;
}

const xcb_screen_t *rootScreen(xcb_connection_t *c, xcb_window_t root)
{
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        if (it.data->root == root) return it.data;
    return nullptr;
}

PixelLayout layoutFor(xcb_connection_t *c, const xcb_screen_t *screen)
{
    PixelLayout l;
    const xcb_setup_t *setup = xcb_get_setup(c);
    l.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth) {
            l.bitsPerPixel = it.data->bits_per_pixel;
            l.scanlinePad = it.data->scanline_pad;
        }
    }
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                l.redMask = v.data->red_mask;
                l.greenMask = v.data->green_mask;
                l.blueMask = v.data->blue_mask;
            }
        }
    }
    return l;
}

// The connection segments are attached on; a segment released after its application object is
// gone is only unmapped on our side (the server dropped it with the connection).
std::atomic<xcb_connection_t *> liveConnection{nullptr};

Segment::~Segment()
{
    if (!data) return;
    if (QCoreApplication::instance() && liveConnection.load() == connection) {
        xcb_shm_detach(connection, id);
        xcb_flush(connection);
    }
    shmdt(data);
}

// Ties the grabber to Qt's connection; false off X11 or with a pixel format we cannot read.
bool ensureConnected(Grabber &g)
{
    if (!QX11Info::isPlatformX11()) return false;
    xcb_connection_t *c = QX11Info::connection();
    if (!c) return false;
    if (g.connection == c) return g.layout.supported();
    // A new connection (a new application object): the old server side is gone with the old one.
    liveConnection = c;
    const bool shmDisabled = g.shmDisabled;
    g = Grabber{};
    g.shmDisabled = shmDisabled;
    g.connection = c;
    g.root = QX11Info::appRootWindow();
    const xcb_screen_t *screen = rootScreen(c, g.root);
    if (!screen) return false;
    g.layout = layoutFor(c, screen);
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(c, &xcb_shm_id);
    g.shmPresent = shm && shm->present;
    return g.layout.supported();
}

SegmentPtr createSegment(Grabber &g, size_t bytes)
{
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    // Writable here too: the pad bytes are made opaque in place.
    void *addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void *>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(g.connection);
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(g.connection, xcb_shm_attach_checked(g.connection, segment, id, 0)));
    // Marked for removal once both sides are attached: the kernel frees it when both detach,
    // even if this process dies.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        shmdt(addr);
        g.shmRefused = true;
        return nullptr;
    }
    auto s = std::make_shared<Segment>();
    s->connection = g.connection;
    s->id = segment;
    s->data = static_cast<uchar *>(addr);
    s->size = bytes;
    return s;
}

// A slot whose segment the server may write `bytes` into now: the one used last when nobody holds
// its picture and it is large enough, else another free one (given a new segment when too small).
// Null while callers hold pictures of both.
SegmentSlot *freeSlot(Grabber &g, size_t bytes)
{
    const auto fits = [bytes](const SegmentSlot &s) {
        return s.free() && s.segment && s.segment->size >= bytes;
    };
    if (g.lastSlot >= 0 && fits(g.kept[g.lastSlot])) return &g.kept[g.lastSlot];
    for (SegmentSlot &s : g.kept)
        if (fits(s)) return &s;
    for (SegmentSlot &s : g.kept) {
        if (!s.free()) continue;
        s.picture = QImage();
        s.segment = createSegment(g, bytes);
        return s.segment ? &s : nullptr;
    }
    return nullptr;
}

bool useSharedMemory(const Grabber &g)
{
    return g.shmPresent && !g.shmRefused && !g.shmDisabled;
}

// Only the part on the root window may be asked for; the root's size changes with RandR.
QRect clipToRoot(const Grabber &g, const QRect &rect)
{
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(g.connection, xcb_get_geometry(g.connection, g.root), nullptr));
    if (!geometry) return QRect();
    return rect.intersected(QRect(0, 0, geometry->width, geometry->height));
}

quint32 readPixel(const uchar *p, int bytes, bool msbFirst)
{
    quint32 v = 0;
    if (msbFirst) {
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | p[i];
    } else {
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | p[i];
    }
    return v;
}

// One channel widened to 8 bits by repeating its bits, as Qt widens 16-bit pixels.
int channel(quint32 pixel, quint32 mask)
{
    const int bits = __builtin_popcount(mask);
    const quint32 value = (pixel & mask) >> __builtin_ctz(mask);
    if (bits >= 8) return int(value >> (bits - 8));
    quint32 wide = value << (8 - bits);
    for (int shift = 8 - bits; shift > 0; shift -= bits)
        wide |= shift >= bits ? value << (shift - bits) : value >> (bits - shift);
    return int(wide);
}

// Copies ZPixmap data into a fresh image that owns its pixels. The pad byte of 32-bit pixels holds
// whatever the server left there, so alpha is forced opaque as Format_RGB32 requires.
QImage convert(const PixelLayout &l, const uchar *src, int width, int height, qreal ratio)
{
    QImage image = ProcessMemory::pictureBuffer(QSize(width, height), QImage::Format_RGB32);
    if (image.isNull()) return QImage();
    image.setDevicePixelRatio(ratio); // sole owner here: no copy
    const int srcStride = l.bytesPerLine(width);
    uchar *dst = image.bits(); // sole owner here: no copy
    const qsizetype dstStride = image.bytesPerLine();
    if (l.matchesRgb32()) {
        for (int y = 0; y < height; ++y)
            copyOpaque(reinterpret_cast<quint32 *>(dst + y * dstStride),
                       reinterpret_cast<const quint32 *>(src + qsizetype(y) * srcStride), width);
        return image;
    }
    const int bytes = l.bitsPerPixel / 8;
    for (int y = 0; y < height; ++y) {
        const uchar *s = src + qsizetype(y) * srcStride;
        auto *d = reinterpret_cast<QRgb *>(dst + y * dstStride);
        for (int x = 0; x < width; ++x, s += bytes) {
            const quint32 v = readPixel(s, bytes, l.msbFirst);
            d[x] = qRgb(channel(v, l.redMask), channel(v, l.greenMask), channel(v, l.blueMask));
        }
    }
    return image;
}

void releaseSegmentReference(void *info)
{
    delete static_cast<SegmentPtr *>(info);
}

// The grab in the segment as a picture of its own pixels, made opaque in place: no second
// desktop-sized buffer. The picture keeps the segment alive while anyone holds it.
QImage wrapSegment(SegmentSlot &slot, int width, int height, qreal ratio)
{
    uchar *data = slot.segment->data;
    const qsizetype stride = qsizetype(width) * 4;
    // Rows follow each other without padding: one pass over the whole segment.
    auto *pixels = reinterpret_cast<quint32 *>(data);
    copyOpaque(pixels, pixels, qsizetype(width) * height);
    slot.picture = QImage(data, width, height, stride, QImage::Format_RGB32, releaseSegmentReference,
                          new SegmentPtr(slot.segment));
    // Set while the slot is the only holder: later the ratio could be set only by a copy.
    slot.picture.setDevicePixelRatio(ratio);
    return slot.picture;
}

QImage grabShared(Grabber &g, const QRect &r, qreal ratio)
{
    const size_t bytes = size_t(g.layout.bytesPerLine(r.width())) * size_t(r.height());
    SegmentSlot *slot = freeSlot(g, bytes);
    if (!slot) return QImage();
    g.lastSlot = int(slot - g.kept);
    xcb_generic_error_t *rawError = nullptr;
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        g.connection,
        xcb_shm_get_image(g.connection, g.root, qint16(r.x()), qint16(r.y()), quint16(r.width()),
                          quint16(r.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, slot->segment->id, 0),
        &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    if (!reply || error || reply->size < bytes) return QImage();
    if (g.layout.matchesRgb32()) return wrapSegment(*slot, r.width(), r.height(), ratio);
    return convert(g.layout, slot->segment->data, r.width(), r.height(), ratio);
}

QImage grabThroughReply(Grabber &g, const QRect &r, qreal ratio)
{
    xcb_generic_error_t *rawError = nullptr;
    XcbReply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(g.connection,
                            xcb_get_image(g.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, g.root, qint16(r.x()),
                                          qint16(r.y()), quint16(r.width()), quint16(r.height()), ~0u),
                            &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    if (!reply || error) return QImage();
    const qint64 needed = qint64(g.layout.bytesPerLine(r.width())) * r.height();
    if (xcb_get_image_data_length(reply.get()) < needed) return QImage();
    return convert(g.layout, xcb_get_image_data(reply.get()), r.width(), r.height(), ratio);
}

} // namespace

namespace ScreenGrab
{

QImage grabDesktopArea(const QRect &nativeRect, qreal devicePixelRatio)
{
    Grabber &g = grabber();
    g.lastMethod = Method::None;
    if (!ensureConnected(g)) return QImage();
    const QRect r = clipToRoot(g, nativeRect);
    if (r.isEmpty()) return QImage();
    if (useSharedMemory(g)) {
        QImage image = grabShared(g, r, devicePixelRatio);
        if (!image.isNull()) {
            g.lastMethod = Method::SharedMemory;
            return image;
        }
    }
    QImage image = grabThroughReply(g, r, devicePixelRatio);
    if (!image.isNull()) g.lastMethod = Method::GetImage;
    return image;
}

bool isAvailable()
{
    return ensureConnected(grabber());
}

void warmUp(const QSize &nativeSize)
{
    Grabber &g = grabber();
    if (nativeSize.isEmpty() || !ensureConnected(g) || !useSharedMemory(g)) return;
    const QRect r = clipToRoot(g, QRect(QPoint(0, 0), nativeSize));
    if (r.isEmpty()) return;
    const size_t bytes = size_t(g.layout.bytesPerLine(nativeSize.width())) * size_t(nativeSize.height());
    SegmentSlot *slot = freeSlot(g, bytes);
    if (!slot) return;
    g.lastSlot = int(slot - g.kept);
    // Written once here and once by the server: its pages are then mapped on both sides before
    // the first real capture.
    std::memset(slot->segment->data, 0, bytes);
    xcb_generic_error_t *error = nullptr;
    std::free(xcb_shm_get_image_reply(g.connection,
                                      xcb_shm_get_image(g.connection, g.root, 0, 0, quint16(r.width()),
                                                        quint16(r.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                        slot->segment->id, 0),
                                      &error));
    std::free(error);
}

Method lastMethod()
{
    return grabber().lastMethod;
}

void setSharedMemoryDisabled(bool disabled)
{
    grabber().shmDisabled = disabled;
}

} // namespace ScreenGrab
