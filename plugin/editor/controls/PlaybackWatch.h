#pragma once

#include <atomic>

/** Tells from the processor's count of published blocks whether audio is still running: it
    has stopped when no block has been published for a while. For the face's frame callbacks. */
class PlaybackWatch
{
public:
    /** What was last published counts as fresh at nowMs. */
    PlaybackWatch (const std::atomic<unsigned>& publishedBlocks, double nowMs)
        : blocks (publishedBlocks), lastBlocks (blocks.load (std::memory_order_relaxed)), lastBlockMs (nowMs)
    {
    }

    /** At nowMs (any steadily rising clock, ms): whether a block came within silentAfterMs. */
    bool isPlaying (double nowMs, double silentAfterMs) noexcept
    {
        const unsigned published = blocks.load (std::memory_order_relaxed);
        if (published != lastBlocks)
        {
            lastBlocks = published;
            lastBlockMs = nowMs;
        }
        return nowMs - lastBlockMs <= silentAfterMs;
    }

private:
    const std::atomic<unsigned>& blocks;
    unsigned lastBlocks;
    double lastBlockMs;
};
