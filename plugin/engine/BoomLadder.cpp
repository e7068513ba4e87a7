/*
 * Builds the fixed saturation table and drive constants once, then keeps sample rate, channel
 * count, cutoff and resonance. The setters only retarget the two glides, which the header's
 * process loops read sample by sample. Calling prepare() or reset() lands the glides and clears
 * the states.
 */
#include "engine/BoomLadder.h"

BoomLadder::BoomLadder()
{
    // The sequence of LadderFilter's constructor, which leaves the glides where it does.
    setSampleRate (1000.0f);
    setResonance (0.0f);

    auto& k = constants;
    k.drive = 1.2f;
    k.drive2 = k.drive * 0.04f + 0.96f;
    k.gain = std::pow (k.drive, -2.642f) * 0.6103f + 0.3903f;
    k.gain2 = std::pow (k.drive2, -2.642f) * 0.6103f + 0.3903f;

    k.outputGain = 1.0f * 1.2f; // setMode's mix for LPF12 times its output gain
    k.comp = 0.5f;

    // LookupTableTransform::initialise for tanh over [-5, 5] with 128 points, and its guard
    // entry (the last point again), as segments.
    constexpr auto points = static_cast<float> (Constants::numPoints - 1);
    // Maps [-5, 5] onto table indices 0 to 127: scaler = 127 / 10 = 12.7 and offset = 63.5, so
    // input 0 reads index 63.5.
    k.scaler = points / (k.maxInput - k.minInput);
    k.offset = -k.minInput * k.scaler;
    k.feedbackScaler = k.scaler * k.drive2;

    std::array<float, Constants::numPoints + 1> table {};
    for (int i = 0; i < Constants::numPoints; ++i)
        table[static_cast<size_t> (i)] = std::tanh (juce::jlimit (k.minInput, k.maxInput,
                                                                  juce::jmap (static_cast<float> (i), 0.0f, points, k.minInput, k.maxInput)));
    // The repeated last point gives segment 127 a rise of 0, so an input clamped to +5 reads index
    // 127 and returns table[127].
    table[Constants::numPoints] = table[Constants::numPoints - 1];

    for (size_t i = 0; i < k.segments.size(); ++i)
        k.segments[i] = { table[i], table[i + 1] - table[i] };

    reset();
}

void BoomLadder::prepare (const juce::dsp::ProcessSpec& setup) noexcept
{
    setSampleRate (static_cast<float> (setup.sampleRate));
    // Clamped so that run and the state array never go past two channels.
    channels = juce::jlimit (1, 2, static_cast<int> (setup.numChannels));
    reset();
}

void BoomLadder::reset() noexcept
{
    for (auto& s : state)
        s.fill (0.0f);

    // Landing both glides at their targets makes the next block take the steady path.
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
    // updateCutoffFreq then gives a1 = exp(-2 pi fc / rate), for example about 0.974 for 200 Hz at
    // 48 kHz.
    cutoffFreqScaler = static_cast<float> (-2.0 * juce::MathConstants<double>::pi) / newValue;

    constexpr float rampSeconds = 0.05f;
    cutoffTransformSmoother.reset (newValue, rampSeconds);
    scaledResonanceSmoother.reset (newValue, rampSeconds);

    updateCutoffFreq();
}

void BoomLadder::process (const float* const* input, float* const* output, int numSamples) noexcept
{
    const bool stereo = channels > 1;
    // In mono only output[0] is written, so output[1] may be null.
    process (input, numSamples, [output, stereo] (int i, float left, float right) noexcept {
        output[0][i] = left;
        if (stereo)
            output[1][i] = right;
    });
}
