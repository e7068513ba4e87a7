/*
 * Gathers the presets a render can use and turns a command-line argument into one of them. The
 * list puts the built-in factory presets first, then every preset file found, depth first, under
 * the user's preset folder. find searches that list, and load turns the entry it picks into state
 * bytes: built for a factory preset, read from disk and checked for a user one. describe and
 * toJson print the same list for --list-presets.
 */
#include "PresetCatalog.h"

#include "PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "state/StateStream.h"

namespace
{
const juce::String extension (".rcp");
// User preset files larger than 16 MiB are refused by their size, without being read into memory.
constexpr juce::int64 maximumPresetBytes = 16 * 1024 * 1024;

// An exact, case-sensitive match; load calls it only with names that list() took from
// factoryPresets(), so such a name is found there.
const FactoryPreset* factoryPreset (const juce::String& name)
{
    for (const auto& preset : factoryPresets())
        if (name == preset.name)
            return &preset;
    return nullptr;
}

// At every level the sub-folders come before the folder's own files, so nested presets are listed
// ahead of the files beside them.
void addFolder (const PresetFolder& folder, std::vector<PresetEntry>& presets)
{
    for (const auto& sub : folder.folders)
        addFolder (sub, presets);
    for (const auto& file : folder.presets)
        presets.push_back ({ file.getFileNameWithoutExtension(), file });
}
} // namespace

juce::String PresetEntry::description() const
{
    return factory() ? "factory preset " + name : file.getFullPathName();
}

std::vector<PresetEntry> PresetCatalog::list()
{
    std::vector<PresetEntry> presets;
    for (const auto& preset : factoryPresets())
        presets.push_back ({ preset.name, {} });

    // Listing a folder that is not there creates nothing.
    if (const auto folder = userPresetFolder(); folder.isDirectory())
        addFolder (listPresetFolder (folder, extension), presets);
    return presets;
}

bool PresetCatalog::find (const juce::String& argument, PresetEntry& found, juce::String& error)
{
    // An absolute argument stays as given, and a relative one is taken from the working folder. A
    // folder does not count, since existsAsFile is false for it.
    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
    if (path.existsAsFile())
        return (found = { path.getFileNameWithoutExtension(), path }), true;

    // The user's own presets first: they are what the plug-in's preset box loads by that name.
    const auto name = argument.trim();
    const auto all = list();
    // Two passes over the same list: user entries (factory() false) in the first, factory ones in
    // the second, so a user file named like a factory preset wins. Within a pass, the first match
    // in list order is taken.
    for (const bool factory : { false, true })
        for (const auto& preset : all)
            if (preset.factory() == factory && preset.name.equalsIgnoreCase (name))
                return (found = preset), true;

    error = "preset not found: " + argument + " (neither a file nor a preset's name; see --list-presets)";
    return false;
}

bool PresetCatalog::load (const PresetEntry& preset, juce::MemoryBlock& bytes, juce::String& error)
{
    if (preset.factory())
    {
        GuipluginAudioProcessor fresh (GuipluginAudioProcessor::Presets::none);
        // A factory preset's bytes are made from a newly built processor's parameter state; they
        // do not go through the readStateStream check that a user file gets.
        bytes = factoryPresetFile (*factoryPreset (preset.name), fresh.parameters->copyState());
        return true;
    }

    const auto& file = preset.file;
    if (file.getSize() > maximumPresetBytes)
        return (error = "preset too large to be a preset: " + file.getFullPathName()), false;
    if (! file.loadFileAsData (bytes))
        return (error = "cannot read preset: " + file.getFullPathName()), false;

    juce::String problem;
    // Only validity is checked: the bytes handed back are the file as read, and the parsed state
    // is dropped.
    if (! readStateStream (bytes.getData(), bytes.getSize(), problem).isValid())
        return (error = "cannot load preset " + file.getFullPathName() + ": " + problem), false;
    return true;
}

juce::String PresetCatalog::describe (const std::vector<PresetEntry>& presets)
{
    // Names are padded to the longest name, factory names included, and to at least 4 characters.
    // With "Mine" and "Drum Bus Glue", every user name is padded to 13.
    int width = 4;
    for (const auto& preset : presets)
        width = juce::jmax (width, preset.name.length());

    juce::String text;
    for (const auto& preset : presets)
        text << (preset.factory() ? "factory  " : "user     ")
             << (preset.factory() ? preset.name : preset.name.paddedRight (' ', width) + "  " + preset.file.getFullPathName()) << "\n";
    return text;
}

juce::var PresetCatalog::toJson (const std::vector<PresetEntry>& presets)
{
    juce::Array<juce::var> entries;
    for (const auto& preset : presets)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", preset.name);
        entry->setProperty ("kind", preset.factory() ? "factory" : "user");
        // A factory entry gets "file": null, so every entry carries the same three keys.
        entry->setProperty ("file", preset.factory() ? juce::var() : juce::var (preset.file.getFullPathName()));
        entries.add (juce::var (entry));
    }
    auto* document = new juce::DynamicObject();
    document->setProperty ("program", "tarvo2-render");
    document->setProperty ("presets", entries);
    return juce::var (document);
}
