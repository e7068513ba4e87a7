#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/FileQuestion.h"
#include "presets/ModifiedMark.h"
#include "presets/PresetFiles.h"

class GuipluginAudioProcessor;

/** Owns the presets: lists the preset folder, loads, saves, deletes and steps through its
    files, with or without an editor. A preset file holds exactly the processor's saved state.
    The current preset name and its modified mark live in the state tree, so they travel with
    host projects and inside every preset; the preset box shows them. */
class ProcessorPresetManager
{
public:
    ProcessorPresetManager (GuipluginAudioProcessor& owner,
                            juce::AudioProcessorValueTreeState* state,
                            const juce::File& directory,
                            const juce::String& extension);

    /** Saves the current state as a preset. With an empty file the user is asked for one, and
        the save happens once answered: a name without the preset extension gets it, and the
        user is asked before an existing file is overwritten. If the user cancels, or the file
        cannot be written, nothing changes: the old file stays whole and the name and modified
        mark keep their values. `excludedListener` is not told about the name and
        modified-mark changes the save makes. `afterwards` runs once the save is done or
        cancelled, unless the manager is gone by then. */
    void savePresetInternal (juce::ValueTree::Listener* excludedListener, juce::File file,
                             std::function<void()> afterwards = {});

    /** Lists the preset folder again; presetFiles then holds its presets in the listing's
        order, depth first (a subfolder's presets before those that follow it). */
    PresetFolder refreshPresetList();

    /** Loads a preset file: its bytes become the processor's state. A file that cannot be
        loaded changes nothing; returns whether the state changed. */
    bool loadPreset (const juce::File& file);

    /** Loads presetFiles[index]. When that file is gone the user is asked for one, and the
        load happens once answered; `done` is told whether a preset was loaded. */
    void loadPresetAt (int index, std::function<void (bool loaded)> done = {});

    /** Deletes presetFiles[index]; once it is gone, the preset name is cleared and the mark
        taken off. Returns whether the file was deleted (a file that stays keeps both). */
    bool deletePresetAt (int index);

    /** The index of presetFiles one step (+1 or -1) from `index`, wrapping around at both
        ends; from -1 (no preset), next is the first and previous the last. -1 when there are
        no presets. */
    int stepFrom (int index, int step) const noexcept;

    /** The index of the current preset in presetFiles: the file saved or loaded last, else
        the first of the current name; -1 while the preset is marked modified or not listed. */
    int currentPresetIndex() const;

    /** Loads the preset one step (+1 or -1) from the current one. */
    void stepPreset (int step);

    /** Whether a load is setting the state: what changes meanwhile is the preset's own. */
    bool isLoadingPreset() const noexcept { return loading; }

    /** Preset files above this size are refused without being read. */
    static constexpr juce::int64 maximumPresetFileSize = 16 * 1024 * 1024;

    /** A listener about to go away is no longer excluded from a save still waiting for the
        user's answer. */
    void forgetListener (juce::ValueTree::Listener* listener) noexcept;

    /** The file with the preset extension added, unless its name ends in it already (in any case). */
    juce::File withPresetExtension (const juce::File& file) const;

    /** "New Preset.rcp", or the first free "New Preset(n).rcp" in the preset folder. */
    juce::File suggestNewPresetFile() const;

    GuipluginAudioProcessor& processor;
    juce::AudioProcessorValueTreeState* parameters;
    const juce::Identifier presetModifiedId { "Preset_Has_Been_Modified" };
    const juce::Identifier currentPresetId { "Current_Selected_Preset" };
    juce::StringArray presetFiles; // full paths, in the order of refreshPresetList
    juce::File presetDirectory;
    juce::String presetExtension;

    /** The file the current preset was last saved to or loaded from, so that the preset box
        shows that one where folders hold presets of the same name. */
    juce::File currentPresetFile;

    /** How this manager, and the preset box on it, ask the user for files. */
    FileAsker askForFile = defaultFileAsker();

    /** Sets the modified mark when a parameter changes, with or without an editor. */
    std::unique_ptr<ModifiedMark> modifiedMark;

private:
    void writePreset (juce::ValueTree::Listener* excludedListener, const juce::File& file);

    juce::ValueTree::Listener* listenerOfPendingSave = nullptr;
    bool loading = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessorPresetManager)
    JUCE_DECLARE_NON_COPYABLE (ProcessorPresetManager)
};
