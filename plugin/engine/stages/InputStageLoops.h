#pragma once

// The input stage's loop, compiled once per instruction set (EngineLoops.inc).
#include "engine/GainRamps.h"
#include "engine/Lanes.h"

#include <cmath>

namespace InputStageLoops
{
/** Keeps NaN, infinities and absurd levels out of the engine, where they would poison every
    filter and compressor state for good. +100 dBFS is far beyond any real signal. */
LANES_INLINE float sanitised (float x) noexcept
{
    constexpr float limit = 1.0e5f;
    return std::isfinite (x) ? juce::jlimit (-limit, limit, x) : 0.0f;
}

/** Sanitising and the input gain (as Gain::process applies it) in place, then the sum of
    squares of channel 0 for the input RMS window. The sum runs in four interleaved partial
    sums, which keeps it off a chain of dependent additions; that only reorders the additions
    of exact double squares, and the window holds floats. */
LANES_INLINE double run (juce::dsp::Gain<float>& gain, float* const* channels, int numChannels, int n) noexcept
{
    if (! gain.isSmoothing())
    {
        const float g = gain.getGainLinear(); // what nextGains would fill in
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < n; ++i)
                channels[ch][i] = sanitised (channels[ch][i]) * g;
    }
    else
    {
        for (int start = 0; start < n; start += gainChunk)
        {
            const int length = juce::jmin (gainChunk, n - start);
            float gains[gainChunk];
            nextGains (gain, gains, length);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                float* x = channels[ch] + start;
                for (int i = 0; i < length; ++i)
                    x[i] = sanitised (x[i]) * gains[i];
            }
        }
    }

    double partial[4] {};
    const float* x = channels[0];
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
            partial[k] += static_cast<double> (x[i + k]) * static_cast<double> (x[i + k]);
    for (; i < n; ++i)
        partial[0] += static_cast<double> (x[i]) * static_cast<double> (x[i]);

    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}
} // namespace InputStageLoops
