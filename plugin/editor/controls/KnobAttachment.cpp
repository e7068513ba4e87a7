/*
 * Binds one knob to one parameter through JUCE's ParameterAttachment. Host-side changes come in
 * through the attachment's callback and set the slider while ignoreCallbacks is held, so they
 * never echo back as user edits. User edits arrive through the slider listener. Edits made outside
 * a drag are sent as one complete gesture each. A drag opens its gesture only at the first real
 * change and closes it at drag end or in the destructor. The slider's range is made from the
 * parameter's own conversions, so knob positions match the host's.
 */
#include "editor/controls/KnobAttachment.h"

#include "state/ParameterText.h"

KnobAttachment::KnobAttachment (juce::RangedAudioParameter& p, const ParameterRow& r, juce::Slider& s)
    : parameter (p),
      row (r),
      slider (s),
      attachment (p, [this] (float value) {
          // Held while the parameter's value is pushed in, so the resulting sliderValueChanged
          // returns early instead of sending it back.
          const juce::ScopedValueSetter<bool> ignore (ignoreCallbacks, true);
          slider.setValue (value, juce::sendNotificationSync);
      })
{
    slider.textFromValueFunction = [this] (double value) { return valueText (row, value); };
    slider.valueFromTextFunction = [this] (const juce::String& text) {
        // Text that does not parse leaves the knob where it is.
        return parseTypedValue (row, text).value_or (slider.getValue());
    };
    // The default is turned from the parameter's 0 to 1 scale into real units, which is what the
    // slider holds.
    slider.setDoubleClickReturnValue (true, getDefaultValue(), juce::ModifierKeys::altModifier);

    // The slider maps its position through the parameter's own range, skew and step.
    const auto range = parameter.getNormalisableRange();
    // Each conversion hands off to the parameter's range, so slider positions, snapping and skew
    // match the host's mapping.
    juce::NormalisableRange<double> sliderRange {
        (double) range.start, (double) range.end,
        [range] (double, double, double proportion) { return (double) range.convertFrom0to1 ((float) proportion); },
        [range] (double, double, double value) { return (double) range.convertTo0to1 ((float) value); },
        [range] (double, double, double value) { return (double) range.snapToLegalValue ((float) value); }
    };
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    // Pushes the parameter's current value into the slider. valueChanged() then runs the slider's
    // own update, and the listener is added last so none of this counts as a user edit.
    attachment.sendInitialUpdate();
    slider.valueChanged();
    slider.addListener (this);
}

KnobAttachment::~KnobAttachment()
{
    slider.removeListener (this);
    // If the knob goes away mid-drag, the open gesture is still closed, so the host's gesture
    // pairs stay balanced.
    if (inGesture)
        attachment.endGesture();
}

double KnobAttachment::getDefaultValue() const
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

void KnobAttachment::setValueAsCompleteGesture (double value)
{
    attachment.setValueAsCompleteGesture ((float) value);
}

void KnobAttachment::resetToDefault()
{
    setValueAsCompleteGesture (getDefaultValue());
}

void KnobAttachment::sliderDragStarted (juce::Slider*)
{
    dragging = true;
}

void KnobAttachment::sliderValueChanged (juce::Slider*)
{
    if (ignoreCallbacks)
        return;

    const auto value = (float) slider.getValue();

    // Wheel steps, double-clicks and typed values arrive without a drag, and each becomes one
    // gesture.
    if (! dragging)
    {
        attachment.setValueAsCompleteGesture (value);
        return;
    }

    // Compared on the 0 to 1 scale, so a drag that has not yet moved the value opens no gesture.
    if (! inGesture && parameter.getValue() != parameter.convertTo0to1 (value))
    {
        attachment.beginGesture();
        inGesture = true;
    }
    attachment.setValueAsPartOfGesture (value);
}

void KnobAttachment::sliderDragEnded (juce::Slider*)
{
    dragging = false;
    // Clears the flag and reports whether a gesture was open, so endGesture() runs only for one
    // that began.
    if (std::exchange (inGesture, false))
        attachment.endGesture();
}
