// Two-band width: a complementary first-order split, then the side signal of each band is
// scaled. The low band can only narrow; the high band can narrow or widen to twice its side.
#include "PluginProcessor.h"

namespace
{
/** Mid/side encode, scale the side by `sideGain`, decode; in place on two channels. */
void scaleSide (float* left, float* right, int n, float sideGain) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float l = left[i], r = right[i];
        left[i] = l + r;
        right[i] = l - r;
    }

    juce::FloatVectorOperations::multiply (right, sideGain, n);

    for (int i = 0; i < n; ++i)
    {
        const float l = left[i], r = right[i];
        left[i] = (l + r) * 0.5f;
        right[i] = (l - r) * 0.5f;
    }
}
} // namespace

void GuipluginAudioProcessor::applyWidth (juce::AudioBuffer<float>& buffer, float width) noexcept
{
    const int n = buffer.getNumSamples();

    // Sized for the largest piece in prepareToPlay; this never reallocates.
    widthCopyBuffer.setSize (2, n, false, false, true);

    for (int ch = 0; ch < 2; ++ch)
        widthCopyBuffer.copyFrom (ch, 0, buffer, ch, 0, n);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* low = buffer.getWritePointer (ch);
        auto* high = widthCopyBuffer.getWritePointer (ch);

        for (int i = 0; i < n; ++i)
        {
            low[i] = widthLowPass[ch].processSample (low[i]);
            high[i] = widthHighPass[ch].processSample (high[i]);
        }
    }

    const float h = parameters->getParameterRange ("knob11").convertTo0to1 (width);
    const float lowSide = 2.0f * juce::jlimit (0.0f, 0.5f, h);
    const float highSide = 2.0f * juce::jlimit (0.0f, 1.0f, h);

    scaleSide (buffer.getWritePointer (0), buffer.getWritePointer (1), n, lowSide);
    scaleSide (widthCopyBuffer.getWritePointer (0), widthCopyBuffer.getWritePointer (1), n, highSide);

    for (int ch = 0; ch < 2; ++ch)
        buffer.addFrom (ch, 0, widthCopyBuffer, ch, 0, n);
}
