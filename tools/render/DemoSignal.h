#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A few seconds of stereo drums-like transients over a bass line, made in code, so the
    renderer can show the plug-in at work without any audio file. Always the same. */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds = 6.0);
