/*
 * Prepares three two-channel oversamplers and sixteen IIR filters, then for each host block makes
 * three up-sampled copies. Only the first copy runs through the filters, a 2:1 gain above -20 dB
 * and a tanh/atan shaper. The other two copies are added to it unchanged, and the first
 * oversampler brings the sum back into the host buffer. prepare has to run before process, and
 * process expects two channels and at most `block` samples.
 */
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

/** The straightforward JUCE chain of the same shape as the plug-in, as a yardstick: three
    up-samplers and one down-sampler, and per oversampled sample and channel eight generic
    IIR filter calls and five libm calls (sqrt, log10, pow, tanh, atan). */
class NaiveChain
{
public:
    void prepare (double rate, int block, int stages)
    {
        for (auto& o : up)
        {
            o = std::make_unique<juce::dsp::Oversampling<float>> (2, (size_t) stages,
                                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
            o->initProcessing ((size_t) block);
        }

        /* The rate the filters run at, for example 48000 × 2^3 = 384000 Hz with three stages. */
        const double fs = rate * (1 << stages);
        const juce::dsp::IIR::Coefficients<float>::Ptr designs[] = {
            juce::dsp::IIR::Coefficients<float>::makeHighPass (fs, 30.0f),
            juce::dsp::IIR::Coefficients<float>::makePeakFilter (fs, 118.0f, 0.7f, 1.5f),
            juce::dsp::IIR::Coefficients<float>::makePeakFilter (fs, 320.0f, 0.5f, 0.67f),
            juce::dsp::IIR::Coefficients<float>::makeHighShelf (fs, 12020.0f, 0.5f, 2.0f),
        };

        for (int ch = 0; ch < 2; ++ch)
            for (int f = 0; f < 8; ++f)
                filters[ch][f] = juce::dsp::IIR::Filter<float> (designs[f % 4]);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::dsp::AudioBlock<float> host (buffer);
        auto main = up[0]->processSamplesUp (host);
        auto boom = up[1]->processSamplesUp (host);
        auto dry = up[2]->processSamplesUp (host);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            auto* x = main.getChannelPointer (ch);
            auto& f = filters[ch];

            for (size_t i = 0; i < main.getNumSamples(); ++i)
            {
                float s = x[i];
                for (auto& filter : f)
                    s = filter.processSample (s);

                /* The 1e-12 keeps log10 off zero on silence: level is at least 1e-6, so db is at
                   least -120. */
                const float level = std::sqrt (s * s + 1.0e-12f);
                const float db = 20.0f * std::log10 (level);
                /* Takes away half of the excess above -20 dB: at db = -8 the excess is 12, so gain
                   = 10^(-0.3) ≈ 0.5 (-6 dB), a 2:1 ratio. */
                const float gain = std::pow (10.0f, -0.05f * std::max (0.0f, db + 20.0f) * 0.5f);
                x[i] = std::tanh (s * gain) + 0.01f * std::atan (s);
            }
        }

        /* boom and dry are unfiltered up-sampled copies, summed into main, which up[0] then
           down-samples into the host buffer. */
        main.add (boom).add (dry);
        up[0]->processSamplesDown (host);
    }

private:
    /* Only up[0] also down-samples; up[1] and up[2] only up-sample. */
    std::unique_ptr<juce::dsp::Oversampling<float>> up[3];
    juce::dsp::IIR::Filter<float> filters[2][8];
};
