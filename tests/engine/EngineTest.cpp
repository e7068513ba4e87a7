#include "engine/EngineFixture.h"
#include "state/ParameterIds.h"

#include "engine/EngineCurves.h"

namespace
{
constexpr int rampSamples48k = 960; // 20 ms at 48 kHz
}

TEST (Engine, PowerSwitchBypassesEverythingAndKeepsTheLatency)
{
    ProcessorUnderTest e;
    e.set (Params::oversampling, 2.0f);
    e.set (Params::power, 1.0f);
    e.set (Params::inputGain, 12.0f);

    const auto input = noise (2, 4096);
    auto output = input;
    e.process (output);

    EXPECT_EQ (maxDifference (input, output), 0.0f);
    EXPECT_GT (e.processor.getLatencySamples(), 0);
    EXPECT_EQ (e.processor.engine.oversamplingChoice(), 2);
}

TEST (Engine, HostBypassDelaysTheInputByTheReportedLatency)
{
    // The engine runs, then the host bypasses it in blocks both longer and shorter than the
    // delay: the bypassed output continues the input's timeline, delayed by the latency.
    const int lengths[] = { 300, 1, 2, 3, 256, 5, 64 };

    for (int os = 0; os < 4; ++os)
    {
        SCOPED_TRACE (os);
        ProcessorUnderTest e (2, 48000.0, 256, os);
        const int latency = e.processor.getLatencySamples();
        EXPECT_EQ (latency, os == 0 ? 0 : os + 2);

        const auto input = noise (2, 2000, 0.5f, 11);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> played (input);
        juce::AudioBuffer<float> engineBlock (played.getArrayOfWritePointers(), 2, 0, 256);
        e.processor.processBlock (engineBlock, midi);

        int start = 256;
        for (int round = 0; start < input.getNumSamples(); ++round)
        {
            const int n = juce::jmin (lengths[round % 7], input.getNumSamples() - start);
            juce::AudioBuffer<float> piece (played.getArrayOfWritePointers(), 2, start, n);
            e.processor.processBlockBypassed (piece, midi);
            start += n;
        }

        // Once the engine has faded out (10 ms), the input alone, delayed.
        const int fadeEnd = 256 + 480;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = fadeEnd; i < input.getNumSamples(); ++i)
                ASSERT_EQ (played.getSample (ch, i), input.getSample (ch, i - latency)) << "sample " << i;
    }
}

TEST (Engine, LatencyFollowsTheOversamplingChoice)
{
    // The half-band IIR cascades' delays at 1 kHz at 48 kHz (3.14, 4.43 and 4.95 samples),
    // to the nearest sample.
    const int expected[] = { 0, 3, 4, 5 };

    for (int index = 0; index < 4; ++index)
    {
        SCOPED_TRACE (index);
        ProcessorUnderTest e;
        e.set (Params::oversampling, (float) index);
        e.settle (512);
        EXPECT_EQ (e.processor.getLatencySamples(), expected[index]);
        EXPECT_EQ (e.processor.engine.oversamplingFactor(), 1 << index);
    }
}

TEST (Engine, SwitchingOversamplingMidStreamRebuildsAndResets)
{
    ProcessorUnderTest e;
    e.set (Params::wetDry, 0.0f);
    e.settle();
    EXPECT_EQ (e.processor.getLatencySamples(), 0);

    auto loud = noise (2, 2048, 0.5f);
    e.process (loud);
    EXPECT_GT (e.processor.meterLevels.outputLeft.primary.load(), 0.1f);

    e.set (Params::oversampling, 3.0f);
    juce::AudioBuffer<float> silence (2, 1024);
    silence.clear();
    e.process (silence);

    EXPECT_EQ (e.processor.engine.oversamplingChoice(), 3);
    EXPECT_GT (e.processor.getLatencySamples(), 0);
    // The old choice rang out while it faded (10 ms); the rebuild cleared the meters and every
    // filter, so from there silence stays exactly silent.
    EXPECT_GT (peak (silence, 0, 0, 100), 0.0f);
    EXPECT_EQ (e.processor.meterLevels.outputLeft.primary.load(), 0.0f);
    EXPECT_EQ (peak (silence, 0, 480, 1024), 0.0f);
}

