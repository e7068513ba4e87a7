// The latency report's timer wakes the message thread only while a change of "os" is on its
// way to the host: dozens of idle instances must not tick.
#include "engine/EngineFixture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** A block on a thread of its own, as a host's audio thread runs it. */
void processOnAudioThread (ProcessorUnderTest& e)
{
    std::thread audio ([&e] {
        juce::AudioBuffer<float> b (2, 512);
        b.clear();
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i) // past the 10 ms fade that precedes a switch
            e.processor.processBlock (b, midi);
    });
    audio.join();
}
/** Restores a saved state whose "os" choice is `oversampling`, on this thread or, as some
    hosts do, on a thread of the host's own. */
void restore (ProcessorUnderTest& p, float oversampling, bool onAnotherThread)
{
    GuipluginAudioProcessor other (GuipluginAudioProcessor::Presets::none);
    testutil::setReal (other, Params::oversampling, oversampling);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    const auto apply = [&] { p.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); };
    if (onAnotherThread)
        std::thread (apply).join();
    else
        apply();
}
} // namespace

TEST (LatencyReport, TicksOnlyWhileAnOversamplingChangeIsOnItsWay)
{
    ProcessorUnderTest e (2, 48000.0, 512, 0);
    processOnAudioThread (e);
    testutil::runMessageLoop (100);
    EXPECT_FALSE (e.processor.isLatencyReportWaiting()) << "idle";

    // A change of another parameter wakes nothing.
    e.set (Params::heat, 1.5f);
    processOnAudioThread (e);
    testutil::runMessageLoop (100);
    EXPECT_FALSE (e.processor.isLatencyReportWaiting()) << "after Heat";

    struct Change
    {
        const char* how;
        std::function<void (ProcessorUnderTest&)> change;
        int latency;
    };
    const Change changes[] = {
        { "set on the message thread", [] (ProcessorUnderTest& p) { p.set (Params::oversampling, 3.0f); }, 5 },
        { "a restored state", [] (ProcessorUnderTest& p) { restore (p, 1.0f, false); }, 3 },
        { "a state restored on the host's own thread", [] (ProcessorUnderTest& p) { restore (p, 2.0f, true); }, 4 },
    };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.how);
        c.change (e);
        ASSERT_TRUE (testutil::waitFor ([&] { return e.processor.isLatencyReportWaiting(); }, 2000));

        // The audio thread switches and leaves its report; the host hears it, and the timer stops.
        processOnAudioThread (e);
        EXPECT_TRUE (testutil::waitFor ([&] { return e.processor.getLatencySamples() == c.latency && ! e.processor.isLatencyReportWaiting(); }));
    }
}
