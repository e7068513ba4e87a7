#pragma once

#include "state/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The unit's text: "%", "dB", "Hz"; empty for none. */
const char* unitText (ValueUnit unit);

/** A parameter's value as a person reads it, without the parameter's name: "+3.5 dB",
    "45 Hz", "70 %", "1.60", "-inf dB". Gains carry their sign; the decimals suit each
    control's range. The host's own parameter texts are JUCE's and separate from these. */
juce::String valueText (const ParameterRow& row, double value);

/** What a person typed for a parameter, as its value: "45", "45 Hz", "-3.5 dB", "-3,5",
    "70 %", "1.5k", "1.5 kHz", "+3", "-inf", and the value texts above, with or without the
    parameter's name in front. A value beyond the range is clamped into it; switches and
    choices take the nearest whole number, and switches also "on" and "off".

    Answers nothing for text that is not a number of this parameter's unit (a unit of another
    kind, two numbers, letters, more than 64 characters); otherwise always a finite value
    within [row.start, row.end]. */
std::optional<double> parseTypedValue (const ParameterRow& row, const juce::String& text);
