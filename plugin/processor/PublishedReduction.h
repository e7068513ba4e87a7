#pragma once

#include <atomic>

/** One compressor's gain reduction as the engine publishes it once per block, in dB (0 or
    below), for the editor and the host to read from any thread. */
struct PublishedReduction
{
    std::atomic<float> current { 0.0f }; // at the block's last sample
    std::atomic<float> deepest { 0.0f }; // the deepest of any sample of the block

    void publish (float now, float deepestOfBlock) noexcept
    {
        current.store (now, std::memory_order_relaxed);
        deepest.store (deepestOfBlock, std::memory_order_relaxed);
    }
};
