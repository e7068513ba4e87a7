#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace testutil
{
/** Lets timers and asynchronous messages run until `condition` holds or time runs out
    (generously: under the sanitizers on a loaded machine a timer may lag far behind). */
inline bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds = 10000)
{
    auto* messageManager = juce::MessageManager::getInstance();

    for (const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds); ! condition();)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        messageManager->runDispatchLoopUntil (10);
    }

    return true;
}
} // namespace testutil