TEST (Engine, SwitchingOversamplingPlaysExactlyAsAFullPrepareAtTheNewChoice)
{
    // A change of "os" during playback fades the old choice out (10 ms), switches to an
    // oversampler made ready beforehand and fades the new one in (10 ms). From the switch on,
    // the engine must play, bit for bit, what the host gets by preparing the processor again
    // at the new choice: the same cleared states, gains, glides and meters; once faded in,
    // that is the output.
    constexpr int fade = 441; // 10 ms at 44.1 kHz
    struct Switch
    {
        int from, to;
        bool poweredOff; // switched at once: nothing of the engine is heard
    };
    const Switch switches[] = { { 0, 3, false }, { 3, 1, false }, { 1, 2, false }, { 2, 0, false }, { 0, 3, true }, { 3, 1, true } };

    for (int channels : { 1, 2 })
        for (const auto& sw : switches)
        {
            SCOPED_TRACE (juce::String (channels) + " channels, " + juce::String (sw.from) + " to " + juce::String (sw.to)
                          + (sw.poweredOff ? ", powered off" : ""));
            ProcessorUnderTest switched (channels, 44100.0, 256, sw.from), prepared (channels, 44100.0, 256, sw.from);
            for (auto* e : { &switched, &prepared })
            {
                e->set (Params::wetDry, 70.0f);
                e->set (Params::pop, 12.0f);
                e->set (Params::boom, 0.0f);
            }

            // Both play until their gains have settled; then one switches while playing, and
            // the other is prepared again at the new choice.
            const auto before = noise (channels, 2048, 0.4f, 1);
            for (auto* e : { &switched, &prepared })
            {
                auto played = before;
                e->process (played);
            }
            juce::MidiBuffer midi;
            const auto input = noise (channels, 2048, 0.4f, 2);
            juce::AudioBuffer<float> silence (channels, 1024);
            silence.clear();

            // Plays blocks of the sound, the other processor being prepared again at the
            // switch: where the switching one switches (the compressors, which the switch
            // does not clear, have heard the same).
            const auto play = [&] (const juce::AudioBuffer<float>& sound, int switchAt, bool powerOff, juce::AudioBuffer<float>& a,
                                   juce::AudioBuffer<float>& b) {
                a = sound;
                b = sound;
                switched.set (Params::power, powerOff ? 1.0f : 0.0f);
                prepared.set (Params::power, powerOff ? 1.0f : 0.0f);
                for (int start = 0; start < sound.getNumSamples(); start += 256)
                {
                    const int end = juce::jmin (start + 256, sound.getNumSamples());
                    juce::AudioBuffer<float> piece (a.getArrayOfWritePointers(), channels, start, end - start);
                    switched.processor.processBlock (piece, midi);
                    for (int from = start; from < end;)
                    {
                        const int to = from < switchAt && switchAt < end ? switchAt : end;
                        if (from == switchAt)
                        {
                            prepared.set (Params::oversampling, static_cast<float> (sw.to));
                            prepared.processor.prepareToPlay (44100.0, 256);
                        }
                        juce::AudioBuffer<float> part (b.getArrayOfWritePointers(), channels, from, to - from);
                        prepared.processor.processBlock (part, midi);
                        from = to;
                    }
                }
            };

            // The switch: with the power off, the engine fades out and switches at its
            // bottom; it fades in from the input when the power comes back.
            switched.set (Params::oversampling, static_cast<float> (sw.to));
            juce::AudioBuffer<float> a, b, offA, offB;
            if (sw.poweredOff)
            {
                play (silence, fade, true, offA, offB);
                play (input, -1, false, a, b);
            }
            else
                play (input, fade, false, a, b);

            float worst = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 2 * fade; i < 2048; ++i)
                    worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
            EXPECT_EQ (worst, 0.0f);
            EXPECT_EQ (switched.processor.engine.oversamplingChoice(), sw.to);
            EXPECT_EQ (switched.processor.getLatencySamples(), prepared.processor.getLatencySamples());
        }
}

TEST (Engine, FirstBlockFadesInOverTwentyMilliseconds)
{
    EngineUnderTest e;
    e.set (Params::wetDry, 0.0f); // dry path only: input gain and dry gain both ramp from 0

    // A steady level at the Nyquist frequency (the sign alternates), which the output's DC
    // blocker passes at unity gain where it would take a constant level away.
    juce::AudioBuffer<float> steady (2, 2048);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2048; ++i)
            steady.setSample (ch, i, i % 2 == 0 ? 0.5f : -0.5f);
    e.process (steady, 2048);
    const auto level = [&steady] (int ch, int i) { return std::abs (steady.getSample (ch, i)); };

    EXPECT_NEAR (level (0, 0), 0.0f, 1.0e-3f);
    EXPECT_NEAR (level (0, rampSamples48k / 2), 0.5f * 0.25f, 2.0e-3f); // both ramps half way
    EXPECT_NEAR (level (0, rampSamples48k + 10), 0.5f, 1.0e-5f);
    EXPECT_NEAR (level (1, 2047), 0.5f, 1.0e-5f);
}

