#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Leaves the keyboard with the host while the editor sits in a host's window.

    On X11, JUCE asks for the keyboard focus for every window it gets a mouse press in, and
    again for any component that wants the keyboard: one click on a knob would take the
    keyboard from the host (its shortcuts, the space bar for its transport) for good. While
    the face is embedded in another application's window, its window takes the keyboard only
    while one of its text fields is open, and gives it back to the window that had it when
    the last one closes. JUCE's windows that never take key presses (menus, tooltips) never
    take the keyboard either. A face in a top-level window of its own (the Standalone app)
    keeps JUCE's usual behaviour, except that its menus do not take the keyboard either: so a
    field opened by a click on a menu item finds the keyboard still in the face's window. On
    every other platform this does nothing. */
class HostKeyboardFocus : private juce::ComponentListener,
                          private juce::FocusChangeListener
{
public:
    /** Watches `face` for as long as this lives; `inPluginHost` is false in the Standalone
        app, where only the menus' rule applies. */
    HostKeyboardFocus (juce::Component& face, bool inPluginHost);
    ~HostKeyboardFocus() override;

    /** True while a text field in `face` is open: a showing, enabled and editable text
        editor, such as the one an editable label or combo box shows while it is edited. */
    static bool hasOpenTextField (const juce::Component& face);

    /** True while the face is on screen inside another application's window. */
    bool isEmbedded() const;

private:
    void componentParentHierarchyChanged (juce::Component&) override;
    void globalFocusChanged (juce::Component*) override;

    /** Hands the keyboard back if it is still ours and no text field is open. */
    void giveBackIfDone();

    juce::Component& face;
    const bool active;

    // The window that had the keyboard when a text field took it, and how it was to revert.
    unsigned long returnTo = 0;
    int returnRevertTo = 0;
    bool holdsHostKeyboard = false;

    friend struct HostKeyboardFilter;

    JUCE_DECLARE_NON_COPYABLE (HostKeyboardFocus)
};
