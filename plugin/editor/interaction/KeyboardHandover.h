#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Gives a text field the keyboard once its window can have it.

    A field opened by the click that closes a menu, or in a window that has only just been
    mapped, may ask for the keyboard while the X server still gives it to another window (the
    menu's, or none yet): JUCE then leaves the field unfocused and, when its window does get
    the keyboard, hands it to the window's first control instead. This asks again on the
    message loop until the field has the keyboard, it stops showing, or three seconds have
    passed (a busy machine may take that long to map a window); a field that had the keyboard once is never asked for again, so a user who
    clicked elsewhere keeps that choice. Its owner keeps it for as long as the field may
    still be waiting, so nothing outlives them. */
class KeyboardHandover : private juce::Timer
{
public:
    ~KeyboardHandover() override { stopTimer(); }

    void giveKeyboardTo (juce::Component& field);

private:
    static constexpr int intervalMs = 20, attempts = 150;

    void timerCallback() override;

    juce::Component::SafePointer<juce::Component> waiting;
    int tries = 0;
};
