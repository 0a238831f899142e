// The least a hotkey-to-overlay client can do on this X server: it grabs Alt+X, and on the key
// maps an unmanaged full-screen window filled with one colour; Escape unmaps it. Run under the
// same probe, it is the floor the real program is measured against, and its spikes are the
// machine's and the server's, not the program's.
//   floor_client   (until killed)
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>

int main()
{
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x202020;
    attributes.event_mask = KeyPressMask;
    const Window overlay =
        XCreateWindow(d, root, 0, 0, unsigned(DisplayWidth(d, screen)), unsigned(DisplayHeight(d, screen)), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask,
                      &attributes);
    const KeyCode x = XKeysymToKeycode(d, XK_x);
    const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
    XGrabKey(d, x, Mod1Mask, root, True, GrabModeAsync, GrabModeAsync);
    XSelectInput(d, root, KeyPressMask);
    XSync(d, False);
    bool shown = false;
    for (;;) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != KeyPress) continue;
        if (event.xkey.keycode == x && !shown) {
            XMapRaised(d, overlay);
            XSync(d, False);
            XSetInputFocus(d, overlay, RevertToParent, CurrentTime);
            shown = true;
        } else if (event.xkey.keycode == escape && shown) {
            XUnmapWindow(d, overlay);
            shown = false;
        }
        XFlush(d);
    }
}
