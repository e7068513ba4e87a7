// The latency reported is the main path's real delay at mid frequencies to the nearest whole
// sample, at every rate and oversampling choice, and the host's bypass delays by just as much:
// a host that aligns a dry copy by the report is off by at most half a sample at 1 kHz.
#include "engine/EngineFixture.h"
#include "state/ParameterIds.h"

#include <gtest/gtest.h>

namespace
{
/** The phase delay (samples) of a 1 kHz sine through the processor at its defaults, from
    100 whole cycles once everything has settled. */
double phaseDelayAt1kHz (ProcessorUnderTest& p, double rate)
{
    const double omega = juce::MathConstants<double>::twoPi * 1000.0 / rate;
    const int from = juce::roundToInt (0.3 * rate), length = juce::roundToInt (0.1 * rate);
    auto b = sine (2, from + length, 1000.0, rate, 0.1f);
    p.process (b);

    double inPhase = 0.0, quadrature = 0.0;
    for (int i = from; i < from + length; ++i)
    {
        inPhase += b.getSample (0, i) * std::sin (omega * i);
        quadrature += b.getSample (0, i) * std::cos (omega * i);
    }
    // y = sin (omega (i - delay)) gives inPhase ~ cos (omega delay), quadrature ~ -sin (omega delay).
    return std::atan2 (-quadrature, inPhase) / omega;
}

/** Where an impulse comes out of the host's bypass, relative to where it went in. */
int bypassDelay (ProcessorUnderTest& p)
{
    juce::AudioBuffer<float> b (2, 512);
    b.clear();
    b.setSample (0, 100, 1.0f);
    b.setSample (1, 100, 1.0f);
    juce::MidiBuffer midi;
    p.processor.processBlockBypassed (b, midi);
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (b.getSample (0, i) != 0.0f)
            return i - 100;
    return -1;
}
} // namespace

TEST (LatencyAlignment, TheReportIsTheDelayAt1kHzToTheNearestSampleAndTheBypassKeepsIt)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int os = 0; os < 4; ++os)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, os " + juce::String (os));
            ProcessorUnderTest played (2, rate, 512, os);
            const int reported = played.processor.getLatencySamples();
            const double delay = phaseDelayAt1kHz (played, rate);
            EXPECT_LE (std::abs (delay - reported), 0.5) << "delay " << delay << ", reported " << reported;
            EXPECT_NEAR (played.processor.engine.exactLatencySamples(), delay, 0.5);

            ProcessorUnderTest bypassed (2, rate, 512, os);
            EXPECT_EQ (bypassDelay (bypassed), reported);
        }
}
