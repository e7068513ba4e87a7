// The factory presets: written once into a new "Factory" folder, loaded like any preset.
#include "support/ProcessorFixture.h"
#include "presets/FactoryPresets.h"
#include "presets/ProcessorPresetManager.h"
#include "state/ParameterIds.h"

#include <map>

using namespace testutil;

namespace
{
juce::File presetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Norvale/Presets/Tarvo2");
}

juce::File factoryFolder()
{
    return presetFolder().getChildFile ("Factory");
}

juce::StringArray presetNames()
{
    juce::StringArray names;
    for (const auto& f : factoryFolder().findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

/** A first instance on a machine, with no preset folder yet. */
class FactoryPresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (presetFolder().getParentDirectory().getParentDirectory().deleteRecursively());
        first = std::make_unique<GuipluginAudioProcessor>();
    }

    std::unique_ptr<GuipluginAudioProcessor> first;
};
} // namespace

TEST_F (FactoryPresets, EachLoadsItsSettingsThroughTheProcessor)
{
    // Every value of every preset, written out here rather than taken from the preset table:
    // docs/MANUAL.md describes and measures the presets with these settings. "os" is the index of
    // the oversampling choice (1 = 2x, 2 = 4x).
    struct Preset
    {
        const char* name;
        std::map<juce::String, float> settings;
    };
    // clang-format off
    const Preset presets[] = {
        { "Drum Bus Glue", { { Params::pop, 18.0f }, { Params::crush, 2.0f }, { Params::heat, 1.3f }, { Params::thump, 1.4f },
                             { Params::airz, 1.3f }, { Params::mudCut, 30.0f }, { Params::outputGain, -5.0f }, { Params::oversampling, 1.0f } } },
        { "Vocal Presence", { { Params::mudCut, 80.0f }, { Params::pop, 16.0f }, { Params::crush, 1.0f }, { Params::heat, 1.2f },
                              { Params::airz, 2.2f }, { Params::outputGain, -2.0f }, { Params::oversampling, 1.0f } } },
        { "Bass Weight", { { Params::mudCut, 25.0f }, { Params::thump, 2.0f }, { Params::boom, 0.0f }, { Params::pop, 14.0f },
                           { Params::heat, 1.4f }, { Params::width, 1.6f }, { Params::outputGain, -7.0f }, { Params::oversampling, 1.0f } } },
        { "Parallel Smash", { { Params::wetDry, 40.0f }, { Params::pop, 30.0f }, { Params::crush, 8.0f }, { Params::heat, 1.8f },
                              { Params::outputGain, -5.0f }, { Params::oversampling, 1.0f } } },
        { "Master Bus Polish", { { Params::pop, 12.0f }, { Params::outputGain, -2.5f }, { Params::thump, 1.15f }, { Params::airz, 1.25f },
                                 { Params::width, 2.5f }, { Params::oversampling, 2.0f } } },
        { "Lo-Fi Crush", { { Params::crush, 10.0f }, { Params::heat, 2.0f }, { Params::h1h2, 1.0f }, { Params::mudCut, 80.0f },
                           { Params::pop, 20.0f }, { Params::outputGain, -8.0f } } },
        { "Wide Pad", { { Params::width, 3.4f }, { Params::airz, 1.8f }, { Params::pop, 6.0f }, { Params::mudCut, 40.0f },
                        { Params::oversampling, 1.0f } } },
        { "Clean Level Trim", { { Params::outputGain, -3.0f } } },
    };
    // clang-format on

    juce::StringArray expectedFiles;
    for (const auto& p : presets)
        expectedFiles.add (juce::String (p.name) + ".rcp");
    expectedFiles.sort (false);
    ASSERT_EQ (presetNames(), expectedFiles);
    ASSERT_EQ (factoryPresets().size(), std::size (presets));

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (factoryFolder().getChildFile (juce::String (preset.name) + ".rcp").loadFileAsData (bytes));

        GuipluginAudioProcessor p;
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (p.parameters->state["Current_Selected_Preset"].toString(), preset.name);
        EXPECT_FALSE ((bool) p.parameters->state["Preset_Has_Been_Modified"]);

        // Every parameter holds the value above, or else its default; none bypasses the strip.
        for (auto* parameter : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto id = ranged->getParameterID();
            const auto setting = preset.settings.find (id);
            const float expected = setting != preset.settings.end() ? setting->second
                                                                    : ranged->convertFrom0to1 (ranged->getDefaultValue());
            EXPECT_NEAR (real (p, id), expected, 1.0e-4f) << id;
        }
        EXPECT_EQ (real (p, Params::power), 0.0f);
    }
}

TEST_F (FactoryPresets, WrittenOnlyIntoANewFactoryFolder)
{
    const auto glue = factoryFolder().getChildFile ("Drum Bus Glue.rcp");
    const auto smash = factoryFolder().getChildFile ("Parallel Smash.rcp");

    // A deleted preset stays deleted and a changed one stays changed.
    ASSERT_TRUE (glue.deleteFile());
    ASSERT_TRUE (smash.replaceWithText ("mine now"));
    GuipluginAudioProcessor later;
    EXPECT_FALSE (glue.exists());
    EXPECT_EQ (smash.loadFileAsString(), "mine now");
    EXPECT_EQ (presetNames().size(), 7);

    // Removing the whole folder brings the set back.
    ASSERT_TRUE (factoryFolder().deleteRecursively());
    GuipluginAudioProcessor again;
    EXPECT_EQ (presetNames().size(), 8);

    // A file in the folder's place is left alone and nothing is written.
    ASSERT_TRUE (factoryFolder().deleteRecursively());
    ASSERT_TRUE (factoryFolder().replaceWithText ("not a folder"));
    GuipluginAudioProcessor blocked;
    EXPECT_EQ (factoryFolder().loadFileAsString(), "not a folder");
}