TEST (Engine, DryOnlyMixReproducesTheInputAndIgnoresOutputGain)
{
    for (float outputGain : { 0.0f, -30.0f, -100.0f })
    {
        SCOPED_TRACE (outputGain);
        EngineUnderTest e;
        e.set (Params::wetDry, 0.0f);
        e.set (Params::outputGain, outputGain);
        e.set (Params::heat, 2.0f);
        e.set (Params::pop, 30.0f);
        e.settle();

        const auto input = noise (2, 4096);
        auto output = input;
        e.process (output);
        EXPECT_LT (maxDifference (throughOutputHighPass (input, e.sampleRate), output), 1.0e-5f);
    }
}

TEST (Engine, OutputGainAtMinimumSilencesOnlyTheWetPart)
{
    struct Case
    {
        float wetDry;
        float expectedGain;
    };

    for (auto c : { Case { 100.0f, 0.0f }, Case { 50.0f, 0.5f }, Case { 25.0f, 0.75f } })
    {
        SCOPED_TRACE (c.wetDry);
        EngineUnderTest e;
        e.set (Params::wetDry, c.wetDry);
        e.set (Params::outputGain, -100.0f);
        e.settle();

        const auto input = noise (2, 4096);
        auto output = input;
        e.process (output);

        auto expected = throughOutputHighPass (input, e.sampleRate);
        expected.applyGain (c.expectedGain);
        EXPECT_LT (maxDifference (expected, output), 1.0e-5f);
    }
}

TEST (Engine, BoomAddsItsPathWithItsLinearGain)
{
    // The Boom path is linear and independent of the strip, so renders at three Boom
    // settings differ by (g(b) - g(-20 dB)) times one and the same ladder signal.
    auto render = [] (float boomDb) {
        EngineUnderTest e;
        e.set (Params::boom, boomDb);
        auto b = sine (2, 8192, 60.0, 48000.0, 0.05f);
        e.process (b);
        return b;
    };

    const auto atMinus20 = render (-20.0f), at0 = render (0.0f), atPlus20 = render (20.0f);

    double dot0 = 0.0, dot20 = 0.0, energy0 = 0.0;
    for (int i = 2048; i < 8192; ++i)
    {
        const double d0 = at0.getSample (0, i) - atMinus20.getSample (0, i);
        const double d20 = atPlus20.getSample (0, i) - atMinus20.getSample (0, i);
        dot0 += d0 * d0;
        dot20 += d20 * d0;
        energy0 += d0 * d0;
    }

    ASSERT_GT (energy0, 1.0e-3);
    // (10 - 0.1) / (1 - 0.1) = 11: the -20 dB setting contributes 0.1 of the path.
    EXPECT_NEAR (dot20 / dot0, 11.0, 0.01);
}

TEST (Engine, HeatCurves)
{
    struct Case
    {
        float x, heat;
        bool h1h2;
        float expected;
    };
    const Case cases[] = {
        { 1.0f, 1.01f, false, 0.8333f },
        { 1.0f, 2.0f, false, 0.8333f },
        { -1.0f, 1.5f, false, -0.8333f },
        { 1.0f, 2.0f, true, 0.4220f },
        { 1.0f, 1.5f, true, 0.6522f },
        { 1.0e-4f, 1.7f, true, 1.0e-4f * 4.0f / juce::MathConstants<float>::pi },
        { 100.0f, 2.0f, true, 0.4992f }, // approaches 2 / h^2 = 0.5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + " heat " + juce::String (c.heat) + (c.h1h2 ? " H2" : " H1"));
        EXPECT_NEAR (heatCurve (c.x, c.heat, c.h1h2), c.expected, std::abs (c.expected) * 2.0e-4f);
    }

    // With H1H2 off Heat cancels out of the curve.
    for (float x : { -3.0f, -0.2f, 0.7f, 5.0f })
        EXPECT_NEAR (heatCurve (x, 1.01f, false), heatCurve (x, 2.0f, false), 1.0e-6f);
}

