#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

/** juce::dsp::LadderFilter<float> as the Boom path uses it: its default mode (12 dB/octave
    low-pass, drive 1.2), one or two channels. The arithmetic is the class's, in the same
    order, so the output is the same; it reads one buffer and writes another, and works out
    the per-sample coefficients once for both channels, with its states in registers. */
class BoomLadder
{
public:
    BoomLadder();

    /** Sample rate and channel count (at most 2); clears the states and lands the glides. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;
    void reset() noexcept;

    void setCutoffFrequencyHz (float newCutoff) noexcept;
    void setResonance (float newResonance) noexcept;

    /** output[ch][i] = the filtered input[ch][i], for the prepared channels. */
    void process (const float* const* input, float* const* output, int numSamples) noexcept;

private:
    void setSampleRate (float newValue) noexcept;
    void updateCutoffFreq() noexcept { cutoffTransformSmoother.setTargetValue (std::exp (cutoffFreqHz * cutoffFreqScaler)); }
    void updateResonance() noexcept { scaledResonanceSmoother.setTargetValue (juce::jmap (resonance, 0.1f, 1.0f)); }

    static constexpr size_t numStates = 5;
    std::array<std::array<float, numStates>, 2> state {};
    int channels = 2;

    float drive = 1.2f, drive2 = 0.0f, gain = 0.0f, gain2 = 0.0f, comp = 0.5f;
    std::array<float, numStates> A {};

    juce::SmoothedValue<float> cutoffTransformSmoother, scaledResonanceSmoother;

    juce::dsp::LookupTableTransform<float> saturationLUT { [] (float x) { return std::tanh (x); }, -5.0f, 5.0f, 128 };

    float cutoffFreqHz = 200.0f;
    float resonance = 0.0f;
    float cutoffFreqScaler = 0.0f;
};
