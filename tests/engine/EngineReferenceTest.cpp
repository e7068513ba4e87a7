// The plug-in's engine against its straightforward form (ReferenceEngine.h), for every
// oversampling choice, mono and stereo, with parameters moving between blocks.
//
// What "the same output" can mean here: the engine runs the strip stage by stage over whole
// blocks and shares one up-sampling among its three paths, with the same arithmetic in the
// same order (with the library's math functions it gives the reference's output bit for
// bit), but it takes log10, exp, tanh and atan from vector approximations within 3 ulp of
// the library's. With the strip's filters in double precision the chain is well conditioned
// at every rate, so those ulps stay ulps: measured, the outputs differ by at most 3.9e-6 and
// the meters by 2.9e-6 (about what a one-ulp nudge of every input sample changes in the
// reference's own output, printed with any failure), the needle by 2.1e-7, and the published
// gain reductions (each compressor's at the block's end and the deepest of its samples, which
// the reference takes after every sample) by 4.8e-6 dB. The bounds are twice those figures: a
// click or a filter gone astray 90 dB below full scale fails.
#include "engine/EngineFixture.h"
#include "engine/ReferenceEngine.h"
#include "state/ParameterIds.h"

#include <Ostra/VectorMath.h>

#include <functional>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int maximumBlock = 512;
constexpr int length = 96000;

/** Noise under a slow swell, with clicks and a quiet stretch: compression, release, silence. */
juce::AudioBuffer<float> programme (int channels)
{
    juce::AudioBuffer<float> b (channels, length);
    std::mt19937 rng (17);
    std::normal_distribution<float> noise (0.0f, 0.25f);

    for (int i = 0; i < length; ++i)
    {
        const float swell = 0.6f + 0.4f * std::sin (6.2831853f * 3.0f * static_cast<float> (i) / static_cast<float> (rate));
        const float quiet = (i / 9000) % 4 == 3 ? 0.02f : 1.0f;
        for (int ch = 0; ch < channels; ++ch)
        {
            float x = swell * quiet * noise (rng) + 0.3f * std::sin (0.01f * static_cast<float> (i * (ch + 1)));
            if (i % 4001 == 0)
                x = ch == 0 ? 0.95f : -0.9f;
            b.setSample (ch, i, juce::jlimit (-1.0f, 1.0f, x));
        }
    }
    return b;
}

template <size_t N>
float cycle (const float (&values)[N], int step)
{
    return values[static_cast<size_t> (step) % N];
}

/** Every parameter visits several values, changing every sixth block. */
ReferenceEngine::Settings everythingMoving (int block)
{
    static const float wetDry[] { 100.0f, 70.0f, 100.0f, 0.0f, 35.0f }, inputGain[] { 0.0f, 6.0f, -3.0f, 12.0f },
        mudCut[] { 20.0f, 80.0f, 45.0f }, heat[] { 1.0f, 1.5f, 2.0f, 1.2f }, pop[] { -10.0f, 20.0f, 36.0f, 5.0f, 0.0f },
        crush[] { 0.0f, 5.0f, 10.0f }, outputGain[] { 0.0f, -6.0f, -100.0f, -1.0f }, boom[] { -20.0f, 10.0f, 0.0f },
        thump[] { 1.0f, 2.5f, 1.7f }, airz[] { 1.0f, 3.6f, 2.2f }, width[] { 2.3f, 1.0f, 3.6f, 1.8f };

    const int phase = block / 6;
    ReferenceEngine::Settings s;
    s.wetDry = cycle (wetDry, phase);
    s.inputGainDb = cycle (inputGain, phase);
    s.mudCut = cycle (mudCut, phase);
    s.heat = cycle (heat, phase);
    s.h1h2 = (phase / 2) % 2 == 1;
    s.pop = cycle (pop, phase + 1);
    s.crush = cycle (crush, phase + 2);
    s.outputGainDb = cycle (outputGain, phase + 1);
    s.boomDb = cycle (boom, phase);
    s.thump = cycle (thump, phase + 1);
    s.airz = cycle (airz, phase + 2);
    s.width = cycle (width, phase);
    return s;
}

