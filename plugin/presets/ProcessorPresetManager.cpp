/*
 * Keeps presets as files that hold exactly the processor's saved state, while the current preset's
 * name and its modified mark live as properties of the parameter state tree. The constructor makes
 * sure the folder, a "Default" preset and the factory presets exist. Saves go through writePreset,
 * either at once or after askForFile answers. Those callbacks hold a weak reference, so they do
 * nothing once the manager is gone. Loads go through setStateInformation under the processor's
 * stateLock. The presetFiles list, filled by refreshPresetList, is the index space that
 * loadPresetAt, deletePresetAt, stepFrom and currentPresetIndex all share.
 */
#include "presets/ProcessorPresetManager.h"

#include "PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

#include <optional>

namespace
{
// Tells an absent property apart from one that is present, so putBack can restore the tree's exact
// earlier condition.
std::optional<juce::var> propertyOf (const juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree.hasProperty (id))
        return tree[id];

    return std::nullopt;
}

// A property that was absent before is removed rather than set, so a failed save leaves the tree
// as it was.
void putBack (juce::ValueTree& tree, juce::ValueTree::Listener* excludedListener,
              const juce::Identifier& id, const std::optional<juce::var>& previous)
{
    if (previous.has_value())
        tree.setPropertyExcludingListener (excludedListener, id, *previous, nullptr);
    else
        tree.removeProperty (id, nullptr);
}
} // namespace

ProcessorPresetManager::ProcessorPresetManager (GuipluginAudioProcessor& owner,
                                                juce::AudioProcessorValueTreeState* state,
                                                const juce::File& directory,
                                                const juce::String& extension)
    : processor (owner), parameters (state), presetDirectory (directory), presetExtension (extension)
{
    if (! presetDirectory.exists())
        presetDirectory.createDirectory();

    // A ValueTree is a shared handle, so these properties are written into the parameters' own
    // state.
    auto tree = parameters->state;
    tree.setProperty (currentPresetId, "Default", nullptr);
    tree.setProperty (presetModifiedId, false, nullptr);
    // The parameter state writes every value into the tree the first time its timer runs;
    // done here, that first write is no change for the mark to see.
    parameters->copyState();
    modifiedMark = std::make_unique<ModifiedMark> (parameters->state, presetModifiedId, currentPresetId, processor.stateLock);

    const auto defaultFile = presetDirectory.getChildFile ("Default" + presetExtension);

    // With a non-empty file the save is written at once, without asking; a null excluded listener
    // means every listener hears the change.
    if (! defaultFile.existsAsFile())
        savePresetInternal (nullptr, defaultFile);

    // Only into a new "Factory" folder: a factory preset the user deleted or changed stays so.
    if (presetDirectory.isDirectory())
        writeFactoryPresets (presetDirectory.getChildFile (factoryFolderName), parameters->copyState(), presetExtension);
}

juce::File ProcessorPresetManager::suggestNewPresetFile() const
{
    auto candidate = presetDirectory.getChildFile ("New Preset" + presetExtension);

    // For example, with "New Preset" taken, the names tried are "New Preset(2)", then "New
    // Preset(3)" and so on; exists() also counts folders of that name.
    for (int n = 2; candidate.exists(); ++n)
        candidate = presetDirectory.getChildFile ("New Preset(" + juce::String (n) + ")" + presetExtension);

    return candidate;
}

void ProcessorPresetManager::savePresetInternal (juce::ValueTree::Listener* excludedListener, juce::File file,
                                                 std::function<void()> afterwards)
{
    if (file != juce::File())
    {
        writePreset (excludedListener, file);
        if (afterwards)
            afterwards();
        return;
    }

    // Kept in a member rather than captured, so forgetListener can clear it while the user has yet
    // to answer.
    listenerOfPendingSave = excludedListener;
    const juce::WeakReference<ProcessorPresetManager> manager (this);

    // The end of a save, once the user has chosen (an empty file: cancelled, nothing changes).
    auto finish = [manager, afterwards] (const juce::File& chosen) {
        if (manager == nullptr)
            return;

        if (chosen != juce::File())
            manager->writePreset (manager->listenerOfPendingSave, chosen);

        if (afterwards)
            afterwards();
    };

    askForFile ({ FileQuestion::Kind::save, "Choose output file location...", suggestNewPresetFile(), "*" + presetExtension },
                [manager, finish] (const juce::File& chosen) {
                    if (manager == nullptr)
                        return;

                    // The preset menu lists only files with the extension.
                    const auto target = chosen == juce::File() ? chosen : manager->withPresetExtension (chosen);

                    if (! target.existsAsFile())
                        return finish (target);

                    // finish receives whatever file this answer gives; an empty one is treated as
                    // cancelled.
                    manager->askForFile ({ FileQuestion::Kind::overwrite, "File already exists", target, "*" + manager->presetExtension },
                                         finish);
                });
}

void ProcessorPresetManager::forgetListener (juce::ValueTree::Listener* listener) noexcept
{
    if (listenerOfPendingSave == listener)
        listenerOfPendingSave = nullptr;
}

juce::File ProcessorPresetManager::withPresetExtension (const juce::File& file) const
{
    // With the extension ".rcp", "Bass.RCP" is kept as it is, while "Bass" becomes "Bass.rcp" in
    // the same folder.
    if (file.getFileName().endsWithIgnoreCase (presetExtension))
        return file;

    return file.getSiblingFile (file.getFileName() + presetExtension);
}

