#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The user's preset folder, where the plug-in keeps its presets (made by the plug-in, with
    the default and factory presets, when missing). */
juce::File userPresetFolder();

/** One folder of presets as a menu shows it: its subfolders in the order the file system
    lists them, then its preset files sorted by their upper-case names. */
struct PresetFolder
{
    juce::String name; // the folder's name without extension
    std::vector<PresetFolder> folders;
    std::vector<juce::File> presets;

    /** The full paths of every preset, depth first: a subfolder's before those that follow it. */
    juce::StringArray paths() const;
};

/** The presets (files ending in the extension, in any case) of a folder and its subfolders. */
PresetFolder listPresetFolder (const juce::File& folder, const juce::String& extension);

/** Reads a whole preset file, refusing anything that is not a plain file of at most
    maximumSize bytes. */
bool readPresetFile (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maximumSize);

/** Writes the bytes beside the target and only then moves them over it, so a failed write
    never loses the file that was there. */
bool replaceFileContent (const juce::File& target, const juce::MemoryBlock& bytes);
