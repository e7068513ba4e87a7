#pragma once

#include "support/WaitFor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Xlib's names that clash with JUCE's.
#undef KeyPress
#undef Bool
#undef Status

namespace testutil
{
/** A host's window as a GTK host on X11 has it: a plain top-level window of its own, holding
    the keyboard, that a plug-in's window can be put inside. Talks to the display over a
    connection of its own, and clicks and types with XTest, as a user would: the events reach
    the windows under the pointer or holding the focus, and JUCE reads them in its message
    loop, which `waitFor` and `runMessageLoop` run. */
class HostWindow
{
public:
    HostWindow() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        root = DefaultRootWindow (display);
        window = XCreateSimpleWindow (display, root, 0, 0, 1000, 400, 0, 0, 0);
        XStoreName (display, window, "host");
        XMapWindow (display, window);
        XSync (display, 0);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;

        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    /** Where a plug-in's window goes: what JUCE's wrappers take as the host's parent window. */
    void* parentHandle() const { return reinterpret_cast<void*> (window); }
    ::Window id() const { return window; }

    /** The window that has the keyboard now. */
    ::Window focus() const
    {
        ::Window focused = 0;
        int revertTo = 0;
        XGetInputFocus (display, &focused, &revertTo);
        return focused;
    }

    /** Gives `target` (by default this window) the keyboard once it shows, as the window
        manager gives it to the window a user clicks. */
    bool takeKeyboard (::Window target = 0)
    {
        if (target == 0)
            target = window;

        const auto shows = [&] {
            XWindowAttributes attributes {};
            return XGetWindowAttributes (display, target, &attributes) != 0 && attributes.map_state == IsViewable;
        };

        if (! waitFor (shows))
            return false;

        // A window manager first takes on a window it has just mapped (WM_STATE on it or on
        // the top-level window holding it), and may then give it the keyboard itself; it is
        // done once it names the same window active as the one the keyboard is with.
        const bool managed = windowManagerRuns();
        if (managed && ! waitFor ([&] { return clientOf (target) != 0; }))
            return false;

        return waitFor ([&] {
            if (focus() != target)
            {
                XSetInputFocus (display, target, RevertToParent, CurrentTime);
                XSync (display, 0);
            }
            return focus() == target && (! managed || activeWindow() == clientOf (target));
        });
    }

    /** Whether the window manager (if one runs) has taken on `w`, or the window holding it. */
    bool isManaged (::Window w) const { return ! windowManagerRuns() || clientOf (w) != 0; }

    /** Whether `w` shows a window inside it (a plug-in's, put there by its host), of the given
        size if one is given. */
    bool showsWindowInside (::Window w, juce::Point<int> size = {}) const
    {
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, w, &rootReturn, &parent, &children, &count) == 0)
            return false;

        bool shows = false;
        for (unsigned int i = 0; i < count && ! shows; ++i)
        {
            XWindowAttributes attributes {};
            shows = (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                     && (size.isOrigin() || (attributes.width == size.x && attributes.height == size.y)))
                    || showsWindowInside (children[i], size);
        }
        if (children != nullptr)
            XFree (children);
        return shows;
    }

    /** Moves the pointer to a point of a JUCE window (in its pixels). */
    void pointTo (::Window juceWindow, juce::Point<int> at)
    {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, juceWindow, root, at.x, at.y, &x, &y, &child);
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XSync (display, 0);
        runMessageLoop (100);
    }

    /** Moves the pointer over the middle of `c`, on screen in a window of this process. */
    void pointTo (const juce::Component& c) { pointTo (windowOf (c), centreInWindow (c)); }

    /** Presses or lets go of a mouse button: 1 the left, 3 the right. */
    void pressButton (bool down, unsigned int button = 1)
    {
        XTestFakeButtonEvent (display, button, down ? 1 : 0, CurrentTime);
        XSync (display, 0);
        runMessageLoop (100);
    }

    void click (const juce::Component& c)
    {
        pointTo (c);
        pressButton (true);
        pressButton (false);
        runMessageLoop (200);
    }

    /** Presses and lets go of a key, as typed on the keyboard. */
    void type (KeySym key)
    {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, 1, CurrentTime);
        XTestFakeKeyEvent (display, code, 0, CurrentTime);
        XSync (display, 0);
        runMessageLoop (200);
    }

    static ::Window windowOf (const juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? (::Window) peer->getNativeHandle() : 0;
    }

    static juce::Point<int> centreInWindow (const juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? peer->getComponent().getLocalPoint (&c, c.getLocalBounds().getCentre()) : juce::Point<int>();
    }

private:
    Atom atom (const char* name) const { return XInternAtom (display, name, 0); }

    /** The first 32-bit value of a window's property, or 0. */
    unsigned long property (::Window w, const char* name) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        unsigned long value = 0;
        if (XGetWindowProperty (display, w, atom (name), 0, 1, 0, AnyPropertyType, &type, &format, &count, &left, &data) == 0
            && data != nullptr)
        {
            if (format == 32 && count > 0)
                value = *reinterpret_cast<unsigned long*> (data);
            XFree (data);
        }
        return value;
    }

    bool hasProperty (::Window w, const char* name) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty (display, w, atom (name), 0, 1, 0, AnyPropertyType, &type, &format, &count, &left, &data) == 0
                           && type != None;
        if (data != nullptr)
            XFree (data);
        return found;
    }

    bool windowManagerRuns() const { return property (root, "_NET_SUPPORTING_WM_CHECK") != 0; }

    /** The window among `w` and those holding it that the window manager manages, or 0. */
    ::Window clientOf (::Window w) const
    {
        while (w != 0 && w != root)
        {
            if (hasProperty (w, "WM_STATE"))
                return w;

            ::Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, w, &rootReturn, &parent, &children, &count) == 0)
                return 0;
            if (children != nullptr)
                XFree (children);
            w = parent;
        }
        return 0;
    }

    ::Window activeWindow() const { return (::Window) property (root, "_NET_ACTIVE_WINDOW"); }

    ::Display* display = nullptr;
    ::Window root = 0;
    ::Window window = 0;
};
} // namespace testutil
