// Asks an X11 window to close the way a window manager's close button does (WM_DELETE_WINDOW), for the
// window tests that run under Xvfb without a window manager.
//
//   kitrestore-x11close WINDOW_ID
//   kitrestore-x11close --intern   creates the atoms a window manager would have created, so that a program
//                                  started afterwards on a bare display sets the hints and protocols it
//                                  would set under a window manager (JUCE sets only those whose atoms exist)

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: kitrestore-x11close WINDOW_ID\n");
        return 2;
    }

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }

    if (std::string(argv[1]) == "--intern")
    {
        for (const auto* name : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE",
                                 "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                 "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS"})
            XInternAtom(display, name, False);
        XCloseDisplay(display);
        return 0;
    }

    const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const auto sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return sent != 0 ? 0 : 1;
}
