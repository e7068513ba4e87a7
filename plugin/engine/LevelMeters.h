#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

/** Peak envelope of one channel: instant attack, exponential release. */
struct PeakLevelFollower
{
    float sampleRate = 44100.0f;
    float lastInput = 0.0f;
    float envelope = 0.0f;
    float attackCoefficient = 1.0f;
    float releaseCoefficient = 0.0f;
    float lastCoefficient = 0.0f;
    float releaseDecay = 0.0f;
    float releaseTimeSeconds = 0.1f;

    /** Restarts from silence at the given rate; the release time is kept. */
    void initialise (float newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        envelope = 0.0f;
        attackCoefficient = 1.0f;
        releaseDecay = std::exp (-1.0f / (releaseTimeSeconds * sampleRate));
        releaseCoefficient = 1.0f - releaseDecay;
    }

    float process (float sample) noexcept
    {
        lastInput = std::abs (sample);
        lastCoefficient = lastInput > envelope ? attackCoefficient : releaseCoefficient;
        envelope = (lastInput - envelope) * lastCoefficient + envelope;
        return envelope;
    }

    /** process() over n samples, with the envelope in a register. */
    void process (const float* samples, int n) noexcept
    {
        float input = lastInput, coefficient = lastCoefficient, e = envelope;

        for (int i = 0; i < n; ++i)
        {
            input = std::abs (samples[i]);
            coefficient = input > e ? attackCoefficient : releaseCoefficient;
            e = (input - e) * coefficient + e;
        }

        lastInput = input;
        lastCoefficient = coefficient;
        envelope = e;
    }
};

/** Ring of the mean squares of the last blocks covering 300 ms. */
struct RMSLevelDetector
{
    std::size_t writeIndex = 0;
    std::vector<float> window;

    void initialize (float sampleRate, float blockLength)
    {
        const float slots = sampleRate * 300.0f / (blockLength * 1000.0f);
        writeIndex = 0;
        window.clear();

        // A zero block length gives an infinite count: leave the window empty.
        if (std::isfinite (slots) && slots >= 1.0f)
            window.assign (static_cast<std::size_t> (slots), 0.0f);
    }

    void push (float rms) noexcept
    {
        if (window.empty())
            return;

        window[writeIndex] = rms * rms;
        writeIndex = (writeIndex + 1) % window.size();
    }
};
