#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** How much of the engine's sound is heard, as it fades in and out when the power switch or
    the host's bypass turns (against the passed-through input) and when the oversampling
    choice changes (through silence, while the engine is switched at the bottom). A switch at
    one sample would step the output from one signal to the other, a click; this takes
    10 ms along a raised cosine, whose ends have no slope.

    At either end the share is exactly 1 or 0 and nothing is mixed, so steady states sound
    exactly as they did without it. */
class SwitchFade
{
public:
    static constexpr double fadeSeconds = 0.01;

    /** Allocates the curve for the rate. */
    void prepare (double rate)
    {
        length = juce::jmax (1, static_cast<int> (rate * fadeSeconds + 0.5));
        curve.resize (static_cast<size_t> (length) + 1);
        for (int i = 0; i <= length; ++i)
            curve[static_cast<size_t> (i)] =
                static_cast<float> (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / length));
    }

    int lengthInSamples() const noexcept { return length; }

    /** Jumps to an end: the engine heard or not. */
    void settle (bool heard) noexcept { position = heard ? length : 0; }

    bool isHeard() const noexcept { return position == length; } // the engine alone
    bool isSilent() const noexcept { return position == 0; }     // none of the engine
    bool isAt (bool heard) const noexcept { return heard ? isHeard() : isSilent(); }

    /** How many samples from now the fade toward `heard` reaches its end (0 there). */
    int samplesToGo (bool heard) const noexcept { return heard ? length - position : position; }

    /** Moves n samples toward `heard`, writing the engine's share of each into shares. */
    void advance (bool heard, float* shares, int n) noexcept
    {
        const int step = heard ? 1 : -1;
        for (int i = 0; i < n; ++i)
        {
            if (! isAt (heard))
                position += step;
            shares[i] = curve[static_cast<size_t> (position)];
        }
    }

private:
    std::vector<float> curve { 0.0f, 1.0f };
    int length = 1;
    int position = 1;
};
