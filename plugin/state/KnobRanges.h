#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The range (start, end, step, skew) of the knob with this ID, as the host sees it; an
    empty range (0 to 1) for an ID that is not a knob. */
juce::NormalisableRange<float> knobRange (juce::StringRef id);

/** The value a knob's parameter holds after a host sets it to `value` (in its own units): the
    parameter snaps it to the knob's steps on the way in and again on the way to the value
    the processor reads, as JUCE's parameters do. */
float valueAsHeld (juce::StringRef id, float value);

/** The same for a host that sets the knob's position (0 to 1). */
float valueAsHeldAtPosition (juce::StringRef id, float position);
