#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Raises `peak` to the largest sample magnitude of `numSamples` samples of every channel of
    `buffer` from `start`, and adds their sum of squares divided by the channel count to
    `sumSquares`. */
void addLevels (const juce::AudioBuffer<float>& buffer, int start, int numSamples, float& peak, double& sumSquares);
