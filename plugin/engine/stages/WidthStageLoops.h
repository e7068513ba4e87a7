#pragma once

// The width stage's loop, compiled once per instruction set (EngineLoops.inc).
#include "engine/WidthLanes.h"

namespace WidthStageLoops
{
/** WidthLanes over a block, in place. */
LANES_INLINE void run (WidthLanes& lanes, float* left, float* right, int n) noexcept
{
    // A local, which the stores to left and right cannot alias, so it stays in registers.
    WidthLanes width = lanes;
    for (int i = 0; i < n; ++i)
    {
        const StereoLanes y = width.process (StereoLanes { left[i], right[i], left[i], right[i] });
        left[i] = y[0];
        right[i] = y[1];
    }
    lanes = width;
}
} // namespace WidthStageLoops
