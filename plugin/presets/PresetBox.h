#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/ProcessorPresetManager.h"

#include <atomic>

/** The editor's preset selector: shows the current preset's name, with "*" while the preset
    is marked modified, and hands every click to the preset manager, which lists, loads,
    saves, deletes and steps through the presets. Its menu is the manager's listing, one
    submenu per subfolder; choosing an item loads that preset. The mark itself is set on the
    processor's side (ModifiedMark), with or without an editor.

    A host may save or restore the state on a thread of its own, and the tree tells its
    listeners on that thread. The box then only notes what happened and catches up on the
    message thread, the only thread that may touch it. */
class PresetBox : public juce::ComboBox,
                  public juce::ValueTree::Listener
{
public:
    explicit PresetBox (ProcessorPresetManager& manager);
    ~PresetBox() override;

    /** Has the manager list the presets again, rebuilds the menu from its listing, then shows
        the current preset. */
    void refreshMenu();

    /** Binds the name and modified views to the current state tree. */
    void updateValueRefs();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    /** Has the manager load the selected item's preset (it asks for a file when the item's
        file is gone). */
    void loadSelectedPreset();

    // The editor's preset buttons, handed to the manager.
    void savePreset();
    void deleteSelectedPreset();
    void selectPreviousPreset();
    void selectNextPreset();

private:
    /** On the message thread: what the tree reported on another thread. */
    void catchUpWithTree();
    /** One folder of the listing: its subfolders as submenus, then its presets as items. */
    void addFolder (juce::PopupMenu& menu, const PresetFolder& folder);
    void selectStep (int step);
    void showCurrentPreset();
    juce::String selectedItemText() const;
    bool isMarkedModified() const;

    ProcessorPresetManager& presetManager;
    int nextItemId = 1;
    juce::Value presetModifiedValue;
    juce::Value currentPresetValue;

    // What the tree reported on another thread, for the message thread to catch up on.
    std::atomic<bool> treeReplacedElsewhere { false };

    /** Runs catchUpWithTree on the message thread; goes first, so nothing pending outlives the box. */
    struct CatchUp : juce::AsyncUpdater
    {
        explicit CatchUp (PresetBox& b) : box (b) {}
        void handleAsyncUpdate() override { box.catchUpWithTree(); }
        PresetBox& box;
    } catchUp { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
