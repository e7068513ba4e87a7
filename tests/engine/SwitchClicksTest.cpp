// Jumps of every control, and the switches (power, the host's bypass, "os"), heard as a
// listener hears them: the output's content above 5 kHz around the jump, on a 1 kHz tone.
#include "engine/EngineFixture.h"
#include "support/ClickMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int jumpAt = 24000, jumpBackAt = 36000, length = 48000;

/** A 1 kHz tone at -20 dBFS, the right channel a quarter turn behind, so that Width has a
    side signal to work on. */
juce::AudioBuffer<float> tone()
{
    juce::AudioBuffer<float> b (2, length);
    for (int i = 0; i < length; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * 1000.0 * i / rate;
        b.setSample (0, i, 0.1f * static_cast<float> (std::sin (phase)));
        b.setSample (1, i, 0.1f * static_cast<float> (std::cos (phase)));
    }
    return b;
}

/** Where the strip must sound unlike its input: saturated, compressed and brightened. */
void colour (ProcessorUnderTest& p)
{
    p.set (Params::heat, 2.0f);
    p.set (Params::pop, 20.0f);
    p.set (Params::crush, 5.0f);
    p.set (Params::airz, 2.5f);
}

enum class Through
{
    processing,
    hostBypass
};

/** Processes samples [from, to) of the buffer in host blocks. */
void run (ProcessorUnderTest& p, juce::AudioBuffer<float>& b, int from, int to, Through through = Through::processing)
{
    juce::MidiBuffer midi;
    for (int start = from; start < to; start += block)
    {
        juce::AudioBuffer<float> piece (b.getArrayOfWritePointers(), 2, start, juce::jmin (block, to - start));
        if (through == Through::hostBypass)
            p.processor.processBlockBypassed (piece, midi);
        else
            p.processor.processBlock (piece, midi);
    }
}

struct Jump
{
    const char* id;
    float from, to;
    bool coloured; // the strip set to differ from its input
    double limitDb;
};

/** The peaks above 5 kHz around each jump, and of the steady sound at each end (a loud
    input saturates, and its harmonics are there with or without a jump). */
struct Clicks
{
    double there, back, steadyFrom, steadyTo;
};

/** The jump there and back while the processor runs `around`, and `during` between them. */
Clicks clicksOf (const Jump& jump, Through during = Through::processing, Through around = Through::processing)
{
    ProcessorUnderTest p (2, rate, block);
    if (jump.coloured)
        colour (p);
    if (jump.id != nullptr)
        p.set (jump.id, jump.from);

    auto b = tone();
    run (p, b, 0, jumpAt, around);
    if (jump.id != nullptr)
        p.set (jump.id, jump.to);
    run (p, b, jumpAt, jumpBackAt, during);
    if (jump.id != nullptr)
        p.set (jump.id, jump.from);
    run (p, b, jumpBackAt, length, around);

    const testutil::ClickMeter meter (rate);
    return { meter.clickAround (b, jumpAt), meter.clickAround (b, jumpBackAt), meter.clickAround (b, jumpAt - 6000, 0.005),
             meter.clickAround (b, jumpBackAt - 3000, 0.005) };
}

/** Each jump at most the limit, or no more than 3 dB above the louder end's own steady
    content above 5 kHz. */
void expectQuiet (const char* what, const Clicks& c, double limitDb)
{
    std::printf ("  %-14s %7.1f %7.1f dBFS (steady %.1f, %.1f; limit %.0f)\n", what, c.there, c.back, c.steadyFrom, c.steadyTo, limitDb);
    const double allowed = juce::jmax (limitDb, juce::jmax (c.steadyFrom, c.steadyTo) + 3.0);
    EXPECT_LE (c.there, allowed) << what << ", there";
    EXPECT_LE (c.back, allowed) << what << ", and back";
}
} // namespace

TEST (SwitchClicks, EveryKnobJumpedEndToEndAndBackStaysBelowMinus60dBFS)
{
    for (const auto* id : Params::knobs)
    {
        const auto range = knobRange (id);
        // The strip at its defaults: coloured, a loud input or a deep compression is heard as
        // steady harmonics above 5 kHz, not as a click. Wet/Dry mixes two different sounds.
        expectQuiet (id, clicksOf ({ id, range.start, range.end, id == Params::wetDry, -60.0 }), -60.0);
    }
    expectQuiet ("H1H2 power", clicksOf ({ Params::h1h2, 0.0f, 1.0f, false, -60.0 }), -60.0);
}

