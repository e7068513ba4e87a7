#pragma once

#include "state/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Keeps a knob and its parameter in step, like JUCE's slider attachment, with two
    differences that matter to a host's undo:

    - a gesture opens only when the value first changes: a click that moves nothing, or a
      double-click on a knob already at its default, tells the host nothing;
    - every change the user makes (a drag, a double-click, a wheel step, a reset or a typed
      value) reaches the host as exactly one gesture.

    A double-click, or a click with Alt held, resets the knob to its default. The knob's value
    texts (for accessibility) are the face's, from the parameter's row. */
class KnobAttachment : private juce::Slider::Listener
{
public:
    KnobAttachment (juce::RangedAudioParameter&, const ParameterRow&, juce::Slider&);
    ~KnobAttachment() override;

    /** Sets the parameter as one gesture (clamped and snapped by the parameter); nothing when
        the value is already there. */
    void setValueAsCompleteGesture (double value);
    void resetToDefault();

    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }
    const ParameterRow& getRow() const noexcept { return row; }
    double getDefaultValue() const;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::RangedAudioParameter& parameter;
    const ParameterRow& row;
    juce::Slider& slider;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false, dragging = false, inGesture = false;
};
