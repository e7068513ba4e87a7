#pragma once

#include <juce_dsp/juce_dsp.h>

/** Gains that ramp are applied from per-sample arrays of this many values at a time. */
constexpr int gainChunk = 256;

/** The next n gains of a Gain as its process() would apply them: its target while it is not
    ramping, else the ramp (1 times the gain is the gain). */
inline void nextGains (juce::dsp::Gain<float>& gain, float* values, int n) noexcept
{
    if (gain.isSmoothing())
        for (int i = 0; i < n; ++i)
            values[i] = gain.processSample (1.0f);
    else
        juce::FloatVectorOperations::fill (values, gain.getGainLinear(), n);
}

/** Sets a gain to a level in dB. The conversion takes a pow, so only a level that moved is
    converted; setting a gain to its target again would change nothing. */
inline void setGainLevel (juce::dsp::Gain<float>& gain, float& lastDb, float dB) noexcept
{
    if (dB != lastDb)
    {
        lastDb = dB;
        gain.setGainLinear (juce::Decibels::decibelsToGain (dB));
    }
}
