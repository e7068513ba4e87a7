#include "render/LoudnessSignals.h"
#include "render/TruePeakReference.h"

#include "DemoSignal.h"
#include "TruePeak.h"
#include "loudness/TruePeakLimiter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <random>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
using loudnesstest::made;

/** The limiter's output, aligned with the input and as long, fed in blocks of 512. */
struct Limited
{
    juce::AudioBuffer<float> audio;
    float deepestGain;
    double secondsBeyondOneDb;
};

Limited limit (const juce::AudioBuffer<float>& in, double rate, float ceiling)
{
    const int channels = in.getNumChannels(), n = in.getNumSamples();
    TruePeakLimiter limiter (channels, rate, ceiling);
    const int latency = limiter.latency();
    limiter.countFrom (latency);
    juce::AudioBuffer<float> padded (channels, n + latency);
    padded.clear();
    for (int ch = 0; ch < channels; ++ch)
        padded.copyFrom (ch, 0, in, ch, 0, n);
    for (int at = 0; at < padded.getNumSamples(); at += 512)
    {
        juce::AudioBuffer<float> block (padded.getArrayOfWritePointers(), channels, at, std::min (512, padded.getNumSamples() - at));
        limiter.process (block.getArrayOfWritePointers(), block.getNumSamples());
    }
    Limited result { juce::AudioBuffer<float> (channels, n), limiter.deepestGain(), (double) limiter.samplesBeyondOneDb() / rate };
    for (int ch = 0; ch < channels; ++ch)
        result.audio.copyFrom (ch, 0, padded, ch, latency, n);
    return result;
}

double dB (double gain)
{
    return 20.0 * std::log10 (gain);
}

/** Power of `hz` in x[from, from + n) (a Hann window), by correlation. */
double power (const juce::AudioBuffer<float>& b, int from, int n, double rate, double hz)
{
    std::complex<double> sum;
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * i / n);
        sum += (double) b.getSample (0, from + i) * w * std::polar (1.0, -twoPi * hz * i / rate);
    }
    return std::norm (sum);
}

/** Total harmonic distortion (harmonics 2 to 10) of a limited sine, dB. */
double thd (const juce::AudioBuffer<float>& b, int from, int n, double rate, double hz)
{
    double harmonics = 0.0;
    for (int k = 2; k <= 10 && k * hz < rate / 2; ++k)
        harmonics += power (b, from, n, rate, k * hz);
    return 10.0 * std::log10 (harmonics / power (b, from, n, rate, hz));
}

/** Pink-spectrum noise with no energy from 800 to 1250 Hz, one period of 2^16 samples. */
juce::AudioBuffer<float> notchedNoise (double rate)
{
    constexpr int order = 16, size = 1 << order;
    std::mt19937 rng (17);
    std::uniform_real_distribution<double> phase (0.0, twoPi);
    std::vector<std::complex<float>> spectrum ((size_t) size), time ((size_t) size);
    for (int k = 1; k < size / 2; ++k)
    {
        const double hz = k * rate / size;
        if (hz >= 20.0 && (hz < 800.0 || hz > 1250.0))
            spectrum[(size_t) k] = std::polar ((float) (1.0 / std::sqrt (hz)), (float) phase (rng));
        spectrum[(size_t) (size - k)] = std::conj (spectrum[(size_t) k]);
    }
    juce::dsp::FFT (order).perform (spectrum.data(), time.data(), true);
    juce::AudioBuffer<float> b (1, size);
    for (int i = 0; i < size; ++i)
        b.setSample (0, i, time[(size_t) i].real());
    return b;
}

/** Mean power a bin over [low, high] Hz of one Hann-windowed period. */
double bandPower (const juce::AudioBuffer<float>& b, int from, double rate, double low, double high)
{
    constexpr int order = 16, size = 1 << order;
    std::vector<std::complex<float>> time ((size_t) size), spectrum ((size_t) size);
    for (int i = 0; i < size; ++i)
        time[(size_t) i] = b.getSample (0, from + i) * (float) (0.5 - 0.5 * std::cos (twoPi * i / size));
    juce::dsp::FFT (order).perform (time.data(), spectrum.data(), false);
    double sum = 0.0;
    int bins = 0;
    for (int k = (int) (low * size / rate); k <= (int) (high * size / rate); ++k, ++bins)
        sum += std::norm (spectrum[(size_t) k]);
    return sum / bins;
}
} // namespace

