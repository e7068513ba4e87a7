// The engine's filter sections against juce::dsp::IIR::Filter, whose arithmetic they copy.
#include "engine/Biquad.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using Designs = juce::dsp::IIR::ArrayCoefficients<float>;

struct DesignCase
{
    const char* name;
    Coefficients::Ptr juceDesign;
    std::function<void (Biquad&)> design;
};
} // namespace

// The designs the engine uses, at rates from 44.1 kHz to 8 x 96 kHz, through a redesign in the
// middle (the state carries on): outputs identical sample for sample.
TEST (Biquad, ReproducesJuceIirFilterExactly)
{
    for (double fs : { 44100.0, 48000.0 * 8.0, 96000.0 * 8.0 })
    {
        const DesignCase cases[] = {
            { "high-pass", Coefficients::makeHighPass (fs, 37.5f), [fs] (Biquad& b) { b.setCoefficients (Designs::makeHighPass (fs, 37.5f)); } },
            { "peak", Coefficients::makePeakFilter (fs, 121.0f, 0.72f, 2.3f), [fs] (Biquad& b) { b.setCoefficients (Designs::makePeakFilter (fs, 121.0f, 0.72f, 2.3f)); } },
            { "dip", Coefficients::makePeakFilter (fs, 320.0f, 0.5f, 1.0f / 2.3f), [fs] (Biquad& b) { b.setCoefficients (Designs::makePeakFilter (fs, 320.0f, 0.5f, 1.0f / 2.3f)); } },
            { "high shelf", Coefficients::makeHighShelf (fs, 12030.0f, 0.6f, 3.1f), [fs] (Biquad& b) { b.setCoefficients (Designs::makeHighShelf (fs, 12030.0f, 0.6f, 3.1f)); } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (fs));
            juce::dsp::IIR::Filter<float> juceFilter (c.juceDesign);
            Biquad biquad;
            c.design (biquad);

            std::mt19937 rng (9);
            std::normal_distribution<float> noise (0.0f, 0.5f);
            for (int i = 0; i < 20000; ++i)
            {
                if (i == 10000)
                {
                    *juceFilter.coefficients = *Coefficients::makePeakFilter (fs, 200.0f, 1.0f, 1.7f);
                    biquad.setCoefficients (Designs::makePeakFilter (fs, 200.0f, 1.0f, 1.7f));
                }
                const float x = noise (rng);
                ASSERT_EQ (biquad.processSample (x), juceFilter.processSample (x)) << i;
            }
        }
    }
}

TEST (Biquad, FirstOrderSectionsReproduceJuceExactly)
{
    const std::pair<Coefficients::Ptr, std::array<float, 4>> pairs[] = {
        { Coefficients::makeFirstOrderLowPass (44100.0, 300.0f), Designs::makeFirstOrderLowPass (44100.0, 300.0f) },
        { Coefficients::makeFirstOrderHighPass (44100.0, 300.0f), Designs::makeFirstOrderHighPass (44100.0, 300.0f) },
    };

    for (const auto& [juceDesign, design] : pairs)
    {
        juce::dsp::IIR::Filter<float> juceFilter (juceDesign);
        Biquad section;
        section.setCoefficients (design);

        std::mt19937 rng (4);
        std::normal_distribution<float> noise (0.0f, 0.5f);
        for (int i = 0; i < 20000; ++i)
        {
            const float x = noise (rng);
            ASSERT_EQ (section.processFirstOrder (x), juceFilter.processSample (x)) << i;
        }
    }
}

TEST (Biquad, ResetFillsTheState)
{
    Biquad b;
    b.setCoefficients (Designs::makePeakFilter (48000.0, 100.0f, 1.0f, 2.0f));
    b.processSample (0.5f);
    b.reset();
    EXPECT_EQ (b.processSample (0.0f), 0.0f);
    b.reset (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (std::isnan (b.processSample (0.0f)));
}
