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
    // What each preset is for, in the settings that make it so.
    struct Purpose
    {
        const char* name;
        std::map<juce::String, float> settings;
    };
    const Purpose purposes[] = {
        { "Drum Bus Glue", { { Params::pop, 18.0f }, { Params::crush, 2.0f }, { Params::thump, 1.4f }, { Params::oversampling, 1.0f } } },
        { "Vocal Presence", { { Params::mudCut, 80.0f }, { Params::airz, 2.2f }, { Params::pop, 16.0f } } },
        { "Bass Weight", { { Params::thump, 2.0f }, { Params::boom, 0.0f }, { Params::width, 1.6f } } },
        { "Parallel Smash", { { Params::wetDry, 40.0f }, { Params::pop, 30.0f }, { Params::crush, 8.0f } } },
        { "Master Bus Polish", { { Params::pop, 12.0f }, { Params::oversampling, 2.0f } } },
        { "Lo-Fi Crush", { { Params::crush, 10.0f }, { Params::heat, 2.0f }, { Params::h1h2, 1.0f }, { Params::oversampling, 0.0f } } },
        { "Wide Pad", { { Params::width, 3.4f }, { Params::airz, 1.8f } } },
        { "Clean Level Trim", { { Params::outputGain, -3.0f }, { Params::heat, 1.0f }, { Params::crush, 0.0f }, { Params::pop, -10.0f } } },
    };

    juce::StringArray expectedFiles;
    for (const auto& p : purposes)
        expectedFiles.add (juce::String (p.name) + ".rcp");
    expectedFiles.sort (false);
    ASSERT_EQ (presetNames(), expectedFiles);
    ASSERT_EQ (factoryPresets().size(), std::size (purposes));

    for (const auto& purpose : purposes)
    {
        SCOPED_TRACE (purpose.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (factoryFolder().getChildFile (juce::String (purpose.name) + ".rcp").loadFileAsData (bytes));

        GuipluginAudioProcessor p;
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (p.parameters->state["Current_Selected_Preset"].toString(), purpose.name);
        EXPECT_FALSE ((bool) p.parameters->state["Preset_Has_Been_Modified"]);

        // Every parameter holds the preset's value, or else its default; none bypasses the strip.
        const auto& preset = *std::find_if (factoryPresets().begin(), factoryPresets().end(),
                                            [&] (auto& f) { return juce::String (f.name) == purpose.name; });
        for (auto* parameter : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto id = ranged->getParameterID();
            float expected = ranged->convertFrom0to1 (ranged->getDefaultValue());
            for (const auto& [presetId, value] : preset.values)
                if (id == presetId)
                    expected = (float) value;
            EXPECT_NEAR (real (p, id), expected, 1.0e-4f) << id;
        }
        for (const auto& [id, value] : purpose.settings)
            EXPECT_NEAR (real (p, id), value, 1.0e-4f) << id;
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
