/*
 * Holds the shipped preset table and turns each entry into preset-file bytes: a copy of a default
 * state tree with some parameter values, the preset's name and an unmodified mark, written out
 * with ValueTree::writeToStream. writeFactoryPresets writes every entry into a folder, but only a
 * folder it has just created itself. The table is a function-local static, built on the first call
 * and shared by every later call.
 */
#include "presets/FactoryPresets.h"
#include "state/ParameterIds.h"

const char* const factoryFolderName = "Factory";

const std::vector<FactoryPreset>& factoryPresets()
{
    // Values chosen by rendering program material through each (scripts/measure/measure-presets.sh).
    // clang-format off
    static const std::vector<FactoryPreset> presets {
        { "Drum Bus Glue", { { Params::pop, 18.0 }, { Params::crush, 2.0 }, { Params::heat, 1.3 }, { Params::thump, 1.4 },
                             { Params::airz, 1.3 }, { Params::mudCut, 30.0 }, { Params::outputGain, -5.0 }, { Params::oversampling, 1.0 } } },
        { "Vocal Presence", { { Params::mudCut, 80.0 }, { Params::pop, 16.0 }, { Params::crush, 1.0 }, { Params::heat, 1.2 },
                              { Params::airz, 2.2 }, { Params::outputGain, -2.0 }, { Params::oversampling, 1.0 } } },
        { "Bass Weight", { { Params::mudCut, 25.0 }, { Params::thump, 2.0 }, { Params::boom, 0.0 }, { Params::pop, 14.0 },
                           { Params::heat, 1.4 }, { Params::width, 1.6 }, { Params::outputGain, -7.0 }, { Params::oversampling, 1.0 } } },
        { "Parallel Smash", { { Params::wetDry, 40.0 }, { Params::pop, 30.0 }, { Params::crush, 8.0 }, { Params::heat, 1.8 },
                              { Params::outputGain, -5.0 }, { Params::oversampling, 1.0 } } },
        { "Master Bus Polish", { { Params::pop, 12.0 }, { Params::outputGain, -2.5 }, { Params::thump, 1.15 }, { Params::airz, 1.25 },
                                 { Params::width, 2.5 }, { Params::oversampling, 2.0 } } },
        { "Lo-Fi Crush", { { Params::crush, 10.0 }, { Params::heat, 2.0 }, { Params::h1h2, 1.0 }, { Params::mudCut, 80.0 },
                           { Params::pop, 20.0 }, { Params::outputGain, -8.0 } } },
        { "Wide Pad", { { Params::width, 3.4 }, { Params::airz, 1.8 }, { Params::pop, 6.0 }, { Params::mudCut, 40.0 }, { Params::oversampling, 1.0 } } },
        { "Clean Level Trim", { { Params::outputGain, -3.0 } } },
    };
    // clang-format on
    return presets;
}

juce::MemoryBlock factoryPresetFile (const FactoryPreset& preset, const juce::ValueTree& defaults)
{
    // Works on a copy, so the caller's defaults tree stays unchanged and can serve every preset in
    // turn.
    auto tree = defaults.createCopy();
    tree.setProperty ("Current_Selected_Preset", juce::String (preset.name), nullptr);
    // The file opens as this preset, unmodified, whatever the defaults tree carried in these two
    // properties.
    tree.setProperty ("Preset_Has_Been_Modified", false, nullptr);

    for (const auto& [id, value] : preset.values)
    {
        // Each parameter is a child whose "id" property is the parameter ID; only debug builds
        // check that the ID exists in the defaults.
        auto child = tree.getChildWithProperty ("id", juce::String (id));
        jassert (child.isValid());
        child.setProperty ("value", value, nullptr);
    }

    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

bool writeFactoryPresets (const juce::File& folder, const juce::ValueTree& defaults, const juce::String& extension)
{
    // An existing folder means the presets were written before, so nothing is added back; a folder
    // that cannot be created also writes nothing.
    if (folder.exists() || ! folder.createDirectory())
        return false;

    for (const auto& preset : factoryPresets())
    {
        const auto file = folder.getChildFile (juce::String (preset.name) + extension);
        // A file of the same name is kept as it is, never replaced.
        if (file.exists())
            continue;

        const auto bytes = factoryPresetFile (preset, defaults);
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Reports that the folder was created, not that each file was written.
    return true;
}
