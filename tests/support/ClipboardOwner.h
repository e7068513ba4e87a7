#pragma once

// Xlib, as the other on-screen helpers have it (its names that clash with JUCE's taken away).
#include "support/HostWindow.h"

#include <X11/Xatom.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testutil
{
/** Another program on the desktop that owns the X clipboard (the CLIPBOARD selection) and
    serves whatever bytes it was given, as UTF8_STRING or STRING, in one piece however large.
    Runs on a thread of its own with a connection of its own to the display. */
class ClipboardOwner
{
public:
    explicit ClipboardOwner (std::string bytes) : content (std::move (bytes)), display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom (display, "CLIPBOARD", 0);
        utf8 = XInternAtom (display, "UTF8_STRING", 0);
        targets = XInternAtom (display, "TARGETS", 0);
        XSetSelectionOwner (display, clipboard, window, CurrentTime);
        XSync (display, 0);
        owns = XGetSelectionOwner (display, clipboard) == window;
        server = std::thread ([this] { serve(); });
    }

    ~ClipboardOwner()
    {
        stop = true;
        if (server.joinable())
            server.join();
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    bool ownsClipboard() const { return owns; }
    /** How many times the text itself was asked for. */
    int timesServed() const { return served.load(); }

private:
    void serve()
    {
        while (! stop)
        {
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                if (event.type == SelectionRequest)
                    answer (event.xselectionrequest);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    void answer (const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply {};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None; // refused

        const auto property = request.property != None ? request.property : request.target;
        if (request.target == targets)
        {
            Atom offered[] = { utf8, XA_STRING };
            XChangeProperty (display, request.requestor, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*> (offered), 2);
            reply.property = property;
        }
        else if (request.target == utf8 || request.target == XA_STRING)
        {
            XChangeProperty (display, request.requestor, property, request.target, 8, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (content.data()), static_cast<int> (content.size()));
            reply.property = property;
            ++served;
        }

        XSendEvent (display, request.requestor, 0, 0, reinterpret_cast<XEvent*> (&reply));
        XFlush (display);
    }

    const std::string content;
    ::Display* display = nullptr;
    ::Window window = 0;
    Atom clipboard = 0, utf8 = 0, targets = 0;
    bool owns = false;
    std::atomic<bool> stop { false };
    std::atomic<int> served { 0 };
    std::thread server;
};
} // namespace testutil
