#pragma once

// The loops of Mud Cut and Heat, compiled once per instruction set (EngineLoops.inc). The
// plain forms stand beside the fusion: stereoPair followed by heatBlock on each channel is
// what mudCutThenHeat computes.
#include "engine/Biquad.h"
#include "engine/HeatCurve.h"

#include <Ostra/VectorMath.h>

#include <algorithm>

namespace MudCutAndHeatLoops
{
LANES_INLINE float vectorAtan (float x) noexcept { return Ostra::VectorMath::atan (x); }

/** The Heat curve over a block, in a loop the compiler vectorises: atan is the vector
    approximation (within 3 ulp of std::atan), the rest is the curve's own arithmetic. */
LANES_INLINE void heatBlock (float* x, int n, float heat, bool h1h2) noexcept
{
    if (h1h2)
        for (int i = 0; i < n; ++i)
            x[i] = heatCurveH2 (x[i], heat, vectorAtan);
    else
        for (int i = 0; i < n; ++i)
            x[i] = heatCurveH1 (x[i], heat, vectorAtan);
}

/** Both channels of a pair in two lanes: the same as l[i] = pair[0].processSample (inL[i]) and
    r[i] = pair[1].processSample (inR[i]). */
LANES_INLINE void stereoPair (PreciseBiquad (&pair)[2], const float* inL, const float* inR, float* l, float* r, int n) noexcept
{
    StereoBiquad lanes = stereoSection (pair);
    for (int i = 0; i < n; ++i)
    {
        const PreciseStereoLanes y = lanes.processSample (preciseLanes (inL[i], inR[i]));
        l[i] = static_cast<float> (y[0]);
        r[i] = static_cast<float> (y[1]);
    }
    storeStates (lanes, pair);
}

/** Mud Cut and then Heat on both channels, fused. The filter is a chain of dependent
    operations from one sample to the next, which leaves most of the processor idle, so Heat
    runs in the same loop, a group of samples behind, in vector registers: while the filter
    takes group g, Heat takes group g - 1 of each channel. */
template <bool H1H2>
LANES_INLINE void mudCutThenHeat (PreciseBiquad (&pair)[2], const float* inL, const float* inR, float* l, float* r, int n, float heat) noexcept
{
    constexpr int group = 8;
    const auto heatGroup = [heat] (float* x) LANES_INLINE_LAMBDA {
        for (int i = 0; i < group; ++i)
            x[i] = H1H2 ? heatCurveH2 (x[i], heat, vectorAtan) : heatCurveH1 (x[i], heat, vectorAtan);
    };

    StereoBiquad lanes = stereoSection (pair);
    const auto filter = [&] (int k) LANES_INLINE_LAMBDA {
        const PreciseStereoLanes y = lanes.processSample (preciseLanes (inL[k], inR[k]));
        l[k] = static_cast<float> (y[0]);
        r[k] = static_cast<float> (y[1]);
    };

    int i = 0;
    for (; i + group <= n; i += group)
    {
        for (int k = i; k < i + group; ++k)
            filter (k);
        if (i >= group)
        {
            heatGroup (l + i - group);
            heatGroup (r + i - group);
        }
    }
    for (; i < n; ++i)
        filter (i);
    storeStates (lanes, pair);

    // What the loop has not heated yet: the last whole group and the samples after it.
    const int heated = std::max (n / group - 1, 0) * group;
    heatBlock (l + heated, n - heated, heat, H1H2);
    heatBlock (r + heated, n - heated, heat, H1H2);
}
} // namespace MudCutAndHeatLoops
