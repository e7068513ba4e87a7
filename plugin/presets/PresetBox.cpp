#include "presets/PresetBox.h"

#include "PluginProcessor.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace
{
// Deep enough for any sensible folder layout, shallow enough that a folder linking back to
// one of its parents cannot make the menu build run away.
constexpr int maximumFolderDepth = 8;

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toRawUTF8()), error);
}

/** Reads a whole preset file, refusing anything that is not a plain file of sane size. */
bool readPresetFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    // A FIFO or device in the preset folder would block or never end; a huge file is no preset.
    if (! isRegularFile (file) || file.getSize() > PresetBox::maximumPresetFileSize)
        return false;

    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return false;

    // One byte more than allowed tells a file that grew after its size was taken.
    stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (PresetBox::maximumPresetFileSize + 1));

    return stream.getStatus().wasOk()
           && ! bytes.isEmpty()
           && static_cast<juce::int64> (bytes.getSize()) <= PresetBox::maximumPresetFileSize;
}
} // namespace

PresetBox::PresetBox (ProcessorPresetManager& manager)
    : presetManager (manager),
      presetDirectory (manager.presetDirectory),
      presetExtension (manager.presetExtension)
{
    setName ({});
    setTextWhenNothingSelected ("No Preset Selected");
    setTextWhenNoChoicesAvailable ("No Presets In Directory");
    onChange = [this] { loadSelectedPreset(); };

    const juce::ScopedLock stateAccess (presetManager.processor.stateLock);
    updateValueRefs();
    presetManager.parameters->state.addListener (this);
    refreshMenu();
}

PresetBox::~PresetBox()
{
    // Once this returns, no host thread can reach the box through the tree.
    const juce::ScopedLock stateAccess (presetManager.processor.stateLock);
    presetManager.parameters->state.removeListener (this);
    presetManager.forgetListener (this);
    catchUp.cancelPendingUpdate();
}

void PresetBox::refreshMenu()
{
    presetManager.presetFiles.clear();

    // If something was shown, the change reloads whatever the rebuilt menu selects.
    clear (juce::sendNotificationAsync);
    populateMenu (*getRootMenu(), presetDirectory);
    nextItemId = 1;

    showCurrentPreset();
}

void PresetBox::populateMenu (juce::PopupMenu& menu, const juce::File& folder)
{
    addFolder (menu, folder, 0);
}

void PresetBox::addFolder (juce::PopupMenu& menu, const juce::File& folder, int depth)
{
    std::vector<juce::File> presets;
    const auto sortKey = [] (const juce::File& f) { return f.getFullPathName().toUpperCase(); };

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();

        if (entry.isDirectory())
        {
            if (depth >= maximumFolderDepth)
                continue;

            juce::PopupMenu subMenu;
            addFolder (subMenu, file, depth + 1);

            // PopupMenu::addSubMenu would disable an empty submenu. ID 0 keeps the entry out of
            // the combo box's item count and indices.
            juce::PopupMenu::Item item;
            item.text = file.getFileNameWithoutExtension();
            item.itemID = 0;
            item.subMenu = std::make_unique<juce::PopupMenu> (std::move (subMenu));
            item.isEnabled = true;
            menu.addItem (std::move (item));
        }
        else if (file.getFileName().endsWithIgnoreCase (presetExtension))
        {
            // Upper bound keeps files whose names differ only in case in listing order.
            const auto key = sortKey (file);
            const auto place = std::upper_bound (presets.begin(), presets.end(), key,
                                                 [&] (const juce::String& k, const juce::File& f) { return k < sortKey (f); });
            presets.insert (place, file);
        }
    }

    for (const auto& file : presets)
    {
        menu.addItem (nextItemId++, file.getFileNameWithoutExtension(), true, false);
        presetManager.presetFiles.add (file.getFullPathName());
    }
}

void PresetBox::updateValueRefs()
{
    auto& tree = presetManager.parameters->state;
    currentPresetValue.referTo (tree.getPropertyAsValue (presetManager.currentPresetId, nullptr, true));
    presetModifiedValue.referTo (tree.getPropertyAsValue (presetManager.presetModifiedId, nullptr, true));
}

