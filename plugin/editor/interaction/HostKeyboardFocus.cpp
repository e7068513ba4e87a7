// JUCE declares its X11 classes (the window system and the table of Xlib functions it calls
// through) only with this set, so this unit is compiled without the precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/interaction/HostKeyboardFocus.h"

#include <algorithm>
#include <vector>

bool HostKeyboardFocus::hasOpenTextField (const juce::Component& face)
{
    for (const auto* child : face.getChildren())
    {
        if (const auto* text = dynamic_cast<const juce::TextEditor*> (child))
            if (text->isShowing() && text->isEnabled() && ! text->isReadOnly())
                return true;

        if (hasOpenTextField (*child))
            return true;
    }

    return false;
}

#if JUCE_LINUX || JUCE_BSD

// What follows swaps an entry of JUCE's table of X11 symbols and relies on where JUCE asks for
// the keyboard: none of that is JUCE's public interface, and it is known to hold for 7.0.5.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "HostKeyboardFocus.cpp leans on JUCE 7.0.5's private X11 code. For another JUCE, "
               "check in juce_gui_basics/native/x11/ that X11Symbols still has a writable "
               "xSetInputFocus entry and that XWindowSystem::grabFocus and the WM_TAKE_FOCUS "
               "answer still ask for the keyboard through it (and through nothing else), then run "
               "the on-screen HostKeyboardFocus tests and the hosted editors' keyboard check "
               "(ctest -L gui), and only then change the version here.");

/** JUCE makes every request for the X keyboard focus through one Xlib function in its table
    of X11 symbols (XWindowSystem::grabFocus, for clicks and for components that want the
    keyboard, and its answer to a window manager's WM_TAKE_FOCUS). While an embedded face is
    open, that entry points here, which refuses what the face's window may not have. JUCE still
    counts its request as made, so it goes on treating the plug-in as the active application
    (menus stay open; see PopupMenu's focus check), but its own keyboard focus stays unset,
    since it looks at the X focus before it sets that. */
struct HostKeyboardFilter
{
    using SetInputFocus = juce::X11Symbols::XSetInputFocus;

    static std::vector<HostKeyboardFocus*>& faces()
    {
        static std::vector<HostKeyboardFocus*> list;
        return list;
    }

    static SetInputFocus& jucesSetInputFocus()
    {
        static SetInputFocus original = nullptr;
        return original;
    }

    static ::Display* display()
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        return system != nullptr && system->isX11Available() ? system->getDisplay() : nullptr;
    }

    static ::Window windowOf (const juce::Component& face)
    {
        auto* peer = face.getPeer();
        return peer != nullptr ? (::Window) peer->getNativeHandle() : 0;
    }

    static bool ignoresKeyPresses (::Window window)
    {
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i))
                if ((::Window) peer->getNativeHandle() == window)
                    return (peer->getStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses) != 0;

        return false;
    }

    static void setInputFocus (::Display* d, ::Window window, int revertTo, ::Time time)
    {
        bool anyEmbedded = false, anyOnScreen = false;

        for (auto* focus : faces())
        {
            anyOnScreen = anyOnScreen || windowOf (focus->face) != 0;

            if (! focus->isEmbedded())
                continue;

            anyEmbedded = true;

            if (window == windowOf (focus->face))
            {
                if (! HostKeyboardFocus::hasOpenTextField (focus->face))
                    return;

                noteKeyboardTaken (*focus, d, window);
                break;
            }
        }

        // A menu would otherwise take the keyboard with the click that chooses an item, and
        // leave it nowhere once the menu closes (embedded), or to the window manager, which
        // hands it to whichever window it likes (in the Standalone app its window, whose first
        // control JUCE then focuses instead of a field the chosen item has just opened).
        if ((anyEmbedded || anyOnScreen) && ignoresKeyPresses (window))
            return;

        jucesSetInputFocus() (d, window, revertTo, time);
    }

    static void noteKeyboardTaken (HostKeyboardFocus& focus, ::Display* d, ::Window window)
    {
        ::Window current = 0;
        int revertTo = 0;
        juce::X11Symbols::getInstance()->xGetInputFocus (d, &current, &revertTo);

        if (current != window)
        {
            focus.returnTo = current;
            focus.returnRevertTo = revertTo;
            focus.holdsHostKeyboard = true;
        }
    }

    static int ignoreError (::Display*, XErrorEvent*) { return 0; }

    /** Gives the keyboard to `window` if it still exists and shows, else to the window under
        the pointer. The window is another application's and may be gone: its errors are
        caught here rather than left to the host's handler, which may end the process. */
    static void giveKeyboardTo (::Display* d, ::Window window, int revertTo)
    {
        auto* x = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock xLock;

        if (window != None && window != PointerRoot)
        {
            x->xSync (d, False);
            const auto previousHandler = x->xSetErrorHandler (ignoreError);
            XWindowAttributes attributes {};
            const bool shows = x->xGetWindowAttributes (d, window, &attributes) != 0 && attributes.map_state == IsViewable;
            x->xSync (d, False);
            x->xSetErrorHandler (previousHandler);

            if (! shows)
            {
                window = PointerRoot;
                revertTo = RevertToPointerRoot;
            }
        }

        jucesSetInputFocus() (d, window, revertTo, CurrentTime);
        x->xFlush (d);
    }

    static void install()
    {
        if (display() == nullptr)
            return;

        auto* x = juce::X11Symbols::getInstance();

        if (x->xSetInputFocus != &setInputFocus)
        {
            jucesSetInputFocus() = x->xSetInputFocus;
            x->xSetInputFocus = &setInputFocus;
        }
    }

    static void uninstall()
    {
        if (auto* x = juce::X11Symbols::getInstanceWithoutCreating())
            if (x->xSetInputFocus == &setInputFocus)
                x->xSetInputFocus = jucesSetInputFocus();
    }
};

