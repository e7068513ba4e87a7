#include "render/LoudnessSignals.h"
#include "render/TruePeakReference.h"

#include "DemoSignal.h"
#include "TruePeak.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using loudnesstest::made;
using loudnesstest::tone;

/** A steady tone of `seconds`, faded in and out over 10 ms: a sudden start would overshoot. */
juce::AudioBuffer<float> steady (int channels, double rate, double seconds, double hz, double amplitude, double phase = 0.0)
{
    return made (channels, rate, seconds, [=] (int ch, double t) {
        const double fade = std::min ({ 1.0, t / 0.01, (seconds - t) / 0.01 });
        return (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * fade)) * tone (t, hz, amplitude, phase + ch);
    });
}

/** The meter's figure, fed in uneven blocks as a render feeds it. */
double metered (const juce::AudioBuffer<float>& audio)
{
    TruePeakMeter meter (audio.getNumChannels(), 48000.0);
    std::vector<const float*> channels ((size_t) audio.getNumChannels());
    int block = 1;
    for (int at = 0; at < audio.getNumSamples(); at += block, block = block * 7 % 1000 + 13)
    {
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            channels[(size_t) ch] = audio.getReadPointer (ch, at);
        meter.add (channels.data(), std::min (block, audio.getNumSamples() - at));
    }
    return meter.peak();
}

double dB (double gain)
{
    return 20.0 * std::log10 (gain);
}

juce::AudioBuffer<float> scaled (juce::AudioBuffer<float> b, float peak)
{
    b.applyGain (peak / b.getMagnitude (0, b.getNumSamples()));
    return b;
}
} // namespace

TEST (TruePeak, AgreesWithALongInterpolatorAtSixteenTimesTheRate)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
    };
    const auto clipped = [] (double rate, double hz, float level, double drive) {
        return made (2, rate, 0.5, [=] (int ch, double t) { return juce::jlimit (-level, level, tone (t + ch * 1.0e-5, hz, drive)); });
    };

    // clang-format off
    const Case cases[] = {
        // near Nyquist, where four points a step and a short interpolator both fall short
        { "sine 19 kHz at 44.1 kHz",             steady (2, 44100.0, 0.5, 19000.0, 0.5) },
        { "sine 20 kHz at 48 kHz",               steady (2, 48000.0, 0.5, 20000.0, 0.7) },
        { "sine 21 kHz at 48 kHz",               steady (1, 48000.0, 0.5, 21000.0, 0.9) },
        { "sine at a quarter of 44.1 kHz, 45 degrees off", steady (1, 44100.0, 0.5, 11025.0, 0.5, 0.25 * juce::MathConstants<double>::pi) },
        { "clipped square 3 kHz at 48 kHz",      clipped (48000.0, 3000.0, 0.9f, 10.0) },
        { "clipped square 5.5 kHz at 44.1 kHz",  clipped (44100.0, 5512.5 * 1.003, 0.8f, 20.0) },
        { "clipped square 11 kHz at 96 kHz",     clipped (96000.0, 11000.0, 0.9f, 4.0) },
        { "pink noise at 44.1 kHz",              loudnesstest::pinkNoise (2, 44100, 0.2f, 5) },
        { "pink noise at 48 kHz",                loudnesstest::pinkNoise (2, 48000, 0.2f, 7) },
        { "drums and bass at 44.1 kHz",          makeDemoSignal (44100.0, 2.0) },
        { "drums and bass, crushed, at 48 kHz",  made (2, 48000.0, 2.0, [demo = makeDemoSignal (48000.0, 2.0)] (int ch, double t) {
              return juce::jlimit (-0.3f, 0.3f, 2.0f * demo.getSample (ch, (int) std::lround (t * 48000.0))); }) },
        // a stream that ends on its highest crest, between its last two samples
        { "ends on a crest",                     made (1, 48000.0, 0.1, [] (int, double t) { return tone (t - 0.1 + 1.5 / 48000.0, 12000.0, 0.8, 0.5 * juce::MathConstants<double>::pi); }) },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double expected = dB (loudnesstest::referenceTruePeak (c.audio));
        EXPECT_NEAR (dB (metered (c.audio)), expected, 0.1);
        EXPECT_LE (dB (metered (c.audio)), expected + 0.02) << "never above the signal's crest";
    }
}

TEST (TruePeak, IsTheSamePeakAtEveryLevel)
{
    // Passing over stretches depends on the level found so far, so it must not change the figure:
    // music scaled by 40 dB reads 40 dB lower.
    const auto music = scaled (makeDemoSignal (48000.0, 1.0), 0.9f);
    auto quiet = music;
    quiet.applyGain (0.01f);
    EXPECT_NEAR (dB (metered (quiet)), dB (metered (music)) - 40.0, 0.001);
}
