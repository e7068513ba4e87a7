#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** One "--set NAME=VALUE" option: a parameter found by ID or by name, and its real value. */
struct ParameterAssignment
{
    juce::RangedAudioParameter* parameter = nullptr;
    float value = 0.0f;

    /** Parses "NAME=VALUE" against the processor's parameters. On failure returns false and
        says why in `error`. Knobs take numbers inside their range; switches take on/off,
        true/false or 1/0; the oversampling choice takes its item text or index. */
    static bool parse (const juce::String& text, juce::AudioProcessor& processor,
                       ParameterAssignment& result, juce::String& error);

    void apply() const;
};

/** "Heat  1 .. 2 (default 1.0000) Knob4" lines for every parameter, in host order. */
juce::String describeParameters (juce::AudioProcessor& processor);
