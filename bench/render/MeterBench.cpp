// Real-time factor (seconds of audio per second of CPU) of the renderer's loudness meter
// (integrated loudness, loudness range and true peak) beside libebur128 in the same modes, on
// 10 s of stereo audio at 48 kHz fed in 512-sample blocks: pink noise, and a steady tone near
// full scale, on which every stretch of the true-peak interpolation has to be computed. And the
// true-peak limiter on the same two, with its ceiling 6 dB under their peaks.
#include "render/LoudnessSignals.h"

#include "Loudness.h"
#include "loudness/TruePeakLimiter.h"

#include <benchmark/benchmark.h>

#include <ebur128.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

const juce::AudioBuffer<float>& signal (int which)
{
    static const auto pink = loudnesstest::pinkNoise (2, (int) rate * 10, 0.1f);
    static const auto tone = [] {
        juce::AudioBuffer<float> b (2, (int) rate * 10);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, 0.9f * (float) std::sin (juce::MathConstants<double>::twoPi * 997.0 * i / rate));
        return b;
    }();
    return which == 0 ? pink : tone;
}

void label (benchmark::State& state)
{
    state.SetLabel (state.range (0) == 0 ? "pink noise" : "tone");
    state.counters["x_realtime"] = benchmark::Counter (signal (0).getNumSamples() / rate, benchmark::Counter::kIsIterationInvariantRate);
}

void ours (benchmark::State& state)
{
    const auto& audio = signal ((int) state.range (0));
    for (auto _ : state)
    {
        LoudnessMeter meter (2, rate);
        for (int at = 0; at < audio.getNumSamples(); at += block)
            meter.add (audio, at, std::min (block, audio.getNumSamples() - at));
        benchmark::DoNotOptimize (meter.result());
    }
    label (state);
}

void libebur128 (benchmark::State& state)
{
    const auto& audio = signal ((int) state.range (0));
    std::vector<float> frames (block * 2);
    for (auto _ : state)
    {
        auto* s = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
        for (int at = 0; at < audio.getNumSamples(); at += block)
        {
            const int n = std::min (block, audio.getNumSamples() - at);
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    frames[(size_t) (i * 2 + ch)] = audio.getSample (ch, at + i);
            ebur128_add_frames_float (s, frames.data(), (size_t) n);
        }
        double value = 0.0;
        ebur128_loudness_global (s, &value);
        ebur128_loudness_range (s, &value);
        ebur128_true_peak (s, 0, &value);
        benchmark::DoNotOptimize (value);
        ebur128_destroy (&s);
    }
    label (state);
}
void limiter (benchmark::State& state)
{
    const auto& original = signal ((int) state.range (0));
    const float ceiling = 0.5f * original.getMagnitude (0, original.getNumSamples());
    juce::AudioBuffer<float> audio;
    for (auto _ : state)
    {
        audio.makeCopyOf (original); // limited in place
        TruePeakLimiter limiter (2, rate, ceiling);
        for (int at = 0; at < audio.getNumSamples(); at += block)
        {
            juce::AudioBuffer<float> piece (audio.getArrayOfWritePointers(), 2, at, std::min (block, audio.getNumSamples() - at));
            limiter.process (piece.getArrayOfWritePointers(), piece.getNumSamples());
        }
        benchmark::DoNotOptimize (limiter.deepestGain());
    }
    label (state);
}
} // namespace

BENCHMARK (limiter)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (ours)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (libebur128)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
