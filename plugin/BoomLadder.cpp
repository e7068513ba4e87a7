/*
 * Runs a ladder low-pass over one or two channels, with tanh-saturated input and resonance
 * feedback. The setters only move the targets of two 50 ms glides: the pole coefficient and the
 * scaled resonance. process steps both glides once per sample and shares that step between the
 * channels. ladderStep carries each channel's five states from block to block.
 */
#include "BoomLadder.h"

BoomLadder::BoomLadder()
{
    // The sequence of LadderFilter's constructor, which leaves the glides where it does.
    setSampleRate (1000.0f);
    setResonance (0.0f);

    // With drive 1.2, drive2 is 1.008, gain about 0.767 and gain2 about 0.988; these scale the
    // saturated input and the saturated feedback.
    drive2 = drive * 0.04f + 0.96f;
    gain = std::pow (drive, -2.642f) * 0.6103f + 0.3903f;
    gain2 = std::pow (drive2, -2.642f) * 0.6103f + 0.3903f;

    // Only the third state, the second one-pole stage's output, reaches the output, times 1.2; two
    // poles give 12 dB/octave.
    A = { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    for (auto& a : A)
        a *= 1.2f;
    comp = 0.5f;
    reset();
}

void BoomLadder::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    setSampleRate (static_cast<float> (spec.sampleRate));
    channels = juce::jlimit (1, 2, static_cast<int> (spec.numChannels));
    reset();
}

void BoomLadder::reset() noexcept
{
    for (auto& s : state)
        s.fill (0.0f);

    // Lands each glide on its target, so the next block starts with no ramp.
    cutoffTransformSmoother.setCurrentAndTargetValue (cutoffTransformSmoother.getTargetValue());
    scaledResonanceSmoother.setCurrentAndTargetValue (scaledResonanceSmoother.getTargetValue());
}

void BoomLadder::setCutoffFrequencyHz (float newCutoff) noexcept
{
    cutoffFreqHz = newCutoff;
    updateCutoffFreq();
}

void BoomLadder::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    updateResonance();
}

void BoomLadder::setSampleRate (float newValue) noexcept
{
    // The pole is exp(cutoff * scaler), so 200 Hz at 48 kHz gives about 0.974.
    cutoffFreqScaler = static_cast<float> (-2.0 * juce::MathConstants<double>::pi) / newValue;

    constexpr float rampSeconds = 0.05f;
    cutoffTransformSmoother.reset (newValue, rampSeconds);
    scaledResonanceSmoother.reset (newValue, rampSeconds);

    updateCutoffFreq();
}

namespace
{
/** The values of one sample that LadderFilter::processSample derives before its stages. */
struct Stage
{
    float a1, b0, b1, dx, resonance;
};

/** LadderFilter::processSample for one channel. */
inline float ladderStep (std::array<float, 5>& s, const Stage& k, float gain2, float drive2, float comp,
                         const std::array<float, 5>& A, const juce::dsp::LookupTableTransform<float>& lut) noexcept
{
    // Feedback comes from s[4], the fourth stage's output one sample back; k.resonance is -4 times
    // a value from 0.1 to 1, so this term opposes the input.
    const float a = k.dx + k.resonance * (gain2 * lut (drive2 * s[4]) - k.dx * comp);
    const float b = k.b1 * s[0] + k.a1 * s[1] + k.b0 * a;
    const float c = k.b1 * s[1] + k.a1 * s[2] + k.b0 * b;
    const float d = k.b1 * s[2] + k.a1 * s[3] + k.b0 * c;
    const float e = k.b1 * s[3] + k.a1 * s[4] + k.b0 * d;

    s = { a, b, c, d, e };
    return a * A[0] + b * A[1] + c * A[2] + d * A[3] + e * A[4];
}
} // namespace

void BoomLadder::process (const float* const* input, float* const* output, int numSamples) noexcept
{
    auto s0 = state[0], s1 = state[1]; // locals: the outputs cannot alias them
    const auto& lut = saturationLUT;

    for (int i = 0; i < numSamples; ++i)
    {
        const float a1 = cutoffTransformSmoother.getNextValue();
        const float scaledResonance = scaledResonanceSmoother.getNextValue();

        Stage k;
        k.a1 = a1;
        // b0 + b1 = 1 - a1, so each stage passes DC at unity: (b0 + b1) / (1 - a1) = 1.
        const float g = a1 * -1.0f + 1.0f;
        k.b0 = g * 0.76923076923f;
        k.b1 = g * 0.23076923076f;
        k.resonance = scaledResonance * -4.0f;

        k.dx = gain * lut (drive * input[0][i]);
        output[0][i] = ladderStep (s0, k, gain2, drive2, comp, A, lut);

        if (channels > 1)
        {
            k.dx = gain * lut (drive * input[1][i]);
            output[1][i] = ladderStep (s1, k, gain2, drive2, comp, A, lut);
        }
    }

    state[0] = s0;
    state[1] = s1;
}
