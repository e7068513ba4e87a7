#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The presets a render can load: the factory presets, built into this program, and the
    user's preset files in the folder the plug-in keeps them in (read, never written). */
struct PresetEntry
{
    juce::String name; // as the plug-in's preset box shows it: the file name without extension
    juce::File file;   // none for a factory preset

    bool factory() const { return file == juce::File(); }
    /** "factory preset Drum Bus Glue", or the file's full path. */
    juce::String description() const;
};

namespace PresetCatalog
{
/** The factory presets in their shipping order, then the user's preset files as the preset
    box lists them. */
std::vector<PresetEntry> list();

/** The preset `argument` names: an existing file (a path, relative to the working folder),
    else a user preset, else a factory preset of that name (in any case, spaces around it
    aside). Fills `found`; false with a one-line reason when there is none. */
bool find (const juce::String& argument, PresetEntry& found, juce::String& error);

/** The bytes of the preset, checked to be a loadable state; false with a one-line reason. */
bool load (const PresetEntry& preset, juce::MemoryBlock& bytes, juce::String& error);

/** One line a preset: "factory  Drum Bus Glue", "user     Mine   /home/me/.../Mine.rcp". */
juce::String describe (const std::vector<PresetEntry>& presets);

/** The list as JSON: { "presets": [ { "name", "kind": "factory" | "user", "file" } ] }. */
juce::var toJson (const std::vector<PresetEntry>& presets);
} // namespace PresetCatalog
