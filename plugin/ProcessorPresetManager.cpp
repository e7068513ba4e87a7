/*
 * Keeps preset files in one folder and marks the state tree with the current preset's name and
 * whether it has changed since. The constructor makes sure the folder and a Default preset file
 * exist. savePresetInternal asks for a file when none is given, names the current preset after
 * that file and clears the modified mark. It then writes the processor's state through a temporary
 * file.
 */
#include "ProcessorPresetManager.h"

#include "PluginProcessor.h"

ProcessorPresetManager::ProcessorPresetManager (GuipluginAudioProcessor& owner,
                                                juce::AudioProcessorValueTreeState* state,
                                                const juce::File& directory,
                                                const juce::String& extension)
    : processor (owner), parameters (state), presetDirectory (directory), presetExtension (extension)
{
    if (! presetDirectory.exists())
        presetDirectory.createDirectory();

    // ValueTree copies share one underlying tree, so these properties land on the parameters' own
    // state.
    auto tree = parameters->state;
    tree.setProperty (currentPresetId, "Default", nullptr);
    tree.setProperty (presetModifiedId, false, nullptr);

    const auto defaultFile = presetDirectory.getChildFile ("Default" + presetExtension);

    // Passing a real file skips the save dialog, so this runs silently at construction.
    if (! defaultFile.existsAsFile())
        savePresetInternal (nullptr, defaultFile);
}

juce::File ProcessorPresetManager::suggestNewPresetFile() const
{
    auto candidate = presetDirectory.getChildFile ("New Preset" + presetExtension);

    // Counts up until a free name is found: New Preset, then New Preset(2), New Preset(3) and so
    // on.
    for (int n = 2; candidate.exists(); ++n)
        candidate = presetDirectory.getChildFile ("New Preset(" + juce::String (n) + ")" + presetExtension);

    return candidate;
}

void ProcessorPresetManager::savePresetInternal (juce::ValueTree::Listener* excludedListener, juce::File file)
{
    if (file == juce::File())
    {
        file = askForFile ({ FileQuestion::Kind::save, "Choose output file location...",
                             suggestNewPresetFile(), "*" + presetExtension });

        // A cancelled dialog leaves the name, the modified mark and the folder as they were.
        if (file == juce::File())
            return;
    }

    auto tree = parameters->state;
    // The excluded listener does not hear these two property changes; every other listener does.
    tree.setPropertyExcludingListener (excludedListener, currentPresetId,
                                       file.getFileNameWithoutExtension(), nullptr);
    tree.setPropertyExcludingListener (excludedListener, presetModifiedId, false, nullptr);

    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);

    if (bytes.isEmpty())
        return;

    // Write the whole stream beside the target first and only then replace the old file,
    // so a failed write never loses the preset that was there.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    bool written = false;

    if (auto stream = std::unique_ptr<juce::FileOutputStream> (temporary.getFile().createOutputStream (16384)))
    {
        written = stream->write (bytes.getData(), bytes.getSize());
        stream->flush();
        // A stream that reports an error after flushing counts as not written, so the temporary is
        // never moved over the target.
        written = written && stream->getStatus().wasOk();
    }

    if (written)
        temporary.overwriteTargetFileWithTemporary();
}
