#include "engine/EngineFixture.h"
#include "state/ParameterIds.h"

#include <limits>

namespace
{
bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

// One bad sample (NaN, infinity or an absurdly large value) in an otherwise clean stream:
// the engine must come back to normal output once the input is clean again.
TEST (BadSamples, EngineRecoversAfterASingleBadSample)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, 3.0e38f };

    for (int os = 0; os < 4; ++os)
        for (float value : bad)
            for (int channels : { 1, 2 })
            {
                SCOPED_TRACE (juce::String ("os ") + juce::String (os) + " value " + juce::String (value) + " ch " + juce::String (channels));
                ProcessorUnderTest e (channels);
                e.set (Params::oversampling, (float) os);
                e.set (Params::heat, 1.5f);  // Heat on
                e.set (Params::pop, 20.0f);  // compressing
                e.set (Params::boom, 10.0f); // Boom up

                auto before = sine (channels, 4096, 220.0, 48000.0, 0.3f);
                e.process (before);

                auto hit = sine (channels, 512, 220.0, 48000.0, 0.3f);
                hit.setSample (0, 100, value);
                e.process (hit);

                auto after = sine (channels, 48000, 220.0, 48000.0, 0.3f);
                e.process (after);

                // A second after the bad sample, the output is finite and carries the tone.
                juce::AudioBuffer<float> tail (after.getArrayOfWritePointers(), channels, 24000, 24000);
                EXPECT_TRUE (allFinite (tail));
                EXPECT_GT (tail.getMagnitude (0, 0, 24000), 0.05f);
                EXPECT_LT (tail.getMagnitude (0, 0, 24000), 10.0f);
                EXPECT_TRUE (std::isfinite (e.processor.meterLevels.outputLeft.primary.load()));
                EXPECT_TRUE (std::isfinite (e.processor.gainReductionNeedle.load()));
            }
}

// Should a state go bad from inside, the block comes out silent instead of NaN and the
// engine plays normally from the next block on.
TEST (BadSamples, PoisonedStateIsClearedAndTheBlockSilenced)
{
    for (int os : { 0, 3 })
    {
        SCOPED_TRACE (os);
        ProcessorUnderTest e;
        e.set (Params::oversampling, (float) os);
        auto warmUp = sine (2, 4096, 220.0, 48000.0, 0.3f);
        e.process (warmUp);

        e.processor.engine.mudCutStage().filters()[0].reset (std::numeric_limits<double>::quiet_NaN());

        auto poisoned = sine (2, 512, 220.0, 48000.0, 0.3f);
        e.process (poisoned);
        EXPECT_TRUE (allFinite (poisoned));
        EXPECT_EQ (poisoned.getMagnitude (0, 512), 0.0f);

        auto after = sine (2, 24000, 220.0, 48000.0, 0.3f);
        e.process (after);
        EXPECT_TRUE (allFinite (after));
        EXPECT_GT (after.getMagnitude (0, 12000, 12000), 0.05f);
        EXPECT_TRUE (std::isfinite (e.processor.meterLevels.outputLeft.primary.load()));
    }
}
