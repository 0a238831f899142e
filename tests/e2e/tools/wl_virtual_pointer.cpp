// A pointer for a headless wlroots compositor, whose backend has no input devices: one virtual
// pointer (wlr-virtual-pointer), driven by lines on stdin, each answered with "ok" once the
// compositor has handled it:
//   move X Y W H   the pointer to X,Y of a W x H layout
//   press N        button N down (1 left, 2 middle, 3 right)
//   release N      button N up
//   wheel N        N notches of the vertical wheel (negative: up, away from the user)
// (sway's own `seat cursor set` sends no motion to clients while a button is held, so a drag
// needs a device of its own.)
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

// The protocol's interface descriptions, written out from its definition (version 1).
extern "C" {
extern const struct wl_interface zwlr_virtual_pointer_v1_interface;
static const struct wl_interface *createTypes[] = {&wl_seat_interface, &zwlr_virtual_pointer_v1_interface};
static const struct wl_interface *noTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
static const struct wl_message managerRequests[] = {
    {"create_virtual_pointer", "?on", createTypes},
    {"destroy", "", noTypes},
};
const struct wl_interface zwlr_virtual_pointer_manager_v1_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr};
static const struct wl_message pointerRequests[] = {
    {"motion", "uff", noTypes},   {"motion_absolute", "uuuuu", noTypes},
    {"button", "uuu", noTypes},   {"axis", "uuf", noTypes},
    {"frame", "", noTypes},       {"axis_source", "u", noTypes},
    {"axis_stop", "uu", noTypes}, {"axis_discrete", "uufi", noTypes},
    {"destroy", "", noTypes},
};
const struct wl_interface zwlr_virtual_pointer_v1_interface = {"zwlr_virtual_pointer_v1", 1, 9,
                                                               pointerRequests,           0, nullptr};
}

namespace
{
wl_proxy *manager = nullptr;

void global(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<wl_proxy *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void globalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener listener = {global, globalRemove};
} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wl_virtual_pointer: no Wayland display\n");
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "wl_virtual_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    wl_proxy *pointer =
        wl_proxy_marshal_constructor(manager, 0, &zwlr_virtual_pointer_v1_interface, nullptr, nullptr);
    if (!pointer || wl_display_roundtrip(display) < 0) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    static const unsigned buttons[] = {0, 0x110, 0x112, 0x111}; // BTN_LEFT, BTN_MIDDLE, BTN_RIGHT
    char line[128];
    unsigned time = 1;
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned x, y, w, h, n;
        int notches;
        time += 10;
        if (std::sscanf(line, "move %u %u %u %u", &x, &y, &w, &h) == 4) {
            wl_proxy_marshal(pointer, 1, time, x, y, w, h);
        } else if (std::sscanf(line, "press %u", &n) == 1 && n >= 1 && n <= 3) {
            wl_proxy_marshal(pointer, 2, time, buttons[n], 1u);
        } else if (std::sscanf(line, "release %u", &n) == 1 && n >= 1 && n <= 3) {
            wl_proxy_marshal(pointer, 2, time, buttons[n], 0u);
        } else if (std::sscanf(line, "wheel %d", &notches) == 1 && notches != 0) {
            wl_proxy_marshal(pointer, 5, 0u); // axis_source: wheel
            wl_proxy_marshal(pointer, 7, time, 0u, wl_fixed_from_int(15 * notches), notches);
        } else {
            std::printf("bad command\n");
            std::fflush(stdout);
            continue;
        }
        wl_proxy_marshal(pointer, 4); // frame
        if (wl_display_roundtrip(display) < 0) return 1;
        std::printf("ok\n");
        std::fflush(stdout);
    }
    return 0;
}
