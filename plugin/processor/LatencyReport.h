#pragma once

#include "state/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <thread>

/** Tells the host the processor's latency from the message thread. A latency reported inside
    processBlock would run the host interface there: JUCE's listener lock and, in the VST3
    wrapper, a message posted to the message thread (the queue's lock, perhaps an allocation,
    a write to its event pipe). The audio thread only leaves the new value here, and a timer
    on the message thread passes it on within a few tens of milliseconds. The thread that made
    the instance (a host's message thread, or a tool's only thread) reports at once.

    The timer runs only while a change of the "os" choice is on its way: it starts when the
    message thread sees the choice change (set there, or mirrored into the state tree by the
    parameter state, or a restored state), and stops once the audio thread has switched and
    its report has been passed on. An idle instance wakes nobody. */
class LatencyReport : private juce::Timer,
                      private juce::AsyncUpdater,
                      private juce::ValueTree::Listener,
                      private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit LatencyReport (juce::AudioProcessor& owner) : processor (owner) {}

    ~LatencyReport() override
    {
        cancelPendingUpdate();
        stopTimer();
        if (parameters != nullptr)
        {
            parameters->state.removeListener (this);
            parameters->removeParameterListener (Params::oversampling, this);
        }
    }

    /** Starts following the "os" choice; `switchOutstanding` says, on the message thread,
        whether the audio thread has yet to switch to the choice the parameter holds. */
    void follow (juce::AudioProcessorValueTreeState& state, std::function<bool()> switchOutstanding)
    {
        parameters = &state;
        outstanding = std::move (switchOutstanding);
        parameters->state.addListener (this);
        parameters->addParameterListener (Params::oversampling, this);
    }

    /** From any thread; locks nothing and allocates nothing off the owner's thread. */
    void report (int samples)
    {
        if (std::this_thread::get_id() == ownerThread)
            reportNow (samples);
        else
            pending.store (samples);
    }

    /** At once, from whichever thread, replacing a report still waiting: for prepareToPlay,
        after which hosts ask for the latency straight away. */
    void reportNow (int samples)
    {
        pending.store (none);
        processor.setLatencySamples (samples);
    }

    /** Whether the timer runs (for tests of an idle instance). */
    bool isWaiting() const noexcept { return isTimerRunning(); }

private:
    /** On the message thread only: a Timer must not be started from the audio thread. */
    void wake()
    {
        if (! isTimerRunning())
            startTimer (30);
    }

    /** Called on whichever thread set the parameter; only the thread that made the instance
        (the host's message thread) wakes the timer. That test takes no lock, unlike JUCE's
        question for the message thread, so automation on the audio thread costs nothing. */
    void parameterChanged (const juce::String&, float) override
    {
        if (std::this_thread::get_id() == ownerThread && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            wake();
    }

    /** The tree changes on the message thread (the parameter state mirrors values there) or
        on a thread where a host restores state, never on the audio thread; from elsewhere
        the message thread is asked to wake the timer. */
    void wakeFromTreeChange()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            wake();
        else
            triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override { wake(); }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override
    {
        if (tree.getProperty ("id").toString() == Params::oversampling)
            wakeFromTreeChange();
    }

    void valueTreeRedirected (juce::ValueTree&) override { wakeFromTreeChange(); }

    void timerCallback() override
    {
        const int samples = pending.exchange (none);
        if (samples != none)
            processor.setLatencySamples (samples);

        // The audio thread leaves its report before it counts the switch as done, so a
        // switch seen done with nothing pending has been passed on.
        if (! (outstanding && outstanding()) && pending.load() == none)
            stopTimer();
    }

    static constexpr int none = -1;

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::function<bool()> outstanding;
    const std::thread::id ownerThread = std::this_thread::get_id();
    std::atomic<int> pending { none };
};