HostKeyboardFocus::HostKeyboardFocus (juce::Component& f, bool inPluginHost)
    : face (f), active (inPluginHost)
{
    HostKeyboardFilter::faces().push_back (this);
    face.addComponentListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    if (face.getPeer() != nullptr)
        HostKeyboardFilter::install();
}

HostKeyboardFocus::~HostKeyboardFocus()
{
    // Closed in the middle of typing: the field goes with the face.
    if (holdsHostKeyboard)
        if (auto* d = HostKeyboardFilter::display())
            if (const auto window = HostKeyboardFilter::windowOf (face); window != 0)
            {
                ::Window current = 0;
                int revertTo = 0;
                juce::X11Symbols::getInstance()->xGetInputFocus (d, &current, &revertTo);
                if (current == window)
                    HostKeyboardFilter::giveKeyboardTo (d, returnTo, returnRevertTo);
            }

    juce::Desktop::getInstance().removeFocusChangeListener (this);
    face.removeComponentListener (this);

    auto& faces = HostKeyboardFilter::faces();
    faces.erase (std::remove (faces.begin(), faces.end(), this), faces.end());

    if (faces.empty())
        HostKeyboardFilter::uninstall();
}

bool HostKeyboardFocus::isEmbedded() const
{
    auto* d = HostKeyboardFilter::display();
    const auto window = HostKeyboardFilter::windowOf (face);

    if (! active || d == nullptr || window == 0)
        return false;

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;

    if (x->xQueryTree (d, window, &root, &parent, &children, &numChildren) == 0)
        return false;

    if (children != nullptr)
        x->xFree (children);

    return parent != root;
}

void HostKeyboardFocus::componentParentHierarchyChanged (juce::Component&)
{
    // The face gets its window when the wrapper puts it on the desktop, inside the host's.
    if (face.getPeer() != nullptr)
        HostKeyboardFilter::install();
}

void HostKeyboardFocus::globalFocusChanged (juce::Component*)
{
    giveBackIfDone();
}

void HostKeyboardFocus::giveBackIfDone()
{
    if (! holdsHostKeyboard || hasOpenTextField (face))
        return;

    holdsHostKeyboard = false;
    auto* d = HostKeyboardFilter::display();
    const auto window = HostKeyboardFilter::windowOf (face);

    if (d == nullptr || window == 0)
        return;

    ::Window current = 0;
    int revertTo = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (d, &current, &revertTo);

    // Gone elsewhere already (the user clicked into the host): leave it there.
    if (current == window)
        HostKeyboardFilter::giveKeyboardTo (d, returnTo, returnRevertTo);
}

#else

HostKeyboardFocus::HostKeyboardFocus (juce::Component& f, bool) : face (f), active (false)
{}
HostKeyboardFocus::~HostKeyboardFocus() = default;
bool HostKeyboardFocus::isEmbedded() const { return false; }
void HostKeyboardFocus::componentParentHierarchyChanged (juce::Component&) {}
void HostKeyboardFocus::globalFocusChanged (juce::Component*) {}
void HostKeyboardFocus::giveBackIfDone() {}

#endif
