/*
 * Reshapes mouse input before juce::Slider sees it. A popup-menu press calls onMenuRequested, and
 * the rest of that click is swallowed. Drags are replayed at draggedPointer, which advances by
 * fineFactor of the real movement while Shift is held. mouseDown sets menuClick and the pointer
 * pair, mouseDrag and mouseUp read them, and mouseUp clears the flag.
 */
#include "editor/controls/ValueKnob.h"

ValueKnob::ValueKnob (const juce::String& name) : juce::Slider (name)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

void ValueKnob::mouseDown (const juce::MouseEvent& e)
{
    menuClick = e.mods.isPopupMenu();
    if (menuClick)
    {
        if (onMenuRequested != nullptr)
            onMenuRequested();
        return;
    }

    lastPointer = draggedPointer = e.position;
    juce::Slider::mouseDown (e);
}

void ValueKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (menuClick)
        return;

    // Only the step since the previous event is scaled, so pressing or releasing Shift mid-drag
    // changes the rate without a jump; a 10-pixel move with Shift adds 1 pixel.
    draggedPointer += (e.position - lastPointer) * (e.mods.isShiftDown() ? fineFactor : 1.0f);
    lastPointer = e.position;
    juce::Slider::mouseDrag (e.withNewPosition (draggedPointer));
}

void ValueKnob::mouseUp (const juce::MouseEvent& e)
{
    // Clears the flag on every release, so the next press starts fresh.
    if (std::exchange (menuClick, false))
        return;

    juce::Slider::mouseUp (e.withNewPosition (draggedPointer));
}

void ValueKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        juce::Slider::mouseDoubleClick (e);
}

void ValueKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto w = wheel;
    if (e.mods.isShiftDown())
    {
        w.deltaX *= fineFactor;
        w.deltaY *= fineFactor;
    }
    juce::Slider::mouseWheelMove (e, w);
}
