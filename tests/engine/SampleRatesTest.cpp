// Every host rate the plug-in can meet, from telephone speech at 8 kHz to 384 kHz, at every
// oversampling choice: the filters must stay stable where their designed corners lie at or
// beyond the strip's Nyquist frequency, and the sound must stay what it is at 48 kHz.
#include "engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct Setting
{
    const char* name;
    std::function<void (ProcessorUnderTest&)> apply;
};

const Setting settings[] = {
    { "defaults", [] (ProcessorUnderTest&) {} },
    { "Airz 3.6", [] (ProcessorUnderTest& p) { p.set (Params::airz, 3.6f); } },
    { "Thump 2.5, Boom +20 dB, Mud Cut 80",
      [] (ProcessorUnderTest& p) {
          p.set (Params::thump, 2.5f);
          p.set (Params::boom, 20.0f);
          p.set (Params::mudCut, 80.0f);
      } },
    { "every knob at its end",
      [] (ProcessorUnderTest& p) {
          for (const auto* id : Params::knobs)
              p.set (id, knobRange (id).end);
          p.set (Params::h1h2, 1.0f);
      } },
};

struct Levels
{
    bool finite = true;
    float peak = 0.0f, rms = 0.0f; // over the second half, once glides and ramps have settled
};

Levels render (double rate, int os, const Setting& setting)
{
    ProcessorUnderTest p (2, rate, 512, os);
    setting.apply (p);
    const int n = static_cast<int> (rate * 0.3);
    auto b = sine (2, n, 440.0, rate, 0.1f);
    p.process (b);

    Levels l;
    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const float x = b.getSample (ch, i);
            l.finite = l.finite && std::isfinite (x);
            if (i >= n / 2)
            {
                l.peak = juce::jmax (l.peak, std::abs (x));
                sum += static_cast<double> (x) * x;
            }
        }
    l.rms = static_cast<float> (std::sqrt (sum / (n - n / 2) / 2.0));
    return l;
}

float dB (float gain) { return juce::Decibels::gainToDecibels (gain, -300.0f); }
} // namespace

TEST (SampleRates, EveryRateAndChoiceSoundsAsAt48kHz)
{
    const double rates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 96000.0, 192000.0, 384000.0 };

    for (int os = 0; os < 4; ++os)
        for (const auto& setting : settings)
        {
            const auto reference = render (48000.0, os, setting);
            ASSERT_TRUE (reference.finite);
            ASSERT_GT (reference.peak, 0.01f) << setting.name;

            for (double rate : rates)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, os " + juce::String (os) + ", " + setting.name);
                const auto l = render (rate, os, setting);
                ASSERT_TRUE (l.finite);
                EXPECT_LE (std::abs (dB (l.peak) - dB (reference.peak)), 6.0f) << dB (l.peak) << " against " << dB (reference.peak);
                if (std::string (setting.name) == "defaults")
                    EXPECT_LE (std::abs (dB (l.rms) - dB (reference.rms)), 0.5f) << dB (l.rms) << " against " << dB (reference.rms);
            }
        }
}

TEST (SampleRates, TheAirzCornerIsKeptWhereItFitsAndHeldBelowNyquistWhereItDoesNot)
{
    // Kept as designed from 32 kHz up, so the sound there is what it always was.
    for (double stripRate : { 32000.0, 44100.0, 48000.0, 384000.0 * 8 })
        for (float airz : { 1.0f, 2.2f, 3.6f })
            EXPECT_EQ (airzShelfCorner (airz, stripRate), static_cast<double> (10.0f * airz + 12000.0f));

    // Below, at 0.4 of the rate: under the Nyquist frequency, still lifting the band's top.
    for (double stripRate : { 8000.0, 16000.0, 22050.0, 24000.0 })
        EXPECT_EQ (airzShelfCorner (3.6f, stripRate), 0.4 * stripRate);
}
