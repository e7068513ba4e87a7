#include "render/LoudnessSignals.h"

#include "Loudness.h"

#include <gtest/gtest.h>

#include <ebur128.h>

#include <functional>

namespace
{
/** libebur128's figures for the same samples, the reference. */
Loudness reference (const juce::AudioBuffer<float>& audio, double rate)
{
    const int channels = audio.getNumChannels(), n = audio.getNumSamples();
    auto* state = ebur128_init ((unsigned) channels, (unsigned long) rate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> frames ((size_t) (n * channels));
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < channels; ++ch)
            frames[(size_t) (i * channels + ch)] = audio.getSample (ch, i);
    ebur128_add_frames_float (state, frames.data(), (size_t) n);

    Loudness l;
    ebur128_loudness_global (state, &l.integrated);
    ebur128_loudness_range (state, &l.range);
    for (int ch = 0; ch < channels; ++ch)
    {
        double peak = 0.0;
        ebur128_true_peak (state, (unsigned) ch, &peak);
        l.truePeak = std::max (l.truePeak, peak);
    }
    ebur128_destroy (&state);
    return l;
}

/** Ours, fed in uneven blocks as a render feeds it. */
Loudness measured (const juce::AudioBuffer<float>& audio, double rate)
{
    LoudnessMeter meter (audio.getNumChannels(), rate);
    int block = 1;
    for (int at = 0; at < audio.getNumSamples(); at += block, block = block * 7 % 1000 + 13)
        meter.add (audio, at, std::min (block, audio.getNumSamples() - at));
    return meter.result();
}

using loudnesstest::made;
using loudnesstest::tone;
} // namespace

TEST (Loudness, AgreesWithLibebur128)
{
    struct Case
    {
        const char* name;
        double rate;
        juce::AudioBuffer<float> audio;
    };
    const auto pink = [] (int channels, double rate, double seconds, float level) {
        return loudnesstest::pinkNoise (channels, (int) (seconds * rate), level);
    };
    // Pink noise whose level steps by 12 dB every 4 s, for a loudness range worth the name.
    auto stepped = pink (2, 48000.0, 24.0, 0.2f);
    for (int i = 0; i < stepped.getNumSamples(); ++i)
        if (i / (4 * 48000) % 2 == 1)
            for (int ch = 0; ch < 2; ++ch)
                stepped.setSample (ch, i, stepped.getSample (ch, i) * 0.25f);

    // clang-format off
    const Case cases[] = {
        { "sine 997 Hz, -12 dBFS, stereo 48 kHz",  48000.0,  made (2, 48000.0, 5.0, [] (int, double t) { return tone (t, 997.0, 0.25); }) },
        { "sine 60 Hz and 12 kHz, mono 44.1 kHz",  44100.0,  made (1, 44100.0, 5.0, [] (int, double t) { return tone (t, 60.0, 0.3) + tone (t, 12000.0, 0.3); }) },
        { "sine 5 kHz, stereo 96 kHz",             96000.0,  made (2, 96000.0, 3.0, [] (int ch, double t) { return tone (t, 5000.0, ch == 0 ? 0.5 : 0.1); }) },
        { "sine 1 kHz, mono 192 kHz",              192000.0, made (1, 192000.0, 2.0, [] (int, double t) { return tone (t, 1000.0, 0.7); }) },
        { "pink noise, stereo 44.1 kHz",           44100.0,  pink (2, 44100.0, 10.0, 0.1f) },
        { "pink noise, mono 48 kHz",               48000.0,  pink (1, 48000.0, 10.0, 0.3f) },
        { "pink noise, stereo 96 kHz",             96000.0,  pink (2, 96000.0, 5.0, 0.05f) },
        { "pink noise stepping 12 dB, stereo",     48000.0,  std::move (stepped) },
        // Mostly silence: bursts at -20 and -40 dBFS and a quiet hum at -80 that the gates drop.
        { "silence with bursts, mono 48 kHz",      48000.0,  made (1, 48000.0, 20.0, [] (int, double t) {
              const double s = std::fmod (t, 5.0);
              return s < 0.7 ? tone (t, 440.0, 0.1) : s > 3.0 && s < 3.5 ? tone (t, 1000.0, 0.01) : tone (t, 100.0, 1.0e-4); }) },
        { "silence with bursts, stereo 44.1 kHz",  44100.0,  made (2, 44100.0, 12.0, [] (int ch, double t) {
              return std::fmod (t, 3.0) < (ch == 0 ? 0.45 : 1.2) ? tone (t, 2000.0, 0.2) : 0.0f; }) },
        // Inter-sample overs: clipped near full scale, fast edges between the samples.
        { "clipped square 3 kHz, stereo 48 kHz",   48000.0,  made (2, 48000.0, 2.0, [] (int ch, double t) {
              return juce::jlimit (-0.9f, 0.9f, tone (t + ch * 1.0e-5, 3000.0, 10.0)); }) },
        { "clipped square 5.5 kHz, mono 44.1 kHz", 44100.0,  made (1, 44100.0, 2.0, [] (int, double t) {
              return juce::jlimit (-0.8f, 0.8f, tone (t, 5512.5 * 1.003, 20.0)); }) },
        { "clipped square 11 kHz, stereo 96 kHz",  96000.0,  made (2, 96000.0, 2.0, [] (int, double t) {
              return juce::jlimit (-0.9f, 0.9f, tone (t, 11000.0, 4.0)); }) },
        { "silence, stereo 48 kHz",                48000.0,  made (2, 48000.0, 2.0, [] (int, double) { return 0.0f; }) },
        { "0.3 s of sine: too short",              48000.0,  made (2, 48000.0, 0.3, [] (int, double t) { return tone (t, 1000.0, 0.5); }) },
    };
    // clang-format on

    const auto dB = [] (double gain) { return gain > 0.0 ? 20.0 * std::log10 (gain) : -HUGE_VAL; };
    const auto near = [] (double a, double b) { return a == b || std::abs (a - b) <= 0.1; }; // equal: both -inf

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto expected = reference (c.audio, c.rate);
        const auto ours = measured (c.audio, c.rate);
        EXPECT_PRED2 (near, ours.integrated, expected.integrated);
        EXPECT_PRED2 (near, ours.range, expected.range);
        // libebur128's true peak is BS.1770's short interpolator at four points a step, which
        // reads crests near Nyquist up to 0.8 dB low; ours is held to a long one at 16 points
        // a step in TruePeakTest.cpp. It is never below libebur128's by more than its error.
        EXPECT_GE (dB (ours.truePeak), dB (expected.truePeak) - 0.1);
    }
}

TEST (Loudness, TruePeakFindsTheOversBetweenSamples)
{
    // Sines sampled off their crests by half a sample step: the samples stay under the
    // amplitude, the waveform between them reaches it. Near the band's edge the interpolator's
    // ripple allows a little more.
    struct Case
    {
        double hz, tolerance;
    };
    for (const auto c : { Case { 6000.0, 0.1 }, Case { 12000.0, 0.15 } })
    {
        SCOPED_TRACE (c.hz);
        const auto audio = made (1, 48000.0, 1.0, [&] (int, double t) { return tone (t + 0.5 / 48000.0, c.hz, 0.5); });
        const auto l = measured (audio, 48000.0);
        EXPECT_LT (audio.getMagnitude (0, audio.getNumSamples()), 0.5 * std::cos (juce::MathConstants<double>::pi * c.hz / 48000.0) + 1.0e-4);
        EXPECT_NEAR (20.0 * std::log10 (l.truePeak), 20.0 * std::log10 (0.5), c.tolerance);
    }
}