/** The same with Crush kept low, where the FET's drive does not saturate the signal hard. */
ReferenceEngine::Settings gentlyDriven (int block)
{
    auto s = everythingMoving (block);
    s.crush = juce::jmin (s.crush, 5.0f);
    return s;
}

/** The settings as parameter IDs and values. */
std::array<std::pair<const char*, float>, 12> parameterValues (const ReferenceEngine::Settings& s)
{
    // clang-format off
    return { {
        { Params::wetDry, s.wetDry }, { Params::inputGain, s.inputGainDb }, { Params::mudCut, s.mudCut }, { Params::heat, s.heat },
        { Params::pop, s.pop }, { Params::crush, s.crush }, { Params::outputGain, s.outputGainDb }, { Params::boom, s.boomDb },
        { Params::thump, s.thump }, { Params::airz, s.airz }, { Params::width, s.width }, { Params::h1h2, s.h1h2 ? 1.0f : 0.0f },
    } };
    // clang-format on
}

/** Sets the parameters and returns the values the engine reads, which are those asked for up
    to the rounding of the parameters' own normalisation. */
ReferenceEngine::Settings setParameters (GuipluginAudioProcessor& p, const ReferenceEngine::Settings& s)
{
    const auto values = parameterValues (s);
    for (const auto& [id, value] : values)
        testutil::setReal (p, id, value);

    ReferenceEngine::Settings read;
    float* const fields[] = { &read.wetDry, &read.inputGainDb, &read.mudCut, &read.heat, &read.pop, &read.crush,
                              &read.outputGainDb, &read.boomDb, &read.thump, &read.airz, &read.width };
    for (size_t i = 0; i < std::size (fields); ++i)
        *fields[i] = testutil::real (p, values[i].first);
    read.h1h2 = testutil::real (p, Params::h1h2) != 0.0f;
    return read;
}

struct Comparison
{
    float output = 0.0f, meter = 0.0f, needle = 0.0f, peak = 0.0f;
    float reduction = 0.0f;                     // largest difference of a published gain reduction, dB
    float vcaDeepest = 0.0f, fetDeepest = 0.0f; // the reference's deepest reductions, dB
    float spread = 0.0f;                        // the reference's own output change for a one-ulp change of its input
};

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

Comparison compare (int oversamplingIndex, int channels, const std::function<ReferenceEngine::Settings (int)>& settingsFor)
{
    ProcessorUnderTest engine (channels, rate, maximumBlock, oversamplingIndex);
    auto& processor = engine.processor;

    const auto widthRange = processor.parameters->getParameterRange (Params::width);
    ReferenceEngine reference (rate, maximumBlock, channels, oversamplingIndex, widthRange);
    ReferenceEngine nudged (rate, maximumBlock, channels, oversamplingIndex, widthRange);

    const auto input = programme (channels);
    juce::MidiBuffer midi;
    Comparison c;

    // Full blocks and shorter ones, so that internal chunk boundaries fall everywhere.
    const int lengths[] = { 512, 512, 100, 512, 37, 512, 300 };
    int start = 0;
    for (int block = 0; start < length; ++block)
    {
        const int n = juce::jmin (lengths[block % 7], length - start);
        const auto settings = setParameters (processor, settingsFor (block));

        juce::AudioBuffer<float> engineOut (channels, n), referenceOut (channels, n), nudgedOut (channels, n);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float x = input.getSample (ch, start + i);
                engineOut.setSample (ch, i, x);
                referenceOut.setSample (ch, i, x);
                nudgedOut.setSample (ch, i, std::nextafter (x, 2.0f));
            }

        processor.processBlock (engineOut, midi);
        reference.process (referenceOut, settings);
        nudged.process (nudgedOut, settings);

        c.output = juce::jmax (c.output, largestDifference (engineOut, referenceOut));
        c.spread = juce::jmax (c.spread, largestDifference (nudgedOut, referenceOut));
        c.peak = juce::jmax (c.peak, referenceOut.getMagnitude (0, n));
        for (int ch = 0; ch < channels; ++ch)
            c.meter = juce::jmax (c.meter, std::abs (processor.meterLevels.output (ch).primary.load() - reference.meterLevel (ch)));
        c.needle = juce::jmax (c.needle, std::abs (processor.gainReductionNeedle.load() - reference.needle));
        const std::pair<float, float> reductions[] = { { processor.vcaReduction.current.load(), reference.vcaReduction },
                                                       { processor.fetReduction.current.load(), reference.fetReduction },
                                                       { processor.vcaReduction.deepest.load(), reference.vcaDeepest },
                                                       { processor.fetReduction.deepest.load(), reference.fetDeepest } };
        for (const auto& [published, expected] : reductions)
            c.reduction = juce::jmax (c.reduction, std::abs (published - expected));
        c.vcaDeepest = juce::jmin (c.vcaDeepest, reference.vcaDeepest);
        c.fetDeepest = juce::jmin (c.fetDeepest, reference.fetDeepest);
        start += n;
    }
    return c;
}

