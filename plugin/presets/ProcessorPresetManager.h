#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/FileQuestion.h"
#include "presets/ModifiedMark.h"

class GuipluginAudioProcessor;

/** Knows the preset folder and writes preset files. A preset file holds exactly the
    processor's saved state. The current preset name and its modified mark live in the
    state tree, so they travel with host projects and inside every preset. */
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
    juce::StringArray presetFiles;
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

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessorPresetManager)
    JUCE_DECLARE_NON_COPYABLE (ProcessorPresetManager)
};
