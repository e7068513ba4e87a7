#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace loudnesstest
{
/** The true peak as a slow, plain reference computes it, sharing nothing with the renderer's
    meter: every channel interpolated at 16 times the rate by one long linear-phase
    windowed sinc (1,537 taps: 96 samples a side, Kaiser beta 9, cut off at the input's
    Nyquist frequency), in double precision, with silence before and after the stream. */
inline double referenceTruePeak (const juce::AudioBuffer<float>& audio)
{
    constexpr int factor = 16, side = 48, taps = 2 * side * factor + 1;
    constexpr double beta = 9.0, pi = juce::MathConstants<double>::pi;
    const auto i0 = [] (double x) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k)
            sum += (term *= (x / (2.0 * k)) * (x / (2.0 * k)));
        return sum;
    };

    // h[j] at (j - centre) / factor input samples from the point
    std::vector<double> h ((size_t) taps);
    const int centre = taps / 2;
    for (int j = 0; j < taps; ++j)
    {
        const double m = (double) (j - centre) / factor, x = (double) (j - centre) / centre;
        h[(size_t) j] = (m == 0.0 ? 1.0 : std::sin (pi * m) / (pi * m)) * i0 (beta * std::sqrt (std::max (0.0, 1.0 - x * x))) / i0 (beta);
    }

    double peak = 0.0;
    const int n = audio.getNumSamples();
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* x = audio.getReadPointer (ch);
        for (int i = -side; i < n + side; ++i)
            for (int phase = 0; phase < factor; ++phase)
            {
                // the point phase / factor past sample i: sample k weighs h at (i - k) * factor + phase
                double sum = 0.0;
                for (int k = std::max (0, i - side + 1); k <= std::min (n - 1, i + side); ++k)
                    sum += x[k] * h[(size_t) ((i - k) * factor + phase + centre)];
                peak = std::max (peak, std::abs (sum));
            }
    }
    return peak;
}
} // namespace loudnesstest
