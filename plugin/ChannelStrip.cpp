// The wet path, per oversampled sample: Mud Cut high-pass, Heat saturation, VCA then FET
// compressor, Thump peak and dip, Airz high shelf.
#include "PluginProcessor.h"
#include "EngineCurves.h"

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using Vca = Ostra::Compressor::Vca<float>;
using Fet = Ostra::Compressor::Fet<float>;

constexpr float twoOverPi = 0.63661975f;

/** Heat with H1H2 on: gain 4/pi for small signals, bounded by 2/h^2. */
float heatCurveH2 (float x, float heat) noexcept
{
    // Small inputs give atan(h2 * x) near h2 * x, so the result is (2/pi) * h2 * x / (h2 / 2) =
    // (4/pi) * x. Large ones reach 2 / h2. With heat 2 and x 0.5: h2 = 4, atan(2) is about 1.107,
    // and the result is about 0.352.
    const float h2 = heat * heat;
    const float numerator = twoOverPi * std::atan (h2 * x);
    return static_cast<float> (static_cast<double> (numerator) / (0.5 * static_cast<double> (h2)));
}

/** Heat with H1H2 off: Heat cancels, leaving about 1.061 * atan(x). */
float heatCurveH1 (float x, float heat) noexcept
{
    const auto h = static_cast<double> (heat);
    // The heat factors cancel: atan(x) * 2h * (2/pi) / (1.2h) = atan(x) * 1.061, so x = 1 gives
    // about 0.833. Heat 0 would make it 0/0; runChannelStrip calls it only with heat above 1.
    const auto numerator = static_cast<float> (static_cast<double> (std::atan (x)) * 2.0 * h * static_cast<double> (twoOverPi));
    return static_cast<float> (static_cast<double> (numerator) / (1.2 * h));
}

/** Replaces the filter's coefficient values and keeps its state. */
void assign (juce::dsp::IIR::Filter<float> (&pair)[2], const Coefficients::Ptr& design)
{
    // Copies the new values into the coefficient object each filter already points to and leaves
    // its delay state, so a redesign does not restart the filter.
    for (auto& f : pair)
        *f.coefficients = *design;
}
} // namespace

float heatCurve (float x, float heat, bool h1h2) noexcept
{
    return h1h2 ? heatCurveH2 (x, heat) : heatCurveH1 (x, heat);
}

void GuipluginAudioProcessor::resetStripFilters() noexcept
{
    for (auto* pair : { &mudCutFilter, &thumpPeak, &thumpDip, &airzShelf })
        for (auto& f : *pair)
            f.reset();
}

void GuipluginAudioProcessor::prepareChannelStrip (float oversampledRate)
{
    // These starting settings apply at the oversampled rate after init; configureCompressors later
    // sets other attack, ratio and release values.
    vcaCompressor.init (oversampledRate);
    vcaCompressor.setSideChain (false);
    vcaCompressor.setAttack (Vca::Attack100us);
    vcaCompressor.setRatio (Vca::Ratio2);
    vcaCompressor.setRelease (Vca::Release100ms);
    vcaCompressor.setMakeUp (1.0f);

    fetCompressor.init (oversampledRate);
    fetCompressor.setSideChain (false);
    fetCompressor.setAttack (Fet::Attack800us);
    fetCompressor.setRatio (Fet::Ratio16Drive);
    fetCompressor.setRelease (Fet::ReleaseInstant);
    fetCompressor.setInput (0.0f);
}

