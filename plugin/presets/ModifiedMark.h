#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>

/** Keeps the state's "Preset_Has_Been_Modified" mark true once any parameter has changed since
    the preset was saved, selected or restored, whether or not an editor is open: automation,
    a host's generic controls and renders change the sound too, and a project saved then
    must show the mark when it is opened again. Loading, restoring and saving clear the mark
    where they happen; this only ever sets it.

    A host may save (and so mirror parameters into the tree) on a thread of its own; such a
    change is noted and the mark set on the message thread, under the state lock. */
class ModifiedMark : private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    /** `tree` is the parameter state's tree (it may be replaced as a whole later, which this
        follows); `stateLock` is the lock host threads hold while they touch it. */
    ModifiedMark (juce::ValueTree& tree, const juce::Identifier& markId, const juce::Identifier& presetNameId,
                  juce::CriticalSection& stateLock);
    ~ModifiedMark() override;

    /** While one exists, changes are not counted: for restoring a state, which brings its own
        mark (JUCE fills in missing parameters as it replaces the tree). */
    struct Pause
    {
        explicit Pause (ModifiedMark& m) : mark (m) { ++mark.paused; }
        ~Pause() { --mark.paused; }
        ModifiedMark& mark;
    };

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override;
    void handleAsyncUpdate() override;

    void mark();

    juce::ValueTree& tree;
    const juce::Identifier markId, presetNameId;
    juce::CriticalSection& lock;
    std::atomic<bool> changedElsewhere { false };
    std::atomic<int> paused { 0 };
};
