/*
 * Copies one output's pixels into a QImage over a private Wayland connection that stays open
 * between grabs. Opening it takes two round trips: the registry's answers fill Globals, then the
 * outputs learn their places. A grab finds its output by place, requests a frame, waits for the
 * buffer layout, hands over shared memory of that layout and waits for ready or failed. Listener
 * callbacks run inside those waits and record what arrives in Globals, Output or Frame, which the
 * waiting code then tests.
 */
#include "platform/wayland/screencopy.h"

#include <QElapsedTimer>
#include <QVector>

#include <wayland-client.h>

#include <cerrno>
#include <list>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

// The protocol's interface descriptions, written out from its definition (version 1: capture
// an output, copy into a wl_shm buffer, then ready or failed).
extern "C" {
// Declared ahead because the type table below needs its address, while its own definition needs
// tables that come later.
extern const struct wl_interface zwlr_screencopy_frame_v1_interface;

// One entry per argument of "nio": the new frame object, a plain integer (no interface, so null),
// then the output.
static const struct wl_interface *captureOutputTypes[] = {&zwlr_screencopy_frame_v1_interface, nullptr,
                                                          &wl_output_interface};
static const struct wl_interface *copyTypes[] = {&wl_buffer_interface};
// For messages without object arguments. It needs as many nulls as the longest signature using it,
// here the four of "uuuu".
static const struct wl_interface *noTypes[] = {nullptr, nullptr, nullptr, nullptr};

static const struct wl_message managerRequests[] = {
    {"capture_output", "nio", captureOutputTypes},
    {"capture_output_region", "nioiiii", captureOutputTypes},
    {"destroy", "", noTypes},
};
const struct wl_interface zwlr_screencopy_manager_v1_interface = {
    "zwlr_screencopy_manager_v1", 1, 3, managerRequests, 0, nullptr};

static const struct wl_message frameRequests[] = {
    {"copy", "o", copyTypes},
    {"destroy", "", noTypes},
};
// The order is part of the protocol: libwayland calls the listener's function at the event's
// index, so FrameListener must list its members in this same order.
static const struct wl_message frameEvents[] = {
    {"buffer", "uuuu", noTypes},
    {"flags", "u", noTypes},
    {"ready", "uuu", noTypes},
    {"failed", "", noTypes},
};
const struct wl_interface zwlr_screencopy_frame_v1_interface = {
    "zwlr_screencopy_frame_v1", 1, 2, frameRequests, 4, frameEvents};
}