void GuipluginAudioProcessor::configureCompressors (const BlockSettings& s) noexcept
{
    vcaCompressor.setRatio (Vca::Ratio4);
    vcaCompressor.setAttack (Vca::Attack30ms);
    vcaCompressor.setRelease (Vca::ReleaseAuto);
    // Pop sets both threshold and make-up: Pop 6 gives a threshold of -6 and make-up of 2, and Pop
    // at or below 0 keeps make-up at 1.
    vcaCompressor.setThreshold (-s.pop);
    vcaCompressor.setMakeUp (s.pop > 0.0f ? s.pop / 3.0f : 1.0f);

    fetCompressor.setSideChain (false);
    fetCompressor.setAttack (Fet::AttackInstant);
    fetCompressor.setRatio (Fet::Ratio16Drive);
    fetCompressor.setRelease (Fet::Release50ms);
    fetCompressor.setInput (s.crush - 1.0f);
}

void GuipluginAudioProcessor::designThumpFilters (const BlockSettings& s, double stripRate)
{
    // With Thump 4, the peak sits at 130 Hz with Q 0.9 and gain 4, and the dip at 320 Hz takes
    // gain 0.25. Thump must be above 0, since it is both a gain and a divisor.
    assign (thumpPeak, Coefficients::makePeakFilter (stripRate, 5.0f * s.thump + 110.0f, s.thump / 10.0f + 0.5f, s.thump));
    assign (thumpDip, Coefficients::makePeakFilter (stripRate, 320.0f, 0.5f, 1.0f / s.thump));
}

void GuipluginAudioProcessor::designMudAndAirzFilters (const BlockSettings& s, double stripRate)
{
    assign (mudCutFilter, Coefficients::makeHighPass (stripRate, s.mudCut));

    // With Airz 2, the shelf sits at 12020 Hz with Q 0.5 and gain 2.
    const auto airzQ = static_cast<float> (static_cast<double> (s.airz / 10.0f) + 0.3);
    assign (airzShelf, Coefficients::makeHighShelf (stripRate, 10.0f * s.airz + 12000.0f, airzQ, s.airz));
}

void GuipluginAudioProcessor::runChannelStrip (juce::dsp::AudioBlock<float>& block, const BlockSettings& s) noexcept
{
    const auto n = block.getNumSamples();
    // Heat of 1 or less leaves the curve out entirely.
    const bool saturate = s.heat > 1.0f;

    // The stereo loop runs only when both the host's outputs and the block have two channels;
    // otherwise only channel 0 is processed and any other channel is left as it is.
    if (getTotalNumOutputChannels() >= 2 && block.getNumChannels() >= 2)
    {
        auto* left = block.getChannelPointer (0);
        auto* right = block.getChannelPointer (1);

        for (size_t i = 0; i < n; ++i)
        {
            float l = mudCutFilter[0].processSample (left[i]);
            float r = mudCutFilter[1].processSample (right[i]);

            if (saturate)
            {
                r = heatCurve (r, s.heat, s.h1h2);
                l = heatCurve (l, s.heat, s.h1h2);
            }

            vcaCompressor.setSideChain (false);
            // The compressors run in series and in place, so the FET compresses what the VCA has
            // left; both get a key of 0.
            vcaCompressor.processStereo (l, r, 0.0f);
            fetCompressor.processStereo (l, r, 0.0f);

            l = thumpPeak[0].processSample (l);
            r = thumpPeak[1].processSample (r);
            l = thumpDip[0].processSample (l);
            r = thumpDip[1].processSample (r);
            l = airzShelf[0].processSample (l);
            r = airzShelf[1].processSample (r);

            left[i] = l;
            right[i] = r;
        }
        return;
    }

    // Mono runs only the first filter of each pair, and the second ones keep their state.
    auto* mono = block.getChannelPointer (0);

    for (size_t i = 0; i < n; ++i)
    {
        float x = mudCutFilter[0].processSample (mono[i]);

        if (saturate)
            x = heatCurve (x, s.heat, s.h1h2);

        vcaCompressor.setSideChain (false);
        vcaCompressor.processMono (x, 0.0f);
        fetCompressor.processMono (x, 0.0f);

        x = thumpPeak[0].processSample (x);
        x = thumpDip[0].processSample (x);
        mono[i] = airzShelf[0].processSample (x);
    }
}
