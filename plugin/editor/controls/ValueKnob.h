#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A knob or fader of the face: a rotary slider dragged up and down. With Shift held, a drag
    or the mouse wheel moves it in fine steps, a tenth as far; Shift may be pressed or let go
    in the middle of a drag without the value jumping. A right-click (or a Ctrl-click on a
    Mac) asks for the knob's menu instead of moving it. */
class ValueKnob : public juce::Slider
{
public:
    explicit ValueKnob (const juce::String& name);

    /** How much of a normal move a fine one is. */
    static constexpr float fineFactor = 0.1f;

    /** Called on a right-click; the knob does not move. */
    std::function<void()> onMenuRequested;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    // The slider follows a pointer that moves as the real one does, or a tenth as far while
    // Shift is held; it starts where the real one was pressed.
    juce::Point<float> lastPointer, draggedPointer;
    bool menuClick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueKnob)
};
