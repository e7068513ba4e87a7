#include "presets/PresetBox.h"

#include "PluginProcessor.h"

PresetBox::PresetBox (ProcessorPresetManager& manager)
    : presetManager (manager)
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
    const auto listed = presetManager.refreshPresetList();

    // If something was shown, the change reloads whatever the rebuilt menu selects.
    clear (juce::sendNotificationAsync);
    addFolder (*getRootMenu(), listed);
    nextItemId = 1;

    showCurrentPreset();
}

void PresetBox::addFolder (juce::PopupMenu& menu, const PresetFolder& folder)
{
    for (const auto& sub : folder.folders)
    {
        juce::PopupMenu subMenu;
        addFolder (subMenu, sub);

        // PopupMenu::addSubMenu would disable an empty submenu. ID 0 keeps the entry out of
        // the combo box's item count and indices.
        juce::PopupMenu::Item item;
        item.text = sub.name;
        item.itemID = 0;
        item.subMenu = std::make_unique<juce::PopupMenu> (std::move (subMenu));
        item.isEnabled = true;
        menu.addItem (std::move (item));
    }

    // In the order of the manager's list, so that item index i is presetFiles[i].
    for (const auto& file : folder.presets)
        menu.addItem (nextItemId++, file.getFileNameWithoutExtension(), true, false);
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

    if (presetManager.isLoadingPreset())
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
    if (! presetManager.isLoadingPreset())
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

    presetManager.loadPresetAt (index, [box = juce::Component::SafePointer<PresetBox> (this)] (bool loaded) {
        if (box == nullptr)
            return;

        // After a load the chosen item stays shown; after none the box goes back to naming the
        // preset that is still in place.
        if (loaded)
            box->updateValueRefs();
        else
            box->showCurrentPreset();
    });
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
    if (! presetManager.deletePresetAt (getSelectedItemIndex()))
        return;

    refreshMenu();
    setSelectedId (0, juce::sendNotificationSync);
}

void PresetBox::selectPreviousPreset()
{
    selectStep (-1);
}

void PresetBox::selectNextPreset()
{
    selectStep (1);
}

void PresetBox::selectStep (int step)
{
    // The menu's items are the manager's list, so the manager's step is an item index; the
    // change loads it, as a choice from the menu does.
    const auto index = presetManager.stepFrom (getSelectedItemIndex(), step);

    if (index >= 0)
        setSelectedItemIndex (index, juce::sendNotificationAsync);
}

void PresetBox::showCurrentPreset()
{
    const auto current = presetManager.currentPresetIndex();

    // Other folders may hold presets of the same name: the manager tells which is current.
    // (A menu rebuild reloads what is selected here.)
    if (current >= 0)
        setSelectedItemIndex (current, juce::dontSendNotification);
    else
        setText (currentPresetValue.toString(), juce::dontSendNotification);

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
