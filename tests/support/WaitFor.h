#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace juce
{
// JUCE's own message pump, which its plug-in wrappers use too; the shared code is built
// without modal loops, so MessageManager::runDispatchLoopUntil does not exist.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testutil
{
/** Delivers messages (timers, asynchronous notifications) for the given time. */
inline void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, milliseconds));

    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    while (juce::Time::getMillisecondCounter() < end);
}

/** Lets timers and asynchronous messages run until `condition` holds or time runs out
    (generously: under the sanitizers on a loaded machine a timer may lag far behind). */
inline bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds = 10000)
{
    for (const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds); ! condition();)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        runMessageLoop (5);
    }

    return true;
}

/** Runs every message posted so far (asynchronous notifications, clicks, loads): messages
    run in order, so once a marker posted now has run, so have they. */
inline bool runPendingMessages()
{
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    return waitFor ([reached] { return reached->load(); });
}
} // namespace testutil
