// A silent engine rests: once silent blocks leave every state where it is, silence costs
// nothing, and the first sound after it plays exactly as if the engine had worked through.
#include "engine/EngineFixture.h"

namespace
{
/** How long after the input stops every state of the engine holds still: the compressors'
    slowest detectors decay for about 18 s before they reach the bottom of their range. */
constexpr double secondsToRest = 20.0;

/** Bursts of noise at changing levels with gaps of digital silence between them: one long
    enough for the engine to come to rest, one that is not. */
juce::AudioBuffer<float> musicWithGaps (int channels, double rate)
{
    const int burst = static_cast<int> (0.3 * rate);
    const int starts[] = { 0, burst + static_cast<int> (secondsToRest * rate), 2 * burst + static_cast<int> ((secondsToRest + 0.5) * rate) };
    juce::AudioBuffer<float> b (channels, starts[2] + burst);
    b.clear();
    for (int k = 0; k < 3; ++k)
    {
        const auto n = noise (channels, burst, 0.1f + 0.3f * static_cast<float> (k), 40u + static_cast<unsigned> (k));
        for (int ch = 0; ch < channels; ++ch)
            b.copyFrom (ch, starts[k], n, ch, 0, burst);
    }
    return b;
}

/** A knob and where it moves to. */
struct Move
{
    const char* id;
    float value;
};

/** Renders the signal in blocks of varied length, with Pop and Crush compressing, Boom and
    Thump ringing and Heat on; one knob moves in the middle of the long gap, while the engine
    rests. */
juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int os, double rate, bool mayRest, int& restingBlocks,
                                 Move move = { Params::airz, 2.0f })
{
    EngineUnderTest e (input.getNumChannels(), rate, 512, os);
    e.engine.allowRest (mayRest);
    e.set (Params::pop, 20.0f);
    e.set (Params::crush, 6.0f);
    e.set (Params::boom, 6.0f);
    e.set (Params::thump, 2.5f);
    e.set (Params::heat, 1.6f);
    e.set (Params::wetDry, 80.0f);

    auto out = input;
    const int moveAt = static_cast<int> ((secondsToRest - 1.0) * rate);
    restingBlocks = 0;
    bool restedBeforeTheMove = false;
    for (int start = 0, k = 0; start < out.getNumSamples(); ++k)
    {
        const int n = juce::jmin (out.getNumSamples() - start, 64 + (k * 97) % 512);
        if (start <= moveAt && moveAt < start + n)
        {
            restedBeforeTheMove = e.engine.isResting();
            e.set (move.id, move.value);
        }
        juce::AudioBuffer<float> piece (out.getArrayOfWritePointers(), out.getNumChannels(), start, n);
        e.engine.process (piece, e.settings);
        restingBlocks += e.engine.isResting() ? 1 : 0;
        start += n;
    }
    if (mayRest)
    {
        EXPECT_TRUE (restedBeforeTheMove) << "the knob did not move during a rest";
    }
    return out;
}
} // namespace

TEST (SilencePath, RestingChangesNoSampleAtAnyOversamplingInMonoOrStereo)
{
    constexpr double rate = 22050.0; // the rest takes seconds: a low rate keeps the test short
    for (int channels : { 1, 2 })
        for (int os = 0; os < 4; ++os)
        {
            SCOPED_TRACE (juce::String (channels) + " channels, os " + juce::String (os));
            const auto input = musicWithGaps (channels, rate);
            int restedWith = 0, restedWithout = 0;
            const auto with = render (input, os, rate, true, restedWith);
            const auto without = render (input, os, rate, false, restedWithout);

            EXPECT_GT (restedWith, 0) << "the engine never came to rest";
            EXPECT_EQ (restedWithout, 0);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    ASSERT_EQ (with.getSample (ch, i), without.getSample (ch, i)) << "channel " << ch << ", sample " << i;
        }
}

TEST (SilencePath, AGainMovedDuringARestRampsAsIfTheEngineHadNeverRested)
{
    // The gains ramp over 20 ms from where they were: one that moved during the rest has
    // ramped by the time the sound comes back.
    constexpr double rate = 22050.0;
    const Move moves[] = { { Params::wetDry, 30.0f }, { Params::inputGain, -12.0f }, { Params::outputGain, -20.0f }, { Params::boom, -10.0f } };
    for (int os : { 0, 1 })
    {
        const auto input = musicWithGaps (2, rate);
        for (const auto& move : moves)
        {
            SCOPED_TRACE (juce::String (move.id) + ", os " + juce::String (os));
            int restedWith = 0, restedWithout = 0;
            const auto with = render (input, os, rate, true, restedWith, move);
            const auto without = render (input, os, rate, false, restedWithout, move);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    ASSERT_EQ (with.getSample (ch, i), without.getSample (ch, i)) << "channel " << ch << ", sample " << i;
        }
    }
}

TEST (SilencePath, RestsSoonAfterTheInputStopsWithMetersAtZero)
{
    for (int os = 0; os < 4; ++os)
    {
        SCOPED_TRACE (os);
        EngineUnderTest e (2, 48000.0, 512, os);
        e.set (Params::pop, 36.0f);
        e.set (Params::crush, 10.0f);
        e.set (Params::boom, 20.0f);
        e.set (Params::thump, 2.5f);
        auto loud = noise (2, 48000, 0.9f);
        e.process (loud);

        int blocks = 0;
        juce::AudioBuffer<float> silence (2, 512);
        while (! e.engine.isResting() && blocks < 48000 * 2 * static_cast<int> (secondsToRest) / 512)
        {
            silence.clear();
            e.process (silence);
            ++blocks;
        }

        const double seconds = blocks * 512 / 48000.0;
        RecordProperty ("seconds_to_rest_os" + std::to_string (os), std::to_string (seconds));
        std::printf ("os %d: at rest %.2f s after the input stopped\n", os, seconds);
        EXPECT_LT (seconds, secondsToRest);
        EXPECT_LT (e.engine.outputPeak (0), 1.0e-30f); // the meters' followers end below their range
        EXPECT_LT (e.engine.outputPeak (1), 1.0e-30f);
        EXPECT_EQ (e.engine.vcaReduction(), 0.0f);
        EXPECT_EQ (e.engine.fetReduction(), 0.0f);
    }
}
