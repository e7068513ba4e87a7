#include "DemoSignal.h"

#include <cmath>
#include <random>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double bpm = 120.0;

/** Adds one hit shaped by `voice(t)` for t seconds after `start` into both channels. */
template <typename Voice>
void addHit (juce::AudioBuffer<float>& b, double rate, double start, double duration, float panLeft, float panRight, Voice voice)
{
    const int first = (int) (start * rate);
    const int n = juce::jmin ((int) (duration * rate), b.getNumSamples() - first);

    for (int i = 0; i < n; ++i)
    {
        const auto v = (float) voice ((double) i / rate);
        b.addSample (0, first + i, v * panLeft);
        b.addSample (1, first + i, v * panRight);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double rate, double seconds)
{
    juce::AudioBuffer<float> b (2, (int) (seconds * rate));
    b.clear();

    std::mt19937 rng (2024);
    std::uniform_real_distribution<double> white (-1.0, 1.0);
    const double beat = 60.0 / bpm;

    for (double t = 0.0; t < seconds; t += beat / 2.0)
    {
        const int eighth = (int) std::lround (t / (beat / 2.0));

        if (eighth % 2 == 0) // kick on every beat: a falling sine with a click
            addHit (b, rate, t, 0.45, 0.9f, 0.9f, [] (double s) {
                const double phase = twoPi * (45.0 * s + (110.0 / 30.0) * (1.0 - std::exp (-30.0 * s)));
                return 0.9 * std::exp (-7.0 * s) * std::sin (phase);
            });

        if (eighth % 4 == 2) // snare on two and four: tone plus noise
            addHit (b, rate, t, 0.3, 0.8f, 0.7f, [&] (double s) {
                return std::exp (-18.0 * s) * (0.25 * std::sin (twoPi * 190.0 * s) + 0.45 * white (rng));
            });

        // hats on every eighth, panned right, accented off-beats
        double last = 0.0;
        const double accent = eighth % 2 == 1 ? 0.22 : 0.12;
        addHit (b, rate, t, 0.06, 0.4f, 0.8f, [&] (double s) {
            const double n = white (rng);
            const double bright = n - last; // first difference: a crude high-pass
            last = n;
            return accent * std::exp (-70.0 * s) * bright;
        });
    }

    // Bass line: one note per beat, a soft-clipped sine with a second harmonic.
    const double notes[] = { 55.0, 55.0, 65.41, 49.0, 55.0, 73.42, 65.41, 49.0 };
    for (int beatIndex = 0; beatIndex * beat < seconds; ++beatIndex)
    {
        const double f = notes[beatIndex % 8];
        addHit (b, rate, beatIndex * beat, beat * 0.9, 0.7f, 0.7f, [f] (double s) {
            const double env = std::min (1.0, s * 200.0) * std::exp (-1.5 * s);
            return 0.35 * env * std::tanh (1.5 * (std::sin (twoPi * f * s) + 0.3 * std::sin (twoPi * 2.0 * f * s)));
        });
    }

    // Leave 6 dB of headroom.
    if (const auto peak = b.getMagnitude (0, b.getNumSamples()); peak > 0.0f)
        b.applyGain (0.5f / peak);

    return b;
}
