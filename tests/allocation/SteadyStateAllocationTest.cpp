// processBlock in steady state makes no heap allocation, at every oversampling choice, mono
// and stereo, while the parameters move between blocks (filter redesigns, gain ramps, glides),
// with host blocks shorter and longer than announced, and when the oversampling choice
// changes between blocks; nor does the host's bypass.
#include "AllocationCounter.h"
#include "engine/EngineFixture.h"
#include "state/ParameterIds.h"

#include <memory>
#include <random>
#include <vector>

namespace
{
void setParameters (GuipluginAudioProcessor& p, int step)
{
    const bool odd = step % 2 == 1;
    testutil::setReal (p, Params::wetDry, odd ? 70.0f : 100.0f);   // Wet/Dry
    testutil::setReal (p, Params::inputGain, odd ? 6.0f : 0.0f);   // Input Gain
    testutil::setReal (p, Params::mudCut, odd ? 60.0f : 25.0f);    // Mud Cut
    testutil::setReal (p, Params::heat, odd ? 1.6f : 1.2f);        // Heat
    testutil::setReal (p, Params::pop, odd ? 24.0f : 10.0f);       // Pop
    testutil::setReal (p, Params::crush, odd ? 8.0f : 2.0f);       // Crush
    testutil::setReal (p, Params::outputGain, odd ? -3.0f : 0.0f); // Output Gain
    testutil::setReal (p, Params::boom, odd ? 6.0f : -20.0f);      // Boom
    testutil::setReal (p, Params::thump, odd ? 2.2f : 1.3f);       // Thump
    testutil::setReal (p, Params::airz, odd ? 3.0f : 1.5f);        // Airz
    testutil::setReal (p, Params::width, odd ? 3.2f : 1.7f);       // Width
    testutil::setReal (p, Params::h1h2, odd ? 1.0f : 0.0f);
}

void fill (juce::AudioBuffer<float>& b, std::mt19937& rng)
{
    std::normal_distribution<float> noise (0.0f, 0.3f);
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, noise (rng));
}
} // namespace

TEST (SteadyStateAllocation, TheCounterSeesAllocations)
{
    AllocationCounter::start();
    auto block = std::make_unique<std::vector<float>> (1000);
    const long count = AllocationCounter::stop();
    EXPECT_GE (count, 1);
    EXPECT_EQ (block->size(), 1000u);
}

TEST (SteadyStateAllocation, ProcessBlockAllocatesNothing)
{
    for (int os = 0; os < 4; ++os)
        for (int channels : { 1, 2 })
            for (int keyChannels : { 0, 1, 2 }) // no side-chain key, a mono or a stereo one
            {
                SCOPED_TRACE (juce::String ("os ") + juce::String (os) + ", channels " + juce::String (channels) + ", key "
                              + juce::String (keyChannels));
                ProcessorUnderTest engine (channels, 48000.0, 512, os);
                auto& processor = engine.processor;
                if (keyChannels > 0)
                {
                    auto layout = processor.getBusesLayout();
                    layout.getChannelSet (true, 1) = keyChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
                    ASSERT_TRUE (processor.setBusesLayout (layout));
                    processor.prepareToPlay (48000.0, 512);
                }

                std::mt19937 rng (5);
                juce::MidiBuffer midi;
                const int lengths[] = { 512, 512, 200, 1300, 1, 512 }; // 1300 runs in pieces of 512
                std::vector<juce::AudioBuffer<float>> blocks;
                for (int n : lengths)
                    blocks.emplace_back (channels + keyChannels, n);

                // Warm-up blocks, then counted ones, with parameters moving between all of them.
                long count = 0;
                for (int round = 0; round < 40; ++round)
                {
                    setParameters (processor, round / 3);
                    auto& block = blocks[static_cast<size_t> (round) % blocks.size()];
                    fill (block, rng);

                    AllocationCounter::start();
                    processor.processBlock (block, midi);
                    const long inBlock = AllocationCounter::stop();
                    if (round >= 4)
                        count += inBlock;
                }
                EXPECT_EQ (count, 0);
            }
}

TEST (SteadyStateAllocation, OversamplingChangesAndTheHostsBypassAllocateNothing)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (juce::String ("channels ") + juce::String (channels));
        ProcessorUnderTest engine (channels, 48000.0, 512, 0);
        auto& processor = engine.processor;

        std::mt19937 rng (9);
        juce::MidiBuffer midi;
        const int lengths[] = { 512, 200, 1300, 1, 512 };
        std::vector<juce::AudioBuffer<float>> blocks;
        for (int n : lengths)
            blocks.emplace_back (channels, n);

        // Every choice follows every other one, some while "poweR power" is on, and the
        // host's bypass runs between them.
        const int choices[] = { 3, 0, 2, 1, 3, 2, 0, 1, 0, 3, 1, 2, 3 };
        long count = 0;
        for (int round = 0; round < 60; ++round)
        {
            setParameters (processor, round / 2);
            testutil::setReal (processor, Params::oversampling, (float) choices[static_cast<size_t> (round) % std::size (choices)]);
            testutil::setReal (processor, Params::power, round % 7 == 3 ? 1.0f : 0.0f);
            auto& block = blocks[static_cast<size_t> (round) % blocks.size()];
            fill (block, rng);

            AllocationCounter::start();
            if (round % 5 == 4)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
            const long inBlock = AllocationCounter::stop();
            if (round >= 2)
                count += inBlock;
        }
        EXPECT_EQ (count, 0);
    }
}
