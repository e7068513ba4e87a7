// Everything a host could do, at random: block sizes from 0 to four times the announced
// maximum, odd sample rates, mono and stereo, oversampling switched every few blocks, every
// parameter automated each block, state saved and restored, releaseResources and
// prepareToPlay at any point. Run under the sanitizers in CI, this catches out-of-bounds
// access; here it checks the output stays finite for finite input.
#include "engine/EngineFixture.h"
#include "state/ParameterIds.h"

TEST (Stress, RandomHostBehaviourKeepsOutputFinite)
{
    std::mt19937 rng (20261212);
    auto uniform = [&rng] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (rng); };
    const double rates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

    for (int session = 0; session < 12; ++session)
    {
        const int channels = session % 2 == 0 ? 2 : 1;
        double rate = rates[rng() % 8];
        int announced = 16 << (rng() % 7); // 16 .. 1024
        SCOPED_TRACE (juce::String (channels) + " ch at " + juce::String (rate) + ", block " + juce::String (announced));

        ProcessorUnderTest e (channels, rate, announced);
        auto& p = e.processor;
        juce::MidiBuffer midi;
        juce::MemoryBlock savedState;

        for (int blockIndex = 0; blockIndex < 120; ++blockIndex)
        {
            for (auto* parameter : p.getParameters())
                if (parameter->getName (64) != "Main Power" || rng() % 20 == 0)
                    parameter->setValueNotifyingHost (uniform (0.0f, 1.0f));

            if (blockIndex % 5 == 0)
                testutil::param (p, Params::oversampling).setValueNotifyingHost (uniform (0.0f, 1.0f));

            switch (rng() % 40)
            {
                case 0: savedState = testutil::saveState (p); break;
                case 1:
                    if (! savedState.isEmpty()) p.setStateInformation (savedState.getData(), (int) savedState.getSize());
                    break;
                case 2: p.releaseResources(); break;
                case 3:
                    rate = rates[rng() % 8];
                    announced = 16 << (rng() % 7);
                    p.setRateAndBufferSizeDetails (rate, announced);
                    p.prepareToPlay (rate, announced);
                    break;
                default: break;
            }

            const int n = (int) (rng() % (unsigned) (4 * announced + 1));
            auto buffer = noise (channels, n, uniform (0.0f, 2.0f), (unsigned) rng());
            p.processBlock (buffer, midi);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << blockIndex << " sample " << i;

            ASSERT_TRUE (std::isfinite (p.meterLevels.outputLeft.primary.load()));
            ASSERT_TRUE (std::isfinite (p.gainReductionNeedle.load()));
        }
    }
}
