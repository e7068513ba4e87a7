// The host's audio thread runs processBlock while the message thread changes parameters,
// saves and restores state and runs JUCE's timers. Meant to run under ThreadSanitizer.
#include "EngineFixture.h"

#include <thread>

namespace
{
/** Calls processBlock in a loop on its own thread until stopped. */
class AudioThread
{
public:
    explicit AudioThread (GuipluginAudioProcessor& p)
        : thread ([this, &p]
          {
              juce::AudioBuffer<float> buffer (2, 256);
              juce::MidiBuffer midi;
              while (! stop.load())
              {
                  for (int ch = 0; ch < 2; ++ch)
                      for (int i = 0; i < 256; ++i)
                          buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) (i + blocks * 256)));
                  p.processBlock (buffer, midi);
                  ++blocks;
              }
          })
    {
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

private:
    std::thread thread;
};
} // namespace

TEST (Threads, MessageThreadWorkWhileAudioRuns)
{
    Engine e (2, 48000.0, 256);
    auto& p = e.processor;
    std::mt19937 rng (5);

    {
        AudioThread audio (p);

        for (int round = 0; round < 60; ++round)
        {
            for (auto* parameter : p.getParameters())
                if (parameter->getName (64) != "Main Power" && parameter->getName (64) != "OverSampling")
                    parameter->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));

            if (round % 10 == 0)
                testutil::param (p, "os").setValueNotifyingHost ((float) (round / 10 % 4) / 3.0f);

            const auto state = testutil::saveState (p);
            if (round % 3 == 0)
                p.setStateInformation (state.getData(), (int) state.getSize());

            // Meter values as the editor's timers read them.
            volatile float seen = p.meterLevels[2].primary.load() + p.gainReductionNeedle.load();
            juce::ignoreUnused (seen);

            testutil::runMessageLoop (5);
        }

        while (audio.blocks.load() < 50)
            std::this_thread::yield();
    }

    EXPECT_TRUE (std::isfinite (p.meterLevels[2].primary.load()));
}