TEST (TruePeakLimiter, HoldsTheTruePeakAtTheCeiling)
{
    struct Case
    {
        const char* name;
        double rate;
        juce::AudioBuffer<float> audio;
        float ceiling;
    };
    const auto louder = [] (juce::AudioBuffer<float> b, float gain) {
        b.applyGain (gain);
        return b;
    };
    // clang-format off
    const Case cases[] = {
        { "pink noise 9 dB over",             48000.0, louder (loudnesstest::pinkNoise (2, 96000, 0.25f), 2.0f), 0.9f },
        { "drums and bass 12 dB over",        44100.0, louder (makeDemoSignal (44100.0, 2.0), 3.5f), 0.89f },
        { "sine 19 kHz 6 dB over",            44100.0, made (2, 44100.0, 1.0, [] (int ch, double t) { return (float) (std::min (1.0, t / 0.01) * 1.4 * std::sin (twoPi * 19000.0 * t + ch)); }), 0.7f },
        { "clipped square 5 kHz 10 dB over",  48000.0, made (1, 48000.0, 1.0, [] (int, double t) { return juce::jlimit (-0.95f, 0.95f, (float) (8.0 * std::sin (twoPi * 5000.0 * t))); }), 0.3f },
        { "bursts of 50 Hz in silence",       48000.0, made (1, 48000.0, 2.0, [] (int, double t) { return std::fmod (t, 0.5) < 0.2 ? (float) std::sin (twoPi * 50.0 * t) : 0.0f; }), 0.5f },
        { "single samples at full scale",     48000.0, made (2, 48000.0, 0.5, [] (int ch, double t) { return (int) std::lround (t * 48000.0) % 2000 == 700 + ch ? 1.0f : 0.0f; }), 0.25f },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = limit (c.audio, c.rate, c.ceiling);
        // At the ceiling as its own detector, the renderer's meter, sees it; a long
        // interpolator at 16 points a step agrees within the meter's 0.1 dB.
        TruePeakMeter meter (out.audio.getNumChannels(), c.rate);
        meter.add (out.audio.getArrayOfReadPointers(), out.audio.getNumSamples());
        EXPECT_LE (dB (meter.peak()), dB (c.ceiling) + 0.001);
        EXPECT_LE (dB (loudnesstest::referenceTruePeak (out.audio)), dB (c.ceiling) + 0.1);
        EXPECT_LT (out.deepestGain, 1.0f);
    }
}

TEST (TruePeakLimiter, LeavesWhatStaysUnderTheCeilingAlone)
{
    // Half a second of quiet music, then the same 20 dB louder: the quiet half comes out as it
    // went in, sample for sample, up to the attack before the first loud crest.
    const double rate = 48000.0;
    const auto music = makeDemoSignal (rate, 0.5);
    juce::AudioBuffer<float> in (2, 2 * music.getNumSamples());
    in.clear();
    for (int ch = 0; ch < 2; ++ch)
    {
        in.addFrom (ch, 0, music, ch, 0, music.getNumSamples(), 0.1f);
        in.addFrom (ch, music.getNumSamples(), music, ch, 0, music.getNumSamples());
    }
    const auto out = limit (in, rate, 0.2f);
    const int untouched = music.getNumSamples() - (int) (0.0025 * rate);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < untouched; ++i)
            ASSERT_EQ (out.audio.getSample (ch, i), in.getSample (ch, i)) << "sample " << i;
    EXPECT_GT (out.secondsBeyondOneDb, 0.1);
    EXPECT_LT (out.secondsBeyondOneDb, 0.5) << "only the loud half";
    EXPECT_NEAR (dB (out.deepestGain), dB (0.2 / loudnesstest::referenceTruePeak (music)), 0.1);
}

TEST (TruePeakLimiter, DistortsLittle)
{
    const double rate = 48000.0;

    // Sines held 6 dB over the ceiling: after the first attack the gain stays put, down to
    // 50 Hz, whose half-cycles the hold spans.
    for (const double hz : { 50.0, 100.0, 1000.0, 5000.0 })
    {
        SCOPED_TRACE (hz);
        const auto sine = made (1, rate, 2.0, [=] (int, double t) { return (float) (0.8 * std::sin (twoPi * hz * t)); });
        const auto out = limit (sine, rate, 0.4f);
        const double distortion = thd (out.audio, (int) (0.5 * rate), (int) rate, rate, hz);
        RecordProperty ("thd_db_" + std::to_string ((int) hz), juce::String (distortion, 1).toStdString());
        std::cout << "[ limiter ] sine " << hz << " Hz, 6 dB over: THD " << distortion << " dB\n";
        EXPECT_LT (distortion, -80.0);
    }

    // Pink noise with a notch, limited by up to 6 dB: what the gain's movement spreads into
    // the notch, against the noise beside it.
    auto noise = notchedNoise (rate);
    const int period = noise.getNumSamples();
    juce::AudioBuffer<float> looped (1, 3 * period);
    for (int k = 0; k < 3; ++k)
        looped.copyFrom (0, k * period, noise, 0, 0, period);
    looped.applyGain (0.5f / looped.getMagnitude (0, 0, period));
    const float ceiling = 0.25f;
    const auto out = limit (looped, rate, ceiling);
    const double beside = bandPower (out.audio, period, rate, 600.0, 700.0) + bandPower (out.audio, period, rate, 1350.0, 1450.0);
    const double ratio = 10.0 * std::log10 (bandPower (out.audio, period, rate, 950.0, 1100.0) / (0.5 * beside));
    const double unlimited = 10.0 * std::log10 (bandPower (looped, period, rate, 950.0, 1100.0) / (0.5 * (bandPower (looped, period, rate, 600.0, 700.0) + bandPower (looped, period, rate, 1350.0, 1450.0))));
    std::cout << "[ limiter ] notched pink noise, deepest " << dB (out.deepestGain) << " dB, beyond 1 dB " << out.secondsBeyondOneDb
              << " s: notch " << ratio << " dB under the noise beside it (" << unlimited << " dB unlimited)\n";
    EXPECT_LT (dB (out.deepestGain), -3.0);
    EXPECT_LT (ratio, -40.0);
}