namespace
{
// xdg-output (version 1): an output's place in the compositor's layout, in the logical
// coordinates Qt gives its screens. wlroots reports 0,0 for every output in wl_output's own
// geometry event.
extern const wl_interface xdgOutputInterface;
const wl_interface *getXdgOutputTypes[] = {&xdgOutputInterface, &wl_output_interface};
const wl_message xdgOutputManagerRequests[] = {
    {"destroy", "", noTypes},
    {"get_xdg_output", "no", getXdgOutputTypes},
};
const wl_interface xdgOutputManagerInterface = {"zxdg_output_manager_v1", 1, 2, xdgOutputManagerRequests,
                                                0, nullptr};
const wl_message xdgOutputRequests[] = {{"destroy", "", noTypes}};
const wl_message xdgOutputEvents[] = {
    {"logical_position", "ii", noTypes},
    {"logical_size", "ii", noTypes},
    {"done", "", noTypes},
};
const wl_interface xdgOutputInterface = {"zxdg_output_v1", 1, 1, xdgOutputRequests, 3, xdgOutputEvents};
constexpr uint32_t kXdgManagerDestroy = 0;
constexpr uint32_t kGetXdgOutput = 1;
constexpr uint32_t kXdgOutputDestroy = 0;

// Opcodes are positions in the request tables above: "destroy" is third in managerRequests, hence
// 2. Reordering a table without these numbers would send the wrong request.
constexpr uint32_t kCaptureOutput = 0;
constexpr uint32_t kManagerDestroy = 2;
constexpr uint32_t kFrameCopy = 0;
constexpr uint32_t kFrameDestroy = 1;
// A bit in the frame's flags, so it is tested with a mask and not by equality.
constexpr uint32_t kYInvert = 1;

struct Output {
    uint32_t name = 0; // the registry's
    wl_output *output = nullptr;
    QPoint position;
    bool placed = false; // its position has arrived
    // Null until watchOutput runs, and afterwards too when the compositor has no xdg-output
    // manager; outputGeometry then supplies the position.
    wl_proxy *xdgOutput = nullptr;
};

struct Globals {
    wl_shm *shm = nullptr;
    wl_proxy *manager = nullptr;
    wl_proxy *xdgOutputManager = nullptr;
    // Listeners hold their output's address: a list keeps it while outputs come and go.
    std::list<Output> outputs;
    bool started = false; // the first round trip is done: new outputs are watched at once
};

// What the compositor has said about one capture. It starts zeroed for each grab, and the three
// booleans are what dispatchUntil's conditions look at.
struct Frame {
    uint32_t format = 0, width = 0, height = 0, stride = 0, flags = 0;
    bool gotBuffer = false, ready = false, failed = false;
};

void outputGeometry(void *data, wl_output *, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char *,
                    const char *, int32_t)
{
    auto *o = static_cast<Output *>(data);
    if (o->xdgOutput) return; // xdg-output's place is the one that counts
    o->position = QPoint(x, y);
    o->placed = true;
}
void outputMode(void *, wl_output *, uint32_t, int32_t, int32_t, int32_t) {}
void outputDone(void *, wl_output *) {}
void outputScale(void *, wl_output *, int32_t) {}
void outputText(void *, wl_output *, const char *) {}
// The outputs are bound at version 1, which sends just geometry and mode; the remaining handlers
// keep the table complete.
const wl_output_listener outputListener = {outputGeometry, outputMode, outputDone,
                                           outputScale,    outputText, outputText};

void xdgOutputPosition(void *data, wl_proxy *, int32_t x, int32_t y)
{
    auto *o = static_cast<Output *>(data);
    o->position = QPoint(x, y);
    o->placed = true;
}
void xdgOutputSize(void *, wl_proxy *, int32_t, int32_t) {}
void xdgOutputDone(void *, wl_proxy *) {}
struct XdgOutputListener {
    void (*logicalPosition)(void *, wl_proxy *, int32_t, int32_t);
    void (*logicalSize)(void *, wl_proxy *, int32_t, int32_t);
    void (*done)(void *, wl_proxy *);
};
const XdgOutputListener xdgOutputListener = {xdgOutputPosition, xdgOutputSize, xdgOutputDone};

// Must run before the output's events are dispatched, since events for an object without a
// listener are dropped. Needs the output at its final address in the list, because both listeners
// keep &o.
void watchOutput(Globals &g, Output &o)
{
    wl_output_add_listener(o.output, &outputListener, &o);
    if (!g.xdgOutputManager) return;
    o.xdgOutput =
        wl_proxy_marshal_constructor(g.xdgOutputManager, kGetXdgOutput, &xdgOutputInterface, nullptr, o.output);
    if (o.xdgOutput)
        wl_proxy_add_listener(o.xdgOutput,
                              reinterpret_cast<void (**)(void)>(const_cast<XdgOutputListener *>(&xdgOutputListener)),
                              &o);
}

// The request tells the compositor to drop its object, while wl_proxy_destroy frees only our side,
// so both are needed, in this order.
void forgetOutput(const Output &o)
{
    if (o.xdgOutput) {
        wl_proxy_marshal(o.xdgOutput, kXdgOutputDestroy);
        wl_proxy_destroy(o.xdgOutput);
    }
    wl_output_destroy(o.output);
}

void registryGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *g = static_cast<Globals *>(data);
    const QByteArray iface(interface);
    if (iface == wl_shm_interface.name) {
        g->shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (iface == zwlr_screencopy_manager_v1_interface.name) {
        g->manager = static_cast<wl_proxy *>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
    } else if (iface == xdgOutputManagerInterface.name) {
        g->xdgOutputManager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &xdgOutputManagerInterface, 1));
    } else if (iface == wl_output_interface.name) {
        Output o;
        o.name = name;
        o.output = static_cast<wl_output *>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        g->outputs.push_back(o);
        // During the first round trip outputs are only collected: the xdg-output manager may be
        // announced after them, and watching too early would settle for wl_output's position.
        if (g->started) watchOutput(*g, g->outputs.back());
    }
}
void registryRemove(void *data, wl_registry *, uint32_t name)
{
    auto *g = static_cast<Globals *>(data);
    for (auto it = g->outputs.begin(); it != g->outputs.end(); ++it) {
        if (it->name != name) continue;
        // Releases the proxies before the erase, so no listener is left pointing at the freed list
        // entry.
        forgetOutput(*it);
        g->outputs.erase(it);
        return;
    }
}
const wl_registry_listener registryListener = {registryGlobal, registryRemove};

