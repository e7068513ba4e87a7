#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** One "--set NAME=VALUE" option: a parameter found by ID or by name, and its real value. */
struct ParameterAssignment
{
    juce::RangedAudioParameter* parameter = nullptr;
    float value = 0.0f;

    /** Parses "NAME=VALUE" against the processor's parameters. On failure returns false and
        says why in `error`. Knobs take numbers inside their range, plain or with their unit as
        the face shows it ("45 Hz", "-6 dB", "70 %"); switches take on/off,
        true/false or 1/0; the oversampling choice takes its item text or index. */
    static bool parse (const juce::String& text, juce::AudioProcessor& processor,
                       ParameterAssignment& result, juce::String& error);

    void apply() const;
};

/** One line a parameter, in host order: ID, name, values, default and unit as the face shows
    them ("knob3"  "Mud Cut"  20 .. 80  default 20 Hz  unit Hz). */
juce::String describeParameters (juce::AudioProcessor& processor);
