#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

/** Tells the host the processor's latency from the message thread. A latency reported inside
    processBlock would run the host interface there: JUCE's listener lock and, in the VST3
    wrapper, a message posted to the message thread (the queue's lock, perhaps an allocation,
    a write to its event pipe). The audio thread only leaves the new value here, and a timer
    on the message thread passes it on within a few tens of milliseconds. The thread that made
    the instance (a host's message thread, or a tool's only thread) reports at once. */
class LatencyReport : private juce::Timer
{
public:
    explicit LatencyReport (juce::AudioProcessor& owner) : processor (owner)
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            startTimer (30);
    }

    ~LatencyReport() override { stopTimer(); }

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

private:
    void timerCallback() override
    {
        const int samples = pending.exchange (none);
        if (samples != none)
            processor.setLatencySamples (samples);
    }

    static constexpr int none = -1;

    juce::AudioProcessor& processor;
    const std::thread::id ownerThread = std::this_thread::get_id();
    std::atomic<int> pending { none };
};
