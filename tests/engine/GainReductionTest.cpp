// The gain reductions the engine publishes for the face and the host: 0 whenever the engine
// does not run, and back to 0 once the signal stops. (Their values while compressing are
// checked against the straightforward engine in EngineReferenceTest.cpp.)
#include "engine/EngineFixture.h"

#include <functional>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

/** Loud noise, 6 dB hotter, through Pop 20 and Crush 10: both compressors reduce the gain by
    several dB. */
void compressHard (ProcessorUnderTest& engine)
{
    engine.set (Params::inputGain, 6.0f);
    engine.set (Params::pop, 20.0f);
    engine.set (Params::crush, 10.0f);
    auto loud = noise (2, 48000, 0.9f);
    engine.process (loud);
}

struct Reductions
{
    float vca, fet, vcaDeepest, fetDeepest;
};

Reductions published (const GuipluginAudioProcessor& p)
{
    return { p.vcaReduction.current.load(), p.fetReduction.current.load(), p.vcaReduction.deepest.load(), p.fetReduction.deepest.load() };
}
} // namespace

TEST (GainReduction, ReadsZeroWhileTheEngineDoesNotRun)
{
    struct Case
    {
        const char* name;
        std::function<void (ProcessorUnderTest&, juce::AudioBuffer<float>&)> processWithoutEngine;
    };
    const Case cases[] = {
        { "poweR power on",
          [] (ProcessorUnderTest& e, juce::AudioBuffer<float>& b) {
              e.set (Params::power, 1.0f);
              e.process (b);
          } },
        { "host bypass",
          [] (ProcessorUnderTest& e, juce::AudioBuffer<float>& b) {
              juce::MidiBuffer midi;
              e.processor.processBlockBypassed (b, midi);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorUnderTest engine (2, rate, block);
        compressHard (engine);
        const auto before = published (engine.processor);
        ASSERT_LT (before.vca, -3.0f);
        ASSERT_LT (before.fet, -3.0f) << before.vca;
        const unsigned blocksBefore = engine.processor.publishedBlocks.load();

        auto loud = noise (2, block, 0.9f, 11);
        c.processWithoutEngine (engine, loud);

        const auto during = published (engine.processor);
        EXPECT_EQ (during.vca, 0.0f);
        EXPECT_EQ (during.fet, 0.0f);
        EXPECT_EQ (during.vcaDeepest, 0.0f);
        EXPECT_EQ (during.fetDeepest, 0.0f);
        EXPECT_EQ (engine.processor.totalGainReduction(), 0.0f);
        EXPECT_GT (engine.processor.publishedBlocks.load(), blocksBefore); // still alive for the face
    }
}

TEST (GainReduction, FallsBackToZeroWithinTheReleaseOnceTheSignalStops)
{
    ProcessorUnderTest engine (2, rate, block);
    compressHard (engine);
    ASSERT_LT (engine.processor.vcaReduction.current.load(), -6.0f);
    ASSERT_LT (engine.processor.fetReduction.current.load(), -3.0f);

    // The FET releases with a 50 ms time constant, the VCA over at most 2.4 s (its automatic
    // release's longest). In silence neither goes deeper, and both end where the face shows 0.
    juce::AudioBuffer<float> silence (2, block);
    Reductions previous = published (engine.processor);
    double fetBackMs = -1.0, vcaBackMs = -1.0;
    for (int b = 1; b * block <= 2.4 * rate; ++b)
    {
        silence.clear();
        engine.process (silence);
        const auto now = published (engine.processor);
        const double ms = 1000.0 * b * block / rate;
        EXPECT_GE (now.vca, previous.vca);
        EXPECT_GE (now.fet, previous.fet);
        EXPECT_GE (now.vcaDeepest, previous.vca); // the deepest of a block starts at the block
        if (fetBackMs < 0.0 && now.fetDeepest > -0.5f)
            fetBackMs = ms;
        if (vcaBackMs < 0.0 && now.vcaDeepest > -0.5f)
            vcaBackMs = ms;
        previous = now;
    }
    EXPECT_GT (fetBackMs, 0.0);
    EXPECT_LE (fetBackMs, 300.0);
    EXPECT_GT (vcaBackMs, 0.0);
}