void frameBuffer(void *data, wl_proxy *, uint32_t format, uint32_t width, uint32_t height, uint32_t stride)
{
    auto *f = static_cast<Frame *>(data);
    f->format = format;
    f->width = width;
    f->height = height;
    f->stride = stride;
    f->gotBuffer = true;
}
void frameFlags(void *data, wl_proxy *, uint32_t flags)
{
    static_cast<Frame *>(data)->flags = flags;
}
void frameReady(void *data, wl_proxy *, uint32_t, uint32_t, uint32_t)
{
    static_cast<Frame *>(data)->ready = true;
}
void frameFailed(void *data, wl_proxy *)
{
    static_cast<Frame *>(data)->failed = true;
}
struct FrameListener {
    void (*buffer)(void *, wl_proxy *, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*flags)(void *, wl_proxy *, uint32_t);
    void (*ready)(void *, wl_proxy *, uint32_t, uint32_t, uint32_t);
    void (*failed)(void *, wl_proxy *);
};
const FrameListener frameListener = {frameBuffer, frameFlags, frameReady, frameFailed};

// Reads and dispatches events until done() holds, the connection fails or time runs out.
template <typename Done> bool dispatchUntil(wl_display *display, Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Events already queued may satisfy done(), so they are handled before any waiting on the
        // socket.
        if (wl_display_dispatch_pending(display) < 0) return false;
        if (done()) break;
        // EAGAIN means the socket is full for now; the rest stays buffered and a later pass sends
        // it.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) return false;
        // The limit covers the whole wait and not each poll: with 5000 ms allowed and 1200 gone,
        // poll gets at most 3800.
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0) return false;
        // Nonzero means events are still queued undispatched. Polling then could sleep although
        // the answer is already here, so the loop goes back to dispatch them.
        if (wl_display_prepare_read(display) != 0) continue;
        pollfd pfd{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&pfd, 1, left) <= 0) {
            // A prepared read must be either carried out or cancelled. Timeouts and interrupted
            // polls both come here, and the next pass decides whether time is left.
            wl_display_cancel_read(display);
            continue;
        }
        // This only moves events from the socket to the queue; their handlers run in the next
        // pass.
        if (wl_display_read_events(display) < 0) return false;
    }
    return true;
}

// Wayland names the channels of a little-endian word: XRGB lies in memory as B, G, R, X, which is
// RGB32 there, and XBGR as R, G, B, X, which is RGBX8888. Alpha is ignored, as a screen picture is
// opaque. Other layouts give Format_Invalid, and the grab returns a null image.
QImage::Format imageFormat(uint32_t shmFormat)
{
    switch (shmFormat) {
    case WL_SHM_FORMAT_XRGB8888:
    case WL_SHM_FORMAT_ARGB8888:
        return QImage::Format_RGB32;
    case WL_SHM_FORMAT_XBGR8888:
    case WL_SHM_FORMAT_ABGR8888:
        return QImage::Format_RGBX8888;
    default:
        return QImage::Format_Invalid;
    }
}

// One connection of our own, beside Qt's: its events never mix with Qt's queue.
class Connection
{
public:
    ~Connection()
    {
        // Without a display nothing else was created. Otherwise the proxies go first, because they
        // belong to the display and cannot be used after the disconnect.
        if (!display) return;
        for (const Output &o : globals.outputs)
            forgetOutput(o);
        if (globals.xdgOutputManager) {
            wl_proxy_marshal(globals.xdgOutputManager, kXdgManagerDestroy);
            wl_proxy_destroy(globals.xdgOutputManager);
        }
        if (globals.manager) {
            wl_proxy_marshal(globals.manager, kManagerDestroy);
            wl_proxy_destroy(globals.manager);
        }
        if (globals.shm) wl_shm_destroy(globals.shm);
        if (registry) wl_registry_destroy(registry);
        wl_display_disconnect(display);
    }

