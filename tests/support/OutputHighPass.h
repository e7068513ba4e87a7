#pragma once

#include <juce_dsp/juce_dsp.h>

/** The buffer through a first-order high-pass at 1.6 Hz from silence, as the engine's output
    passes one to lose its DC (JUCE's filter in double precision, written here on its own): what
    a path the engine leaves unchanged comes out as. */
inline juce::AudioBuffer<float> throughOutputHighPass (juce::AudioBuffer<float> b, double rate)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        juce::dsp::IIR::Filter<double> highPass (juce::dsp::IIR::Coefficients<double>::makeFirstOrderHighPass (rate, 1.6));
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, static_cast<float> (highPass.processSample (b.getSample (ch, i))));
    }
    return b;
}