void expectWithinTheChainsRounding (const std::function<ReferenceEngine::Settings (int)>& settingsFor)
{
    for (int os = 0; os < 4; ++os)
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String ("os ") + juce::String (os) + ", channels " + juce::String (channels));
            const auto c = compare (os, channels, settingsFor);
            ASSERT_GT (c.peak, 0.5f);
            EXPECT_LE (c.output, 8.0e-6f) << "reference's own spread " << c.spread;
            EXPECT_LE (c.meter, 6.0e-6f) << "reference's own spread " << c.spread;
            EXPECT_LE (c.needle, 4.0e-7f);
            EXPECT_LT (c.vcaDeepest, -6.0f); // both compressors did work
            EXPECT_LT (c.fetDeepest, -3.0f);
            EXPECT_LE (c.reduction, 1.0e-5f);
        }
}
} // namespace

TEST (EngineReference, MatchesTheStraightforwardEngineWithEverythingMoving)
{
    expectWithinTheChainsRounding (everythingMoving);
}

TEST (EngineReference, MatchesTheStraightforwardEngineWithCrushLow)
{
    expectWithinTheChainsRounding (gentlyDriven);
}

#if OSTRA_AVX2_DISPATCH
// The vector loops' AVX2 copies (Heat, compressors, the stereo mix loop) round every operation
// as the baseline copies do: the engine's output is the same, bit for bit, on processors with
// and without.
TEST (EngineReference, Avx2AndBaselineCopiesGiveTheSameOutput)
{
    if (! Ostra::VectorMath::processorHasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";

    for (int os : { 0, 3 })
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String ("os ") + juce::String (os) + ", channels " + juce::String (channels));
            juce::AudioBuffer<float> outputs[2];
            for (bool avx2 : { false, true })
            {
                using Set = Engine::InstructionSet;
                EngineUnderTest engine (channels, rate, maximumBlock, os, avx2 ? Set::avx2 : Set::baseline);
                ASSERT_EQ (engine.engine.instructionSet(), avx2 ? Set::avx2 : Set::baseline);
                auto& out = outputs[avx2 ? 1 : 0];
                out = programme (channels);
                for (int start = 0, block = 0; start < length; start += maximumBlock, ++block)
                {
                    for (const auto& [id, value] : parameterValues (everythingMoving (block)))
                        engine.set (id, value);
                    juce::AudioBuffer<float> piece (out.getArrayOfWritePointers(), channels, start, juce::jmin (maximumBlock, length - start));
                    engine.process (piece);
                }
            }
            EXPECT_EQ (largestDifference (outputs[0], outputs[1]), 0.0f);
        }
}
#endif
