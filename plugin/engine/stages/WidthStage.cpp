/*
 * Splits each channel at 300 Hz into first-order low and high bands and scales each band's side
 * signal by its own amount. lanes() packs the member filters' states with the two side gains, a
 * loop runs them, and keep() stores the states back and reports whether the output stayed finite.
 */
#include "engine/stages/WidthStage.h"
#include "engine/EngineLoops.h"

#include <juce_dsp/juce_dsp.h>

WidthStage::WidthStage() noexcept
{
    // The band split is designed once, for 44.1 kHz, and never redesigned.
    using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
    for (auto& f : lowPass)
        f.setCoefficients (Designs::makeFirstOrderLowPass (44100.0, 300.0f));
    for (auto& f : highPass)
        f.setCoefficients (Designs::makeFirstOrderHighPass (44100.0, 300.0f));
}

void WidthStage::reset() noexcept
{
    for (auto& f : lowPass)
        f.reset();
    for (auto& f : highPass)
        f.reset();
}

WidthLanes WidthStage::lanes (float position) const noexcept
{
    // Position 0.25 gives both side gains 0.5. Position 0.8 gives a low side of 1.0 and a high
    // side of 1.6, so the low band stops rising at position 0.5.
    const float lowSide = 2.0f * juce::jlimit (0.0f, 0.5f, position);
    const float highSide = 2.0f * juce::jlimit (0.0f, 1.0f, position);
    return WidthLanes (lowPass, highPass, lowSide, highSide);
}

bool WidthStage::keep (const WidthLanes& l) noexcept
{
    // The states are stored even when the output was not finite; the caller decides what to do.
    l.storeStates (lowPass, highPass);
    return l.finite();
}

bool WidthStage::process (WidthLanes& l, float* left, float* right, int n, const EngineLoops& loops) noexcept
{
    loops.width (l, left, right, n);
    return keep (l);
}