void PresetBox::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Parameter changes set the modified mark on the processor's side (ModifiedMark), with or
    // without this box; it only shows the preset properties, which are only ever written on
    // the message thread.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    if (isLoadingPreset)
        return;

    if (property == presetManager.currentPresetId)
    {
        presetModifiedValue = false;
        refreshMenu();
    }
    else if (property == presetManager.presetModifiedId)
    {
        if (isMarkedModified())
            setText (selectedItemText() + "*", juce::dontSendNotification);
        else
            setText (currentPresetValue.toString(), juce::sendNotificationAsync);
    }
}

void PresetBox::valueTreeRedirected (juce::ValueTree&)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        treeReplacedElsewhere = true;
        catchUp.triggerAsyncUpdate();
        return;
    }

    updateValueRefs();

    // A host restoring a project replaces the tree without any property notification. During
    // a load the chosen item stays shown instead.
    if (! isLoadingPreset)
        showCurrentPreset();
}

void PresetBox::catchUpWithTree()
{
    // Host threads touch the tree only inside the processor's state calls, which hold the
    // same lock.
    const juce::ScopedLock stateAccess (presetManager.processor.stateLock);

    if (treeReplacedElsewhere.exchange (false))
    {
        updateValueRefs();
        showCurrentPreset();
    }
}

void PresetBox::loadSelectedPreset()
{
    const auto index = getSelectedItemIndex();

    if (index < 0)
        return;

    const juce::File file (presetManager.presetFiles[index]);

    if (file.existsAsFile())
        return loadPresetFile (file);

    presetManager.askForFile ({ FileQuestion::Kind::open, "Choose preset...", presetDirectory, "*" + presetExtension },
                              [box = juce::Component::SafePointer<PresetBox> (this)] (const juce::File& chosen) {
                                  if (box != nullptr)
                                      box->loadPresetFile (chosen);
                              });
}

void PresetBox::loadPresetFile (const juce::File& file)
{
    const juce::ScopedValueSetter<bool> loading (isLoadingPreset, true);
    const juce::ScopedLock stateAccess (presetManager.processor.stateLock);
    auto& state = presetManager.parameters->state;
    const auto previousState = state;
    juce::MemoryBlock bytes;

    if (readPresetFile (file, bytes))
        presetManager.processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));

    if (state == previousState)
    {
        // Nothing was loaded, so the box goes back to naming the preset that is still in place.
        showCurrentPreset();
        return;
    }

    presetManager.currentPresetFile = file;
    updateValueRefs();
}

void PresetBox::savePreset()
{
    presetManager.savePresetInternal (this, {}, [box = juce::Component::SafePointer<PresetBox> (this)] {
        if (box != nullptr)
            box->refreshMenu();
    });
}

void PresetBox::deleteSelectedPreset()
{
    const auto index = getSelectedItemIndex();

    if (! juce::isPositiveAndBelow (index, presetManager.presetFiles.size()))
        return;

    const juce::File file (presetManager.presetFiles[index]);

    // A preset still on disk keeps its name and modified mark.
    if (! file.existsAsFile() || ! file.deleteFile())
        return;

    const juce::ScopedLock stateAccess (presetManager.processor.stateLock);

    presetModifiedValue = false;
    currentPresetValue = juce::String();
    refreshMenu();
    setSelectedId (0, juce::sendNotificationSync);
}

void PresetBox::selectPreviousPreset()
{
    const auto count = getNumItems();

    if (count == 0)
        return;

    auto index = getSelectedItemIndex();

    if (index <= 0)
        index = count;

    setSelectedItemIndex (index - 1, juce::sendNotificationAsync);
}

void PresetBox::selectNextPreset()
{
    const auto count = getNumItems();

    if (count == 0)
        return;

    setSelectedItemIndex ((getSelectedItemIndex() + 1) % count, juce::sendNotificationAsync);
}

void PresetBox::showCurrentPreset()
{
    const auto name = currentPresetValue.toString();
    const auto own = presetManager.presetFiles.indexOf (presetManager.currentPresetFile.getFullPathName());

    // Other folders may hold presets of the same name; the file saved or loaded last is the
    // current preset's. (A menu rebuild reloads what is selected here.)
    if (own >= 0 && getItemText (own) == name)
        setSelectedItemIndex (own, juce::dontSendNotification);
    else
        setText (name, juce::dontSendNotification);

    if (isMarkedModified())
        setText (selectedItemText() + "*", juce::dontSendNotification);
}

juce::String PresetBox::selectedItemText() const
{
    return getItemText (getSelectedItemIndex());
}

bool PresetBox::isMarkedModified() const
{
    return static_cast<bool> (presetModifiedValue.getValue());
}