TEST (SwitchClicks, PowerBypassAndOversamplingFadeBelowMinus80dBFS)
{
    expectQuiet ("poweR power", clicksOf ({ Params::power, 0.0f, 1.0f, true, -80.0 }), -80.0);
    expectQuiet ("host bypass", clicksOf ({ nullptr, 0.0f, 0.0f, true, -80.0 }, Through::hostBypass), -80.0);
    for (float choice : { 1.0f, 2.0f, 3.0f })
        expectQuiet ("os", clicksOf ({ Params::oversampling, 0.0f, choice, true, -80.0 }), -80.0);
    expectQuiet ("os 2x to 8x", clicksOf ({ Params::oversampling, 1.0f, 3.0f, true, -80.0 }), -80.0);
}

TEST (SwitchClicks, OversamplingChangedWhileTheHostBypassesFadesBelowMinus80dBFS)
{
    // The bypassed input is delayed by the latency of the choice, which differs between them.
    const std::pair<float, float> changes[] = { { 0.0f, 1.0f }, { 0.0f, 2.0f }, { 0.0f, 3.0f }, { 1.0f, 2.0f }, { 1.0f, 3.0f }, { 2.0f, 3.0f } };
    for (const auto& [from, to] : changes)
    {
        const auto name = "os " + std::to_string (static_cast<int> (from)) + " to " + std::to_string (static_cast<int> (to));
        expectQuiet (name.c_str(), clicksOf ({ Params::oversampling, from, to, true, -80.0 }, Through::hostBypass, Through::hostBypass), -80.0);
    }
}

TEST (SwitchClicks, PowerFadeOnAHighToneDipsAtMost3dBAtEveryOversampling)
{
    // The power switch passes the input undelayed while the engine is late by its latency: a
    // fade between the two would comb. At the defaults the engine keeps a 5 kHz tone's level,
    // so the level through the switch stays near it.
    constexpr double toneHz = 5000.0;
    for (int os = 0; os < 4; ++os)
    {
        ProcessorUnderTest p (2, rate, block, os);
        juce::AudioBuffer<float> b (2, length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                b.setSample (ch, i, 0.1f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * toneHz * i / rate)));

        run (p, b, 0, jumpAt);
        p.set (Params::power, 1.0f);
        run (p, b, jumpAt, jumpBackAt);
        p.set (Params::power, 0.0f);
        run (p, b, jumpBackAt, length);

        // The level over windows of a millisecond (five periods), relative to the steady tone.
        const int window = static_cast<int> (rate / 1000.0);
        auto levelAt = [&b, window] (int from) {
            double sum = 0.0;
            for (int i = from; i < from + window; ++i)
                sum += static_cast<double> (b.getSample (0, i)) * b.getSample (0, i);
            return juce::Decibels::gainToDecibels (std::sqrt (2.0 * sum / window));
        };
        const double steady = std::min (levelAt (jumpAt - 4 * window), levelAt (jumpBackAt - 4 * window));
        double lowest = 0.0;
        for (int at : { jumpAt, jumpBackAt })
            for (int from = at - window; from < at + 40 * window; from += window / 4)
                lowest = std::min (lowest, levelAt (from) - steady);
        std::printf ("  os %d: steady %.2f dBFS, deepest dip %.2f dB\n", os, steady, lowest);
        EXPECT_GE (lowest, -3.0) << "os " << os;
    }
}

TEST (SwitchClicks, BlockByBlockAutomationStaysBelowMinus60dBFS)
{
    // One new value per block over half a second, from one end of the range to the other.
    for (const auto* id : { Params::airz, Params::heat, Params::width, Params::thump, Params::mudCut })
    {
        ProcessorUnderTest p (2, rate, block);
        const auto range = knobRange (id);
        p.set (id, range.start);

        auto b = tone();
        run (p, b, 0, jumpAt);
        const int blocks = static_cast<int> (0.5 * rate) / block;
        for (int k = 0; k < blocks && jumpAt + (k + 1) * block <= length; ++k)
        {
            p.set (id, range.start + (range.end - range.start) * static_cast<float> (k + 1) / static_cast<float> (blocks));
            run (p, b, jumpAt + k * block, jumpAt + (k + 1) * block);
        }

        const testutil::ClickMeter meter (rate);
        const double worst = meter.clickAround (b, jumpAt + 6000, 0.12);
        std::printf ("  automated %-6s %7.1f dBFS\n", id, worst);
        EXPECT_LE (worst, -60.0) << id;
    }
}

TEST (SwitchClicks, NothingMovingMeasuresFarBelowTheLimits)
{
    // The measure itself: the coloured strip's steady tone has nothing near the limits above
    // 5 kHz, so the figures above are the jumps' own.
    const auto c = clicksOf ({ nullptr, 0.0f, 0.0f, true, -80.0 });
    expectQuiet ("nothing", c, -90.0);
}
