// Two-band width: a complementary first-order split, then the side signal of each band is
// scaled. The low band can only narrow; the high band can narrow or widen to twice its side.
#include "PluginProcessor.h"

namespace
{
/** Mid/side encode, scale the side by `sideGain`, decode. */
inline void scaleSide (float& left, float& right, float sideGain) noexcept
{
    const float mid = left + right;
    const float side = (left - right) * sideGain;
    left = (mid + side) * 0.5f;
    right = (mid - side) * 0.5f;
}
} // namespace

bool GuipluginAudioProcessor::applyWidth (juce::AudioBuffer<float>& buffer, float width) noexcept
{
    const float h = widthRange.convertTo0to1 (width);
    const float lowSide = 2.0f * juce::jlimit (0.0f, 0.5f, h);
    const float highSide = 2.0f * juce::jlimit (0.0f, 1.0f, h);

    // Each band is split off, encoded, scaled and decoded, and the bands are added, sample by
    // sample; the filters' states stay in registers.
    Biquad lowL = widthLowPass[0], lowR = widthLowPass[1], highL = widthHighPass[0], highR = widthHighPass[1];
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    float probe = 0.0f; // stays 0 unless an output sample is NaN or infinite

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        float lowLeft = lowL.processFirstOrder (left[i]), lowRight = lowR.processFirstOrder (right[i]);
        float highLeft = highL.processFirstOrder (left[i]), highRight = highR.processFirstOrder (right[i]);
        scaleSide (lowLeft, lowRight, lowSide);
        scaleSide (highLeft, highRight, highSide);
        left[i] = lowLeft + highLeft;
        right[i] = lowRight + highRight;
        probe += (left[i] + right[i]) * 0.0f;
    }

    widthLowPass[0] = lowL;
    widthLowPass[1] = lowR;
    widthHighPass[0] = highL;
    widthHighPass[1] = highR;
    return probe == 0.0f;
}
