// Two-band width: a complementary first-order split, then the side signal of each band is
// scaled. The low band can only narrow; the high band can narrow or widen to twice its side.
#include "PluginProcessor.h"
#include "engine/WidthLanes.h"

#include <Ostra/VectorMath.h>

namespace
{
/** WidthLanes over a block, in place. */
LANES_INLINE void widthLoop (WidthLanes& lanes, float* left, float* right, int n) noexcept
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

#if OSTRA_AVX2_DISPATCH
/** The same compiled for AVX2 (three-operand instructions, no FMA): the same results. */
__attribute__ ((target ("avx2"))) void widthLoopAvx2 (WidthLanes& lanes, float* left, float* right, int n) noexcept
{
    widthLoop (lanes, left, right, n);
}
#endif
} // namespace

WidthLanes GuipluginAudioProcessor::widthLanes (float width) const noexcept
{
    const float h = widthRange.convertTo0to1 (width);
    const float lowSide = 2.0f * juce::jlimit (0.0f, 0.5f, h);
    const float highSide = 2.0f * juce::jlimit (0.0f, 1.0f, h);
    return WidthLanes (widthLowPass, widthHighPass, lowSide, highSide);
}

bool GuipluginAudioProcessor::keepWidth (const WidthLanes& lanes) noexcept
{
    lanes.storeStates (widthLowPass, widthHighPass);
    return lanes.finite();
}

bool GuipluginAudioProcessor::applyWidth (juce::AudioBuffer<float>& buffer, float width) noexcept
{
    WidthLanes lanes = widthLanes (width);
#if OSTRA_AVX2_DISPATCH
    if (Ostra::VectorMath::useAvx2)
        widthLoopAvx2 (lanes, buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
    else
#endif
        widthLoop (lanes, buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());

    return keepWidth (lanes);
}
