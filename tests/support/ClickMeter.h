#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace testutil
{
/** A click as a listener meets it on a low tone: the output's content above 5 kHz, through an
    8th-order Butterworth high-pass run forward and backward (no phase shift, so the peak
    stays at the jump), as a level in dBFS. A 1 kHz sine at -20 dBFS with nothing moving
    reads below -100 dBFS. */
class ClickMeter
{
public:
    explicit ClickMeter (double rate) : sampleRate (rate) {}

    /** The high-passed signal of one channel. */
    std::vector<double> highPassed (const float* x, int n) const
    {
        std::vector<double> y (x, x + n);
        const auto sections = juce::dsp::FilterDesign<double>::designIIRHighpassHighOrderButterworthMethod (5000.0, sampleRate, 8);

        for (int pass = 0; pass < 2; ++pass)
        {
            for (auto* section : sections)
            {
                juce::dsp::IIR::Filter<double> filter (section);
                for (auto& v : y)
                    v = filter.processSample (v);
            }
            std::reverse (y.begin(), y.end());
        }
        return y;
    }

    /** The click's level (dBFS) within `window` seconds either side of sample `at`, the
        louder of the channels. */
    double clickAround (const juce::AudioBuffer<float>& output, int at, double window = 0.01) const
    {
        const int reach = static_cast<int> (window * sampleRate);
        double worst = 0.0;
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
        {
            const auto y = highPassed (output.getReadPointer (ch), output.getNumSamples());
            for (int i = juce::jmax (0, at - reach); i < juce::jmin (output.getNumSamples(), at + reach); ++i)
                worst = juce::jmax (worst, std::abs (y[static_cast<size_t> (i)]));
        }
        return juce::Decibels::gainToDecibels (worst, -300.0);
    }

private:
    double sampleRate;
};
} // namespace testutil
