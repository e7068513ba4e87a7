#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

/** The presets that ship with the plug-in, each a set of real parameter values on top of
    the defaults. They are written once, as ordinary preset files, into the "Factory"
    subfolder of the preset folder; from then on they belong to the user. */
struct FactoryPreset
{
    const char* name;
    std::vector<std::pair<const char*, double>> values; // parameter ID, real value
};

const std::vector<FactoryPreset>& factoryPresets();

/** The folder's name inside the preset folder. */
extern const char* const factoryFolderName;

/** A factory preset as the bytes of its preset file: `defaults` (see writeFactoryPresets) with
    its values, its name and an unmodified mark. */
juce::MemoryBlock factoryPresetFile (const FactoryPreset& preset, const juce::ValueTree& defaults);

/** Writes every factory preset into `folder`, which is created. `defaults` is a state tree
    of a fresh instance (with a "PARAM" child per parameter). Existing files are never replaced. Returns
    false if the folder already existed, in which case nothing is written: a factory preset
    the user deleted stays deleted. */
bool writeFactoryPresets (const juce::File& folder, const juce::ValueTree& defaults, const juce::String& extension);
