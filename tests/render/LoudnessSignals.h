#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <random>

namespace loudnesstest
{
/** `seconds` of `channels` made by f (channel, time in seconds). */
inline juce::AudioBuffer<float> made (int channels, double rate, double seconds, const std::function<float (int ch, double t)>& f)
{
    juce::AudioBuffer<float> b (channels, (int) (seconds * rate));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, f (ch, i / rate));
    return b;
}

inline float tone (double t, double hz, double amplitude, double phase = 0.0)
{
    return (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * t + phase));
}

/** Pink noise (white noise through a sum of one-pole low-passes, within about 0.5 dB of -3 dB
    an octave from 10 Hz up), with an RMS of about `level`. */
inline juce::AudioBuffer<float> pinkNoise (int channels, int samples, float level = 0.1f, unsigned seed = 3)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> white (0.0f, 1.0f);
    juce::AudioBuffer<float> b (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
    {
        float s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0;
        auto* x = b.getWritePointer (ch);
        for (int i = 0; i < samples; ++i)
        {
            const float w = white (rng);
            s0 = 0.99886f * s0 + w * 0.0555179f;
            s1 = 0.99332f * s1 + w * 0.0750759f;
            s2 = 0.96900f * s2 + w * 0.1538520f;
            s3 = 0.86650f * s3 + w * 0.3104856f;
            s4 = 0.55000f * s4 + w * 0.5329522f;
            s5 = -0.7616f * s5 - w * 0.0168980f;
            x[i] = (s0 + s1 + s2 + s3 + s4 + s5 + s6 + w * 0.5362f) * level / 3.0f;
            s6 = w * 0.115926f;
        }
    }
    return b;
}
} // namespace loudnesstest
