#pragma once

#include <juce_core/juce_core.h>

/** A control's value as a person reads it, with the control's name and unit:
    "Input Gain +3.5 dB", "Mud Cut 45 Hz", "Wet/Dry 70 %", "Heat 1.60". Gains carry their
    sign; the decimals suit each control's range. The host's own parameter texts are
    separate and unchanged. */
juce::String describeControlValue (const juce::String& parameterId, const juce::String& name, double value);