void ProcessorPresetManager::writePreset (juce::ValueTree::Listener* excludedListener, const juce::File& file)
{
    // The lock covers the copy, the property changes and getStateInformation, so the bytes written
    // carry the same name and mark as the tree.
    const juce::ScopedLock stateAccess (processor.stateLock);

    // Mirror pending parameter changes into the tree first: mirrored later, inside
    // getStateInformation, they would mark the preset modified again on their way into the file.
    parameters->copyState();

    auto tree = parameters->state;
    const auto previousName = propertyOf (tree, currentPresetId);
    const auto previousModified = propertyOf (tree, presetModifiedId);

    // These are set before getStateInformation so the file itself records the saved name,
    // unmodified.
    tree.setPropertyExcludingListener (excludedListener, currentPresetId,
                                       file.getFileNameWithoutExtension(), nullptr);
    tree.setPropertyExcludingListener (excludedListener, presetModifiedId, false, nullptr);

    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);

    // A preset that did not reach the disk must not be shown as saved.
    if (bytes.isEmpty() || ! replaceFileContent (file, bytes))
    {
        putBack (tree, excludedListener, currentPresetId, previousName);
        putBack (tree, excludedListener, presetModifiedId, previousModified);
        return;
    }

    // Reached only after the bytes are on disk.
    currentPresetFile = file;
}

PresetFolder ProcessorPresetManager::refreshPresetList()
{
    auto listed = listPresetFolder (presetDirectory, presetExtension);
    presetFiles = listed.paths();
    return listed;
}

bool ProcessorPresetManager::loadPreset (const juce::File& file)
{
    // The ScopedValueSetter resets loading when the method returns, including the early return.
    const juce::ScopedValueSetter<bool> settingState (loading, true);
    const juce::ScopedLock stateAccess (processor.stateLock);
    // ValueTree equality compares the shared object, not its values, so the later test shows
    // whether setStateInformation replaced the state.
    const auto previousState = parameters->state;
    juce::MemoryBlock bytes;

    if (readPresetFile (file, bytes, maximumPresetFileSize))
        processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));

    if (parameters->state == previousState)
        return false;

    currentPresetFile = file;
    return true;
}

void ProcessorPresetManager::loadPresetAt (int index, std::function<void (bool)> done)
{
    // An index outside presetFiles gives an empty path, which does not exist, so the user is asked
    // instead.
    const juce::File file (presetFiles[index]);

    if (file.existsAsFile())
    {
        const bool loaded = loadPreset (file);
        if (done)
            done (loaded);
        return;
    }

    askForFile ({ FileQuestion::Kind::open, "Choose preset...", presetDirectory, "*" + presetExtension },
                [manager = juce::WeakReference<ProcessorPresetManager> (this), done] (const juce::File& chosen) {
                    if (manager == nullptr)
                        return;
                    const bool loaded = manager->loadPreset (chosen);
                    if (done)
                        done (loaded);
                });
}

bool ProcessorPresetManager::deletePresetAt (int index)
{
    if (! juce::isPositiveAndBelow (index, presetFiles.size()))
        return false;

    const juce::File file (presetFiles[index]);

    // A preset still on disk keeps its name and modified mark.
    if (! file.existsAsFile() || ! file.deleteFile())
        return false;

    // Later entries move down by one; their indices change with this.
    presetFiles.remove (index);

    const juce::ScopedLock stateAccess (processor.stateLock);
    auto tree = parameters->state;
    tree.setProperty (presetModifiedId, false, nullptr);
    tree.setProperty (currentPresetId, juce::String(), nullptr);
    return true;
}

int ProcessorPresetManager::stepFrom (int index, int step) const noexcept
{
    const int count = presetFiles.size();

    if (count == 0)
        return -1;

    // With 5 presets and step -1: from 0 the result is 4, from 3 it is 2, and from -1 or any index
    // beyond the list it is 4.
    if (step < 0)
        return (index <= 0 || index > count ? count : index) - 1;

    // Any step of 0 or more counts as +1: with 5 presets, 4 goes to 0 and -1 goes to 0.
    return (juce::jmax (-1, index) + 1) % count;
}

int ProcessorPresetManager::currentPresetIndex() const
{
    const auto tree = parameters->state;

    // A modified preset has no index, so stepping from it goes to the first or the last preset.
    if (static_cast<bool> (tree[presetModifiedId]))
        return -1;

    const auto name = tree[currentPresetId].toString();
    const auto own = presetFiles.indexOf (currentPresetFile.getFullPathName());

    // Other folders may hold presets of the same name; the file saved or loaded last is the
    // current preset's.
    if (own >= 0 && currentPresetFile.getFileNameWithoutExtension() == name)
        return own;

    // This is the fallback when the last saved or loaded file is not listed or has another name:
    // the first listed file with the current name wins.
    for (int i = 0; i < presetFiles.size(); ++i)
        if (juce::File (presetFiles[i]).getFileNameWithoutExtension() == name)
            return i;

    return -1;
}

void ProcessorPresetManager::stepPreset (int step)
{
    const auto index = stepFrom (currentPresetIndex(), step);

    // stepFrom returns -1 only for an empty list.
    if (index >= 0)
        loadPresetAt (index);
}
