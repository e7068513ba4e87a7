/*
 * Sets the modified mark when any property other than the mark or the preset name changes, unless
 * a Pause is alive. Changes reported on the message thread mark at once; changes from other
 * threads set a flag and mark later in handleAsyncUpdate, under the state lock.
 */
#include "presets/ModifiedMark.h"

ModifiedMark::ModifiedMark (juce::ValueTree& t, const juce::Identifier& mark, const juce::Identifier& presetName,
                            juce::CriticalSection& stateLock)
    : tree (t), markId (mark), presetNameId (presetName), lock (stateLock)
{
    const juce::ScopedLock stateAccess (lock);
    tree.addListener (this);
}

ModifiedMark::~ModifiedMark()
{
    // Once this returns, no host thread can reach this object through the tree.
    const juce::ScopedLock stateAccess (lock);
    tree.removeListener (this);
    // No queued update may reach this object after it is destroyed.
    cancelPendingUpdate();
}

void ModifiedMark::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Skipping markId also keeps mark's own setProperty from calling back into this.
    if (property == markId || property == presetNameId || paused.load() > 0)
        return;

    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        changedElsewhere = true;
        triggerAsyncUpdate();
        return;
    }

    mark();
}

void ModifiedMark::valueTreeRedirected (juce::ValueTree&)
{
    // Changes noted before a restore belonged to the tree it replaced.
    changedElsewhere = false;
}

void ModifiedMark::handleAsyncUpdate()
{
    const juce::ScopedLock stateAccess (lock);

    if (changedElsewhere.exchange (false))
        mark();
}

void ModifiedMark::mark()
{
    // Writing only when the mark is false keeps repeated changes from notifying listeners again.
    if (! static_cast<bool> (tree.getProperty (markId)))
        tree.setProperty (markId, true, nullptr);
}
