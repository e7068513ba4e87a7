// Two-band width: a complementary first-order split, then the side signal of each band is
// scaled. The low band can only narrow; the high band can narrow or widen to twice its side.
#include "PluginProcessor.h"
#include "engine/StereoLanes.h"

#include <Ostra/VectorMath.h>

namespace
{

/** The width filters' coefficients and the side gains, lanes { low left, low right,
    high left, high right }; fromInput is b1 - a1 b0 (see widthLoop). */
struct WidthLanes
{
    StereoLanes b0, b1, a1, sideGain, fromInput;
};

// Per sample, in four lanes { low left, low right, high left, high right }, the same
// arithmetic as:
//     lowLeft = widthLowPass[0].processFirstOrder (left[i]), and so on for the other three,
//     except that the new state s1 = b1 x - a1 y, with y = b0 x + s1, is taken as
//     (b1 - a1 b0) x - a1 s1 (equal but for rounding), so that one sample's state waits on
//     the last one's for a multiply and a subtraction only;
//     per band, mid = l + r, side = (l - r) * sideGain, l = (mid + side) * 0.5,
//     r = (mid - side) * 0.5, with the low band's and the high band's side gains;
//     left[i] = lowLeft + highLeft; right[i] = lowRight + highRight;
// The right lane of a band takes its side as -(left - right), and (mid + -side) is
// exactly (mid - side), so the lanes agree with each other bit for bit.
LANES_INLINE void widthLoop (const WidthLanes& lanes, StereoLanes& state, StereoLanes& nonFinite, float* left, float* right, int n) noexcept
{
    // Locals, which the stores to left and right cannot alias, so they stay in registers.
    const WidthLanes k = lanes;
    StereoLanes s1 = state, probe = nonFinite;

    for (int i = 0; i < n; ++i)
    {
        const StereoLanes x { left[i], right[i], left[i], right[i] };
        const StereoLanes y = k.b0 * x + s1; // Biquad::processFirstOrder
        s1 = k.fromInput * x - k.a1 * s1;

        const StereoLanes swapped = shuffleLanes<1, 0, 3, 2> (y);
        const StereoLanes mid = y + swapped;
        const StereoLanes side = (y - swapped) * k.sideGain;
        const StereoLanes bands = (mid + side) * 0.5f;
        const StereoLanes sum = bands + shuffleLanes<2, 3, 0, 1> (bands);
        left[i] = sum[0];
        right[i] = sum[1];
        probe += sum * 0.0f;
    }

    state = s1;
    nonFinite = probe;
}

#if OSTRA_AVX2_DISPATCH
/** The same compiled for AVX2 (three-operand instructions, no FMA): the same results. */
__attribute__ ((target ("avx2"))) void widthLoopAvx2 (const WidthLanes& k, StereoLanes& s1, StereoLanes& probe, float* left, float* right, int n) noexcept
{
    widthLoop (k, s1, probe, left, right, n);
}
#endif
} // namespace

bool GuipluginAudioProcessor::applyWidth (juce::AudioBuffer<float>& buffer, float width) noexcept
{
    const float h = widthRange.convertTo0to1 (width);
    const float lowSide = 2.0f * juce::jlimit (0.0f, 0.5f, h);
    const float highSide = 2.0f * juce::jlimit (0.0f, 1.0f, h);

    const Biquad* f[] = { &widthLowPass[0], &widthLowPass[1], &widthHighPass[0], &widthHighPass[1] };
    const StereoLanes b0 { f[0]->b0, f[1]->b0, f[2]->b0, f[3]->b0 };
    const StereoLanes b1 { f[0]->b1, f[1]->b1, f[2]->b1, f[3]->b1 };
    const StereoLanes a1 { f[0]->a1, f[1]->a1, f[2]->a1, f[3]->a1 };
    StereoLanes s1 { f[0]->s1, f[1]->s1, f[2]->s1, f[3]->s1 };
    const StereoLanes sideGain { lowSide, lowSide, highSide, highSide };

    StereoLanes probe {}; // stays 0 unless an output sample is NaN or infinite
    const WidthLanes lanes { b0, b1, a1, sideGain, b1 - a1 * b0 };
#if OSTRA_AVX2_DISPATCH
    if (Ostra::VectorMath::useAvx2)
        widthLoopAvx2 (lanes, s1, probe, buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
    else
#endif
        widthLoop (lanes, s1, probe, buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());

    Biquad* g[] = { &widthLowPass[0], &widthLowPass[1], &widthHighPass[0], &widthHighPass[1] };
    for (int k = 0; k < 4; ++k)
        g[k]->s1 = s1[k];

    return probe[0] == 0.0f && probe[1] == 0.0f;
}
