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
using PreciseCoefficients = juce::dsp::IIR::Coefficients<double>;
using PreciseDesigns = juce::dsp::IIR::ArrayCoefficients<double>;

// Pairs a JUCE reference design with a lambda that gives the PreciseBiquad the ArrayCoefficients
// form of the same filter, so both sides start from the same double-precision coefficients.
struct DesignCase
{
    const char* name;
    PreciseCoefficients::Ptr juceDesign;
    std::function<void (PreciseBiquad&)> design;
};
} // namespace

// The strip's designs, at rates from 44.1 kHz to 8 x 192 kHz, through a redesign in the middle
// (the state carries on): outputs identical sample for sample to JUCE's double-precision filter.
TEST (Biquad, ReproducesJuceIirFilterExactly)
{
    // The rates run from 44.1 kHz up to 8 x 192 kHz (1,536,000 Hz), where low corners such as 37.5
    // Hz sit far below the sample rate.
    for (double fs : { 44100.0, 48000.0 * 8.0, 192000.0 * 8.0 })
    {
        const DesignCase cases[] = {
            { "high-pass", PreciseCoefficients::makeHighPass (fs, 37.5), [fs] (PreciseBiquad& b) { b.setCoefficients (PreciseDesigns::makeHighPass (fs, 37.5)); } },
            { "peak", PreciseCoefficients::makePeakFilter (fs, 121.0, 0.72, 2.3), [fs] (PreciseBiquad& b) { b.setCoefficients (PreciseDesigns::makePeakFilter (fs, 121.0, 0.72, 2.3)); } },
            { "dip", PreciseCoefficients::makePeakFilter (fs, 320.0, 0.5, 1.0 / 2.3), [fs] (PreciseBiquad& b) { b.setCoefficients (PreciseDesigns::makePeakFilter (fs, 320.0, 0.5, 1.0 / 2.3)); } },
            { "high shelf", PreciseCoefficients::makeHighShelf (fs, 12030.0, 0.6, 3.1), [fs] (PreciseBiquad& b) { b.setCoefficients (PreciseDesigns::makeHighShelf (fs, 12030.0, 0.6, 3.1)); } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (fs));
            juce::dsp::IIR::Filter<double> juceFilter (c.juceDesign);
            PreciseBiquad biquad;
            c.design (biquad);

            // A fixed seed keeps the noise sequence the same on every run, so the sample index
            // printed on a failure is reproducible.
            std::mt19937 rng (9);
            std::normal_distribution<float> noise (0.0f, 0.5f);
            for (int i = 0; i < 20000; ++i)
            {
                // Halfway through, both filters get a new peak design without a reset, so the
                // comparison also covers state carried across a coefficient change.
                if (i == 10000)
                {
                    *juceFilter.coefficients = *PreciseCoefficients::makePeakFilter (fs, 200.0, 1.0, 1.7);
                    biquad.setCoefficients (PreciseDesigns::makePeakFilter (fs, 200.0, 1.0, 1.7));
                }
                // The noise is drawn as float and widened to double, so both filters receive
                // exactly the same input value.
                const double x = noise (rng);
                // ASSERT_EQ demands bit-identical outputs rather than a tolerance, and it stops at
                // the first mismatch, reporting its sample index.
                ASSERT_EQ (biquad.processSample (x), juceFilter.processSample (x)) << i;
            }
        }
    }
}

TEST (Biquad, FirstOrderSectionsReproduceJuceExactly)
{
    // Each pair holds JUCE's Coefficients object and the four-float ArrayCoefficients array for
    // the same 300 Hz first-order design at 44.1 kHz.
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
    // After one nonzero sample, reset() must clear the state so that zero input gives exactly zero
    // output; reset with NaN fills the state instead, which is how BadSamplesTest poisons a stage.
    b.reset();
    EXPECT_EQ (b.processSample (0.0f), 0.0f);
    b.reset (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (std::isnan (b.processSample (0.0f)));
}