TEST (Engine, DefaultWidthIsTransparentAndMinimumWidthIsMono)
{
    struct Case
    {
        float width;
        bool mono;
    };

    for (auto c : { Case { 2.3f, false }, Case { 1.0f, true } })
    {
        SCOPED_TRACE (c.width);
        EngineUnderTest e;
        e.set (Params::wetDry, 0.0f);
        e.set (Params::width, c.width);
        e.settle();

        const auto input = throughOutputHighPass (noise (2, 4096), e.sampleRate);
        auto output = noise (2, 4096);
        e.process (output);

        if (! c.mono)
        {
            EXPECT_LT (maxDifference (input, output), 1.0e-5f);
            continue;
        }

        for (int i = 0; i < 4096; ++i)
        {
            const float mid = 0.5f * (input.getSample (0, i) + input.getSample (1, i));
            ASSERT_NEAR (output.getSample (0, i), mid, 1.0e-5f) << i;
            ASSERT_NEAR (output.getSample (1, i), mid, 1.0e-5f) << i;
        }
    }
}

TEST (Engine, MaximumWidthDoublesOnlyTheHighBandSideAndTheSplitFollowsTheRate)
{
    // A pure side signal at the split frequency: the low band keeps its side, the high band's
    // side doubles, so the side gain is |1 + HP| = 1.581 exactly at the corner of the pair.
    struct Case
    {
        double rate, frequency, expectedGain;
    };
    const Case cases[] = {
        { 44100.0, 300.0, 1.5811 },
        { 48000.0, 326.5, 1.5811 },
        { 96000.0, 653.1, 1.5811 },
        { 48000.0, 20.0, 1.0 },    // deep in the low band: unchanged
        { 48000.0, 15000.0, 2.0 }, // deep in the high band: doubled
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frequency) + " Hz at " + juce::String (c.rate));
        EngineUnderTest e (2, c.rate, 512);
        e.set (Params::wetDry, 0.0f);
        e.set (Params::width, 3.6f);
        e.settle();

        const int n = (int) c.rate;
        auto side = sine (2, n, c.frequency, c.rate, 0.25f, true);
        e.process (side);

        const float outPeak = peak (side, 0, n / 2, n);
        EXPECT_NEAR (outPeak / 0.25f, c.expectedGain, 0.01 * c.expectedGain);
        EXPECT_NEAR (peak (side, 1, n / 2, n), outPeak, 1.0e-4f);
    }
}

TEST (Engine, PeakMeterAttacksAtOnceAndReleasesWithAHundredMillisecondConstant)
{
    ProcessorUnderTest e;
    e.set (Params::wetDry, 0.0f);
    e.settle();

    juce::AudioBuffer<float> burst (2, 512);
    burst.clear();
    burst.setSample (0, 511, 0.8f);
    burst.setSample (1, 511, -0.3f);
    e.process (burst);
    EXPECT_FLOAT_EQ (e.processor.meterLevels.outputLeft.primary.load(), 0.8f);
    EXPECT_FLOAT_EQ (e.processor.meterLevels.outputRight.primary.load(), 0.3f);

    juce::AudioBuffer<float> silence (2, 4800); // 100 ms
    silence.clear();
    e.process (silence);
    EXPECT_NEAR (e.processor.meterLevels.outputLeft.primary.load(), 0.8f * std::exp (-1.0f), 1.0e-3f);
    EXPECT_NEAR (e.processor.meterLevels.outputRight.primary.load(), 0.3f * std::exp (-1.0f), 1.0e-3f);

    // Nothing clamps a level above full scale.
    e.set (Params::inputGain, 24.0f);
    e.settle (2048);
    auto loud = sine (2, 4096, 1000.0, 48000.0, 0.5f);
    e.process (loud);
    EXPECT_GT (e.processor.meterLevels.outputLeft.primary.load(), 1.0f);

    EXPECT_EQ (e.processor.meterLevels.outputLeft.secondary.load(), 0.0f);
}