    bool open()
    {
        // Later calls only check the existing connection for errors. A connect that failed leaves
        // display null, so the next call tries again.
        if (display) return wl_display_get_error(display) == 0;
        display = wl_display_connect(nullptr);
        if (!display) return false;
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &registryListener, &globals);
        // The first round trip brings the globals, the second the outputs' places (xdg-output's,
        // which come after wl_output's and win).
        wl_display_roundtrip(display);
        for (Output &o : globals.outputs)
            watchOutput(globals, o);
        globals.started = true;
        wl_display_roundtrip(display);
        return wl_display_get_error(display) == 0;
    }

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    // The registry listener keeps this member's address, so a Connection must stay where it was
    // built; the static in connection() sees to that.
    Globals globals;
};

Connection &connection()
{
    static Connection c;
    return c;
}
} // namespace

namespace ScreenCopy
{
bool isAvailable()
{
    Connection &c = connection();
    return c.open() && c.globals.manager && c.globals.shm && !c.globals.outputs.empty();
}

QImage grabOutput(const QPoint &logicalTopLeft, int timeoutMs)
{
    if (!isAvailable()) return QImage();
    Connection &c = connection();
    wl_output *output = nullptr;
    // Outputs may have come, gone or moved since the last grab.
    if (wl_display_roundtrip(c.display) < 0) return QImage();
    for (const Output &o : c.globals.outputs)
        if (o.placed && o.position == logicalTopLeft) output = o.output;
    if (!output) return QImage();

    Frame frame;
    // The arguments follow "nio": null stands for the new object's id, and 0 leaves the mouse
    // pointer out of the picture.
    auto *proxy = wl_proxy_marshal_constructor(c.globals.manager, kCaptureOutput,
                                               &zwlr_screencopy_frame_v1_interface, nullptr, 0, output);
    if (!proxy) return QImage();
    // The listener writes into frame on this stack, so the proxy has to be destroyed before the
    // function returns.
    wl_proxy_add_listener(
        proxy, reinterpret_cast<void (**)(void)>(const_cast<FrameListener *>(&frameListener)), &frame);
    QImage image;
    if (dispatchUntil(
            c.display, [&] { return frame.gotBuffer || frame.failed; }, timeoutMs) &&
        frame.gotBuffer && imageFormat(frame.format) != QImage::Format_Invalid) {
        // Uses the compositor's stride, which may include padding: 7680 bytes by 1080 rows gives
        // 8294400. Widening first keeps the product from wrapping at 32 bits.
        const size_t size = size_t(frame.stride) * frame.height;
        const int fd = memfd_create("snipora-screencopy", MFD_CLOEXEC);
        // Starting from MAP_FAILED lets the one test below cover a failure of memfd_create,
        // ftruncate or mmap.
        void *data = MAP_FAILED;
        if (fd >= 0 && ftruncate(fd, off_t(size)) == 0)
            data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data != MAP_FAILED) {
            wl_shm_pool *pool = wl_shm_create_pool(c.globals.shm, fd, int32_t(size));
            // Width, height, stride and format must be those the buffer event announced, or the
            // compositor refuses the copy.
            wl_buffer *buffer = wl_shm_pool_create_buffer(
                pool, 0, int32_t(frame.width), int32_t(frame.height), int32_t(frame.stride), frame.format);
            wl_proxy_marshal(proxy, kFrameCopy, buffer);
            if (dispatchUntil(
                    c.display, [&] { return frame.ready || frame.failed; }, timeoutMs) &&
                frame.ready) {
                // The view borrows the mapped pixels. copy() is used for RGB32 because
                // convertToFormat to the format an image already has would return the same
                // borrowed data.
                const QImage view(static_cast<const uchar *>(data), int(frame.width), int(frame.height),
                                  int(frame.stride), imageFormat(frame.format));
                // A deep copy: the mapping goes away below.
                image = view.format() == QImage::Format_RGB32 ? view.copy()
                                                              : view.convertToFormat(QImage::Format_RGB32);
                // The rows arrived bottom to top, so the picture is flipped vertically.
                if (frame.flags & kYInvert) image = image.mirrored(false, true);
            }
            wl_buffer_destroy(buffer);
            wl_shm_pool_destroy(pool);
            munmap(data, size);
        }
        if (fd >= 0) close(fd);
    }
    wl_proxy_marshal(proxy, kFrameDestroy);
    wl_proxy_destroy(proxy);
    // Nothing waits on the connection after this, so without a flush the destroy request would sit
    // in our buffer until the next grab.
    wl_display_flush(c.display);
    return image;
}
} // namespace ScreenCopy
