#include "presets/ProcessorPresetManager.h"

#include "PluginProcessor.h"
#include "presets/FactoryPresets.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace
{
// Deep enough for any sensible folder layout, shallow enough that a folder linking back to
// one of its parents cannot make a listing run away.
constexpr int maximumFolderDepth = 8;

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toRawUTF8()), error);
}

/** Reads a whole preset file, refusing anything that is not a plain file of sane size. */
bool readPresetFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    constexpr auto maximumSize = ProcessorPresetManager::maximumPresetFileSize;

    // A FIFO or device in the preset folder would block or never end; a huge file is no preset.
    if (! isRegularFile (file) || file.getSize() > maximumSize)
        return false;

    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return false;

    // One byte more than allowed tells a file that grew after its size was taken.
    stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (maximumSize + 1));

    return stream.getStatus().wasOk() && ! bytes.isEmpty() && static_cast<juce::int64> (bytes.getSize()) <= maximumSize;
}

ProcessorPresetManager::PresetFolder listFolder (const juce::File& folder, const juce::String& extension, int depth)
{
    ProcessorPresetManager::PresetFolder listed { folder.getFileNameWithoutExtension(), {}, {} };
    const auto sortKey = [] (const juce::File& f) { return f.getFullPathName().toUpperCase(); };

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();

        if (entry.isDirectory())
        {
            if (depth < maximumFolderDepth)
                listed.folders.push_back (listFolder (file, extension, depth + 1));
        }
        else if (file.getFileName().endsWithIgnoreCase (extension))
        {
            // Upper bound keeps files whose names differ only in case in listing order.
            const auto key = sortKey (file);
            const auto place = std::upper_bound (listed.presets.begin(), listed.presets.end(), key,
                                                 [&] (const juce::String& k, const juce::File& f) { return k < sortKey (f); });
            listed.presets.insert (place, file);
        }
    }

    return listed;
}

void addPaths (const ProcessorPresetManager::PresetFolder& folder, juce::StringArray& paths)
{
    for (const auto& sub : folder.folders)
        addPaths (sub, paths);
    for (const auto& file : folder.presets)
        paths.add (file.getFullPathName());
}

/** Writes the bytes beside the target and only then moves them over it, so a failed
    write never loses the file that was there. */
bool replaceFileContent (const juce::File& target, const juce::MemoryBlock& bytes)
{
    // The temporary name does not end in the preset extension, so a save cut short by a
    // crash leaves nothing that the preset menu would list.
    const juce::TemporaryFile temporary (target, target.getParentDirectory()
                                                     .getNonexistentChildFile ("." + target.getFileName(), ".part", false));
    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);

        if (stream.failedToOpen() || ! stream.write (bytes.getData(), bytes.getSize()))
            return false;

        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    // A short write (full disk, file-size limit) leaves the stream's status clean; only
    // the size on disk tells.
    return temporary.getFile().getSize() == static_cast<juce::int64> (bytes.getSize())
           && temporary.overwriteTargetFileWithTemporary();
}

std::optional<juce::var> propertyOf (const juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree.hasProperty (id))
        return tree[id];

    return std::nullopt;
}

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

    auto tree = parameters->state;
    tree.setProperty (currentPresetId, "Default", nullptr);
    tree.setProperty (presetModifiedId, false, nullptr);
    // The parameter state writes every value into the tree the first time its timer runs;
    // done here, that first write is no change for the mark to see.
    parameters->copyState();
    modifiedMark = std::make_unique<ModifiedMark> (parameters->state, presetModifiedId, currentPresetId, processor.stateLock);

    const auto defaultFile = presetDirectory.getChildFile ("Default" + presetExtension);

    if (! defaultFile.existsAsFile())
        savePresetInternal (nullptr, defaultFile);

    // Only into a new "Factory" folder: a factory preset the user deleted or changed stays so.
    if (presetDirectory.isDirectory())
        writeFactoryPresets (presetDirectory.getChildFile (factoryFolderName), parameters->copyState(), presetExtension);
}

juce::File ProcessorPresetManager::suggestNewPresetFile() const
{
    auto candidate = presetDirectory.getChildFile ("New Preset" + presetExtension);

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
    if (file.getFileName().endsWithIgnoreCase (presetExtension))
        return file;

    return file.getSiblingFile (file.getFileName() + presetExtension);
}

void ProcessorPresetManager::writePreset (juce::ValueTree::Listener* excludedListener, const juce::File& file)
{
    const juce::ScopedLock stateAccess (processor.stateLock);

    // Mirror pending parameter changes into the tree first: mirrored later, inside
    // getStateInformation, they would mark the preset modified again on their way into the file.
    parameters->copyState();

    auto tree = parameters->state;
    const auto previousName = propertyOf (tree, currentPresetId);
    const auto previousModified = propertyOf (tree, presetModifiedId);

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

    currentPresetFile = file;
}

ProcessorPresetManager::PresetFolder ProcessorPresetManager::refreshPresetList()
{
    auto listed = listFolder (presetDirectory, presetExtension, 0);
    presetFiles.clear();
    addPaths (listed, presetFiles);
    return listed;
}

bool ProcessorPresetManager::loadPreset (const juce::File& file)
{
    const juce::ScopedValueSetter<bool> settingState (loading, true);
    const juce::ScopedLock stateAccess (processor.stateLock);
    const auto previousState = parameters->state;
    juce::MemoryBlock bytes;

    if (readPresetFile (file, bytes))
        processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));

    if (parameters->state == previousState)
        return false;

    currentPresetFile = file;
    return true;
}

void ProcessorPresetManager::loadPresetAt (int index, std::function<void (bool)> done)
{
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

    if (step < 0)
        return (index <= 0 || index > count ? count : index) - 1;

    return (juce::jmax (-1, index) + 1) % count;
}

int ProcessorPresetManager::currentPresetIndex() const
{
    const auto tree = parameters->state;

    if (static_cast<bool> (tree[presetModifiedId]))
        return -1;

    const auto name = tree[currentPresetId].toString();
    const auto own = presetFiles.indexOf (currentPresetFile.getFullPathName());

    // Other folders may hold presets of the same name; the file saved or loaded last is the
    // current preset's.
    if (own >= 0 && currentPresetFile.getFileNameWithoutExtension() == name)
        return own;

    for (int i = 0; i < presetFiles.size(); ++i)
        if (juce::File (presetFiles[i]).getFileNameWithoutExtension() == name)
            return i;

    return -1;
}

void ProcessorPresetManager::stepPreset (int step)
{
    const auto index = stepFrom (currentPresetIndex(), step);

    if (index >= 0)
        loadPresetAt (index);
}