TEST (Engine, GainReductionNeedlePositions)
{
    struct Case
    {
        double gainReduction;
        float position;
        float tolerance;
    };
    // clang-format off
    const Case cases[] = {
        { 0.0, 0.742f, 1.0e-3f },  { -1.0, 0.629f, 1.0e-3f }, { -3.0, 0.453f, 1.0e-3f },
        { -6.0, 0.284f, 1.0e-3f }, { -10.0, 0.158f, 1.0e-3f }, { -20.0, 0.039f, 1.0e-3f },
        { -40.0, 0.0034f, 1.0e-4f },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_NEAR (gainReductionNeedlePosition (c.gainReduction), c.position, c.tolerance) << c.gainReduction;

    ProcessorUnderTest e;
    e.settle (1024);
    EXPECT_NEAR (e.processor.gainReductionNeedle.load(), 0.742f, 1.0e-3f);

    e.set (Params::pop, 30.0f); // threshold -30 dB: heavy compression
    auto loud = noise (2, 48000, 0.7f);
    e.process (loud);
    EXPECT_LT (e.processor.gainReductionNeedle.load(), 0.3f);
}

TEST (Engine, MonoLayoutRunsTheStripInMonoAndMovesOnlyTheLeftMeter)
{
    ProcessorUnderTest mono (1), stereo (2);

    for (auto* e : { &mono, &stereo })
    {
        e->set (Params::heat, 1.6f);
        e->set (Params::pop, 20.0f);
        e->set (Params::thump, 2.0f);
        e->set (Params::airz, 2.5f);
        e->set (Params::oversampling, 1.0f);
    }

    const auto signal = noise (1, 16384, 0.5f);
    auto monoOut = signal;
    juce::AudioBuffer<float> stereoOut (2, 16384);
    stereoOut.copyFrom (0, 0, signal, 0, 0, 16384);
    stereoOut.copyFrom (1, 0, signal, 0, 0, 16384);

    mono.process (monoOut);
    stereo.process (stereoOut);

    // Equal channels: the linked stereo strip equals the mono strip, and the width stage
    // (skipped in mono) passes a side-free signal unchanged.
    EXPECT_LT (maxDifference (monoOut, stereoOut), 1.0e-5f);
    EXPECT_GT (mono.processor.meterLevels.outputLeft.primary.load(), 0.0f);
    EXPECT_EQ (mono.processor.meterLevels.outputRight.primary.load(), 0.0f);
}

TEST (Engine, HostBlockSizesDoNotChangeTheOutput)
{
    // Blocks of any size, including ones four times longer than announced, give the same
    // output as announced-size blocks.
    for (int os : { 0, 3 })
    {
        SCOPED_TRACE (os);
        const auto input = noise (2, 12000, 0.4f);

        auto reference = input;
        {
            EngineUnderTest e;
            e.set (Params::oversampling, (float) os);
            e.set (Params::pop, 10.0f);
            e.process (reference, 512);
        }

        auto varied = input;
        {
            EngineUnderTest e;
            e.set (Params::oversampling, (float) os);
            e.set (Params::pop, 10.0f);
            juce::MidiBuffer midi;
            std::mt19937 rng (3);
            int start = 0;
            for (int round = 0; start < varied.getNumSamples(); ++round)
            {
                const int n = juce::jmin (varied.getNumSamples() - start,
                                          round % 5 == 0 ? 2048 : (int) (rng() % 700));
                juce::AudioBuffer<float> piece (varied.getArrayOfWritePointers(), 2, start, n);
                e.engine.process (piece, e.settings);
                start += n;
            }
        }

        EXPECT_LT (maxDifference (reference, varied), 1.0e-6f);
    }
}

TEST (Engine, OversamplingChangeFollowedByALongerBlockStaysInBounds)
{
    ProcessorUnderTest e (2, 44100.0, 64);
    auto b = noise (2, 64);
    e.process (b);

    e.set (Params::oversampling, 3.0f);
    juce::MidiBuffer midi;
    auto shortBlock = noise (2, 16);
    e.processor.processBlock (shortBlock, midi); // rebuild happens on a short block

    auto longBlock = noise (2, 1024, 0.5f);
    e.processor.processBlock (longBlock, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1024; ++i)
            ASSERT_TRUE (std::isfinite (longBlock.getSample (ch, i)));

    juce::AudioBuffer<float> empty (2, 0);
    e.processor.processBlock (empty, midi);
}

TEST (Engine, SurplusOutputChannelsAreCleared)
{
    ProcessorUnderTest e (1);
    juce::AudioBuffer<float> b = noise (2, 512);
    juce::MidiBuffer midi;
    e.processor.processBlock (b, midi);
    EXPECT_EQ (peak (b, 1, 0, 512), 0.0f);
}

TEST (Engine, PreparingAgainBeforePlayingChangesNothing)
{
    // Hosts often prepare twice before the first block (JUCE's LV2 wrapper does): the Boom
    // ladder must still glide in from its defaults as after one prepare.
    for (int os : { 0, 2 })
    {
        SCOPED_TRACE (os);
        ProcessorUnderTest once (2, 48000.0, 512, os), twice (2, 48000.0, 512, os);
        for (auto* e : { &once, &twice })
            e->set (Params::boom, 0.0f);
        twice.processor.prepareToPlay (48000.0, 512);

        auto a = noise (2, 4096), b = a;
        once.process (a);
        twice.process (b);
        EXPECT_EQ (maxDifference (a, b), 0.0f);
    }
}
