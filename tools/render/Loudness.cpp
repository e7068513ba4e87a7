#include "Loudness.h"

juce::String Loudness::format (double value)
{
    return std::isfinite (value) ? juce::String (value, 1) : juce::String (value < 0.0 ? "-inf" : "inf");
}

juce::String Loudness::truePeakText() const
{
    return format (truePeak > 0.0 ? 20.0 * std::log10 (truePeak) : -HUGE_VAL);
}

void LoudnessMeter::Release::operator() (ebur128_state* s) const
{
    ebur128_destroy (&s);
}

LoudnessMeter::LoudnessMeter (int numChannels, double sampleRate)
    : state (ebur128_init ((unsigned) numChannels, (unsigned long) juce::roundToInt (sampleRate),
                           EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK)),
      channels (numChannels)
{
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    if (state == nullptr || numSamples <= 0)
        return;

    interleaved.resize ((size_t) numSamples * (size_t) channels);
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* x = buffer.getReadPointer (juce::jmin (ch, buffer.getNumChannels() - 1), start);
        for (int i = 0; i < numSamples; ++i)
            interleaved[(size_t) (i * channels + ch)] = x[i];
    }

    ebur128_add_frames_float (state.get(), interleaved.data(), (size_t) numSamples);
}

Loudness LoudnessMeter::result() const
{
    Loudness l;
    if (state == nullptr)
        return l;

    double value = 0.0;
    if (ebur128_loudness_global (state.get(), &value) == EBUR128_SUCCESS)
        l.integrated = value;
    if (ebur128_loudness_range (state.get(), &value) == EBUR128_SUCCESS)
        l.range = value;
    for (int ch = 0; ch < channels; ++ch)
        if (ebur128_true_peak (state.get(), (unsigned) ch, &value) == EBUR128_SUCCESS)
            l.truePeak = juce::jmax (l.truePeak, value);
    return l;
}
