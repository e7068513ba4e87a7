#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/ProcessorPresetManager.h"

#include <atomic>

/** The editor's preset selector. Its menu lists the preset folder, one submenu per
    subfolder; choosing an item loads that preset. It shows the current preset's name with
    "*" while the preset is marked modified, and it is what marks the preset modified when
    anything else in the state tree changes.

    A host may save or restore the state on a thread of its own, and the tree tells its
    listeners on that thread. The box then only notes what happened and catches up on the
    message thread, the only thread that may touch it. */
class PresetBox : public juce::ComboBox,
                  public juce::ValueTree::Listener
{
public:
    explicit PresetBox (ProcessorPresetManager& manager);
    ~PresetBox() override;

    /** Rebuilds the preset list and the menu, then shows the current preset. */
    void refreshMenu();

    /** Adds one folder to a menu: its subfolders as submenus, then its preset files sorted. */
    void populateMenu (juce::PopupMenu& menu, const juce::File& folder);

    /** Binds the name and modified views to the current state tree. */
    void updateValueRefs();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    /** Loads the selected item's preset; asks for a file when the item's file is gone. */
    void loadSelectedPreset();

    /** Loads a preset file; a file that cannot be loaded changes nothing. */
    void loadPresetFile (const juce::File& file);

    // The editor's preset buttons.
    void savePreset();
    void deleteSelectedPreset();
    void selectPreviousPreset();
    void selectNextPreset();

    /** Preset files above this size are refused without being read. */
    static constexpr juce::int64 maximumPresetFileSize = 16 * 1024 * 1024;

private:
    /** On the message thread: what the tree reported on another thread. */
    void catchUpWithTree();
    void addFolder (juce::PopupMenu& menu, const juce::File& folder, int depth);
    void showCurrentPreset();
    juce::String selectedItemText() const;
    bool isMarkedModified() const;

    ProcessorPresetManager& presetManager;
    bool isLoadingPreset = false;
    int nextItemId = 1;
    juce::File presetDirectory;
    juce::String presetExtension;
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
