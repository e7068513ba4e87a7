#include "presets/FactoryPresets.h"

const char* const factoryFolderName = "Factory";

const std::vector<FactoryPreset>& factoryPresets()
{
    // Values chosen by rendering program material through each (scripts/measure-presets.sh).
    static const std::vector<FactoryPreset> presets {
        { "Drum Bus Glue", { { "knob5", 18.0 }, { "knob6", 2.0 }, { "knob4", 1.3 }, { "knob9", 1.4 },
                             { "knob10", 1.3 }, { "knob3", 30.0 }, { "knob7", -5.0 }, { "os", 1.0 } } },
        { "Vocal Presence", { { "knob3", 80.0 }, { "knob5", 16.0 }, { "knob6", 1.0 }, { "knob4", 1.2 },
                              { "knob10", 2.2 }, { "knob7", -2.0 }, { "os", 1.0 } } },
        { "Bass Weight", { { "knob3", 25.0 }, { "knob9", 2.0 }, { "knob8", 0.0 }, { "knob5", 14.0 },
                           { "knob4", 1.4 }, { "knob11", 1.6 }, { "knob7", -7.0 }, { "os", 1.0 } } },
        { "Parallel Smash", { { "knob1", 40.0 }, { "knob5", 30.0 }, { "knob6", 8.0 }, { "knob4", 1.8 },
                              { "knob7", -5.0 }, { "os", 1.0 } } },
        { "Master Bus Polish", { { "knob5", 12.0 }, { "knob7", -2.5 }, { "knob9", 1.15 }, { "knob10", 1.25 },
                                 { "knob11", 2.5 }, { "os", 2.0 } } },
        { "Lo-Fi Crush", { { "knob6", 10.0 }, { "knob4", 2.0 }, { "H1H2 power", 1.0 }, { "knob3", 80.0 },
                           { "knob5", 20.0 }, { "knob7", -8.0 } } },
        { "Wide Pad", { { "knob11", 3.4 }, { "knob10", 1.8 }, { "knob5", 6.0 }, { "knob3", 40.0 }, { "os", 1.0 } } },
        { "Clean Level Trim", { { "knob7", -3.0 } } },
    };
    return presets;
}

bool writeFactoryPresets (const juce::File& folder, const juce::ValueTree& defaults, const juce::String& extension)
{
    if (folder.exists() || ! folder.createDirectory())
        return false;

    for (const auto& preset : factoryPresets())
    {
        const auto file = folder.getChildFile (juce::String (preset.name) + extension);
        if (file.exists())
            continue;

        auto tree = defaults.createCopy();
        tree.setProperty ("Current_Selected_Preset", juce::String (preset.name), nullptr);
        tree.setProperty ("Preset_Has_Been_Modified", false, nullptr);

        for (const auto& [id, value] : preset.values)
        {
            auto child = tree.getChildWithProperty ("id", juce::String (id));
            jassert (child.isValid());
            child.setProperty ("value", value, nullptr);
        }

        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);
        file.replaceWithData (stream.getData(), stream.getDataSize());
    }

    return true;
}
