// The host's audio thread runs processBlock while the message thread changes parameters,
// saves and restores state and runs JUCE's timers; a host may also save and restore from a
// thread of its own while the editor is open. Meant to run under ThreadSanitizer.
#include "engine/EngineFixture.h"
#include "state/ParameterIds.h"

#include "editor/PluginEditor.h"

#include <thread>

namespace
{
/** Calls processBlock in a loop on its own thread until stopped. */
class AudioThread
{
public:
    explicit AudioThread (GuipluginAudioProcessor& p)
        : thread ([this, &p] {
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
    ProcessorUnderTest e (2, 48000.0, 256, 0, GuipluginAudioProcessor::Presets::userFolder);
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
                testutil::param (p, Params::oversampling).setValueNotifyingHost ((float) (round / 10 % 4) / 3.0f);

            const auto state = testutil::saveState (p);
            if (round % 3 == 0)
                p.setStateInformation (state.getData(), (int) state.getSize());

            // Meter values as the editor's timers read them.
            volatile float seen = p.meterLevels.outputLeft.primary.load() + p.gainReductionNeedle.load();
            juce::ignoreUnused (seen);

            testutil::runMessageLoop (5);
        }

        while (audio.blocks.load() < 50)
            std::this_thread::yield();
    }

    EXPECT_TRUE (std::isfinite (p.meterLevels.outputLeft.primary.load()));
}

TEST (Threads, EditorOpensAndClosesWhileAudioRuns)
{
    ProcessorUnderTest e (2, 48000.0, 256, 0, GuipluginAudioProcessor::Presets::userFolder);
    auto& p = e.processor;
    p.presetManager->askForFile = [] (const FileQuestion&, const FileAnswer& reply) { reply ({}); };

    // A second preset so stepping through presets loads real files.
    testutil::setReal (p, Params::heat, 1.7f);
    p.presetManager->savePresetInternal (nullptr, p.presetManager->presetDirectory.getChildFile ("Hot.rcp"));

    {
        AudioThread audio (p);

        for (int round = 0; round < 12; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
            auto* ours = dynamic_cast<GuipluginAudioProcessorEditor*> (editor.get());
            ASSERT_NE (ours, nullptr);

            ours->presetBox.selectNextPreset();
            testutil::setReal (p, Params::pop, (float) (round % 5) * 6.0f);
            testutil::runMessageLoop (60); // meter timers, the parameter state's timer, async loads

            (void) ours->createComponentSnapshot (ours->getLocalBounds());
        }

        while (audio.blocks.load() < 20)
            std::this_thread::yield();
    }

    EXPECT_TRUE (std::isfinite (p.meterLevels.outputLeft.primary.load()));
}

TEST (Threads, HostSavesAndRestoresOnItsOwnThreadWhileTheEditorIsOpen)
{
    ProcessorUnderTest e (2, 48000.0, 256, 0, GuipluginAudioProcessor::Presets::userFolder);
    auto& p = e.processor;
    p.presetManager->askForFile = [] (const FileQuestion&, const FileAnswer& reply) { reply ({}); };

    /** A state named `name`, marked modified or not. */
    const auto stateNamed = [] (const juce::String& name, bool modified) {
        GuipluginAudioProcessor source;
        source.parameters->state.setProperty ("Current_Selected_Preset", name, nullptr);
        source.parameters->state.setProperty ("Preset_Has_Been_Modified", modified, nullptr);
        return testutil::saveState (source);
    };
    const auto plain = stateNamed ("Plain", false), touched = stateNamed ("Touched", true);

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    auto& box = dynamic_cast<GuipluginAudioProcessorEditor&> (*editor).presetBox;

    {
        AudioThread audio (p);
        std::atomic<bool> hostDone { false };
        std::thread host ([&] {
            for (int round = 0; round < 200; ++round)
            {
                const auto saved = testutil::saveState (p);
                const auto& next = round % 3 == 0 ? saved : (round % 3 == 1 ? plain : touched);
                p.setStateInformation (next.getData(), (int) next.getSize());
            }
            hostDone = true;
        });

        // The message thread moves knobs (the parameter state's timer writes the tree) and
        // shows whatever the host restored.
        std::mt19937 rng (3);
        for (int round = 0; ! hostDone.load(); ++round)
        {
            testutil::setReal (p, Params::heat, std::uniform_real_distribution<float> (1.0f, 2.0f) (rng));
            testutil::runMessageLoop (2);
            juce::ignoreUnused (box.getText());
        }
        host.join();
    }

    // The box catches up with the last restore, made on the host's thread.
    std::thread ([&] { p.setStateInformation (plain.getData(), (int) plain.getSize()); }).join();
    EXPECT_TRUE (testutil::waitFor ([&] { return box.getText() == "Plain"; }));

    std::thread ([&] { p.setStateInformation (touched.getData(), (int) touched.getSize()); }).join();
    EXPECT_EQ (box.getText(), "Plain"); // untouched until the message thread runs
    EXPECT_TRUE (testutil::waitFor ([&] { return box.getText() == "*"; }));

    // A host save mirrors a knob move into the tree on its own thread; the box marks it.
    std::thread ([&] { p.setStateInformation (plain.getData(), (int) plain.getSize()); }).join();
    ASSERT_TRUE (testutil::waitFor ([&] { return box.getText() == "Plain"; }));
    testutil::setReal (p, Params::pop, 7.0f);
    std::thread ([&] { testutil::saveState (p); }).join();
    EXPECT_EQ (box.getText(), "Plain");
    EXPECT_TRUE (testutil::waitFor ([&] { return box.getText() == "*"; }));
    EXPECT_TRUE (static_cast<bool> (p.parameters->state["Preset_Has_Been_Modified"]));

    // An editor closed while catching up is never reached afterwards.
    std::thread ([&] { p.setStateInformation (plain.getData(), (int) plain.getSize()); }).join();
    editor.reset();
    EXPECT_TRUE (testutil::runPendingMessages());
}
