// The least of a window manager, for the fullscreen test under a bare X server: maps windows,
// grants their configure requests and answers _NET_WM_STATE_FULLSCREEN requests the way a
// desktop's manager does, by covering the screen and giving the old geometry back after.
// Usage: fullscreen_wm (runs until killed)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace {

// The geometry a window had before it went fullscreen. A window of 0 marks a free slot, so holding
// a slot is also the record that a window is fullscreen now.
struct Saved {
    Window window = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
};

bool anotherManager = false;
// X lets one client at a time select SubstructureRedirectMask on the root; a second one gets an
// error, which lands here instead of ending the process.
int OnStartError(Display*, XErrorEvent*) {
    anotherManager = true;
    return 0;
}
// Xlib's default handler would exit on the first error.
int OnError(Display*, XErrorEvent*) { return 0; }  // windows may vanish under us

}  // namespace

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "fullscreen_wm: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(d);
    XSetErrorHandler(OnStartError);
    // Redirect turns the map and configure requests of the root's children into events for this
    // loop; Notify brings their DestroyNotify.
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    // Errors arrive asynchronously: the round trip makes sure a refusal has reached the handler
    // before the flag is read.
    XSync(d, False);
    if (anotherManager) {
        std::fprintf(stderr, "fullscreen_wm: another window manager runs\n");
        return 1;
    }
    XSetErrorHandler(OnError);

    const Atom netSupported = XInternAtom(d, "_NET_SUPPORTED", False);
    const Atom netCheck = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom netState = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom netFullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    // Never mapped. The root and this window both carry a property naming it, by which clients
    // tell that a live manager supports these hints.
    const Window check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    // Format 32 data is read as an array of longs, which is what Window and Atom are in Xlib, so
    // their addresses can be passed directly.
    XChangeProperty(d, check, netCheck, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
    XChangeProperty(d, check, netName, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>("fullscreen_wm"), 13);
    const Atom supported[] = {netState, netFullscreen, netCheck};
    XChangeProperty(d, root, netSupported, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(supported), 3);
    XChangeProperty(d, root, netCheck, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
    XSync(d, False);

    const int screenW = DisplayWidth(d, DefaultScreen(d));
    const int screenH = DisplayHeight(d, DefaultScreen(d));
    Saved saved[16];

    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapRequest) {
            XMapWindow(d, e.xmaprequest.window);
        } else if (e.type == ConfigureRequest) {
            const XConfigureRequestEvent& r = e.xconfigurerequest;
            // All fields are copied, but value_mask makes the server apply just those the client
            // asked for.
            XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
            XConfigureWindow(d, r.window, static_cast<unsigned>(r.value_mask), &changes);
        } else if (e.type == ClientMessage && e.xclient.message_type == netState &&
                   (static_cast<Atom>(e.xclient.data.l[1]) == netFullscreen ||
                    static_cast<Atom>(e.xclient.data.l[2]) == netFullscreen)) {
            const Window w = e.xclient.window;
            Saved* slot = nullptr;
            for (Saved& s : saved) {
                if (s.window == w) slot = &s;
            }
            const long action = e.xclient.data.l[0];  // 0 remove, 1 add, 2 toggle
            // A toggle goes by the slot: the first finds none and turns fullscreen on, the next
            // finds it and turns it off. Adding twice changes nothing, so the saved geometry is
            // not overwritten with the screen's.
            const bool on = action == 1 || (action == 2 && !slot);
            if (on && !slot) {
                for (Saved& s : saved) {
                    if (!slot && s.window == 0) slot = &s;
                }
                // With all 16 slots taken the request is dropped and the window stays as it is.
                if (!slot) continue;
                Window unusedRoot;
                unsigned border, depth;
                slot->window = w;
                // Must come before the resize, or the screen's size would be saved as the old
                // geometry.
                XGetGeometry(d, w, &unusedRoot, &slot->x, &slot->y, &slot->w, &slot->h, &border, &depth);
                XMoveResizeWindow(d, w, 0, 0, static_cast<unsigned>(screenW), static_cast<unsigned>(screenH));
                XChangeProperty(d, w, netState, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&netFullscreen), 1);
            } else if (!on && slot) {
                XMoveResizeWindow(d, w, slot->x, slot->y, slot->w, slot->h);
                XChangeProperty(d, w, netState, XA_ATOM, 32, PropModeReplace, nullptr, 0);
                slot->window = 0;
            }
        } else if (e.type == DestroyNotify) {
            for (Saved& s : saved) {
                // The server may give a destroyed window's id to a new one, which would then seem
                // fullscreen already.
                if (s.window == e.xdestroywindow.window) s.window = 0;
            }
        }
        XFlush(d);
    }
}
