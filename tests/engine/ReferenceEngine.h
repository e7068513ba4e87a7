/*
 * Processes a host block in place by taking the settings from SettingsGlide in pieces, then
 * running each piece the same way. Input gain is applied at the host rate, and three oversamplers
 * up-sample the result into main, boom and dry paths. Boom goes through the ladder and its gain,
 * and main goes sample by sample through the strip. The paths are mixed into main, and only the
 * main oversampler brings the sum back down. Width and the DC blocker then run at the host rate.
 * Filter, ramp, compressor and glide states live in members and carry over from piece to piece and
 * block to block, so pieces must be processed in order.
 */
#pragma once

// The engine in its straightforward form, kept as the reference that the plug-in's engine is
// tested against: three up-samplers, JUCE's IIR filters with coefficient objects designed every
// block (in double precision in the strip, as in the engine), JUCE's ladder filter and gains
// applied to whole blocks, the compressors and filters called once per oversampled sample, the
// width stage on a copy of the block, the output's DC blocker (a double-precision first-order
// high-pass at 1.6 Hz), and a meter store per sample. It covers the steady flow only: finite input, blocks no longer than
// prepared, a fixed oversampling choice, power on. Moving settings glide as SettingsGlide says:
// the block runs in its pieces, each with its own designs.

#include "engine/EngineCurves.h"
#include "engine/LevelMeters.h"
#include "engine/SettingsGlide.h"

#include <Ostra/Compressor/Fet.h>
#include <Ostra/Compressor/Vca.h>

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <memory>

class ReferenceEngine
{
public:
    /** Parameter values, as the engine reads them once per block. */
    struct Settings
    {
        // wetDry is a percentage, the Db fields are decibels, and width is in the parameter's own
        // units, mapped to 0..1 by widthRange before use.
        float wetDry = 100.0f, inputGainDb = 0.0f, mudCut = 20.0f, heat = 1.0f, pop = -10.0f, crush = 0.0f,
              outputGainDb = 0.0f, boomDb = -20.0f, thump = 1.0f, airz = 1.0f, width = 2.3f;
        bool h1h2 = false;
    };

    // oversamplingIndex is a power of two: with 48 kHz and index 2, the strip, compressors,
    // followers and the four oversampled-path gains run at 192 kHz.
    ReferenceEngine (double sampleRate, int maximumBlock, int numChannels, int oversamplingIndex,
                     juce::NormalisableRange<float> widthParameterRange)
        : channels (numChannels), index (oversamplingIndex), hostRate (sampleRate), widthRange (widthParameterRange)
    {
        using Coefficients = juce::dsp::IIR::Coefficients<float>;
        // Split the host-rate output at 300 Hz into the low and high bands that applyWidth treats
        // differently.
        for (auto& f : widthLowPass)
            f.coefficients = Coefficients::makeFirstOrderLowPass (44100.0, 300.0f);
        for (auto& f : widthHighPass)
            f.coefficients = Coefficients::makeFirstOrderHighPass (44100.0, 300.0f);
        for (auto& f : dcBlocker)
            f.coefficients = juce::dsp::IIR::Coefficients<double>::makeFirstOrderHighPass (sampleRate, 1.6);

        // One oversampler per path, so each up-sampled copy of the same host block has its own
        // buffer and filter history.
        for (auto& o : oversamplers)
        {
            o = std::make_unique<juce::dsp::Oversampling<float>> (static_cast<size_t> (channels), static_cast<size_t> (index),
                                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
            o->initProcessing (static_cast<size_t> (maximumBlock));
        }

        // The constructor's compressor modes below are replaced in process before any sample is
        // run.
        const float rate = static_cast<float> (1 << index) * static_cast<float> (sampleRate);

        vca.init (rate);
        vca.setSideChain (false);
        vca.setAttack (Vca::Attack100us);
        vca.setRatio (Vca::Ratio2);
        vca.setRelease (Vca::Release100ms);
        vca.setMakeUp (1.0f);

        fet.init (rate);
        fet.setSideChain (false);
        fet.setAttack (Fet::Attack800us);
        fet.setRatio (Fet::Ratio16Drive);
        fet.setRelease (Fet::ReleaseInstant);
        fet.setInput (0.0f);

        const auto numChannelsSpec = static_cast<juce::uint32> (channels);
        const auto block = static_cast<juce::uint32> (maximumBlock);
        ladder.prepare ({ static_cast<float> (sampleRate), block, numChannelsSpec });

        inputGain.setRampDurationSeconds (0.02);
        inputGain.prepare ({ sampleRate, block, numChannelsSpec });
        // These four gains work on up-sampled blocks, so they are prepared at the strip rate with
        // the block length scaled by the same factor.
        for (auto* gain : { &outputGain, &dryGain, &wetGain, &boomGain })
        {
            gain->setRampDurationSeconds (0.02);
            gain->prepare ({ rate, block * static_cast<juce::uint32> (1 << index), numChannelsSpec });
        }

        widthCopy.setSize (channels, maximumBlock);

        for (auto& follower : followers)
            follower.initialise (rate);
        glide.prepare (sampleRate);
    }

    /** One host block, in place. */
    void process (juce::AudioBuffer<float>& buffer, const Settings& s)
    {
        juce::ScopedNoDenormals noDenormals;

        inputGain.setGainLinear (juce::Decibels::decibelsToGain (s.inputGainDb));
        boomGain.setGainLinear (juce::Decibels::decibelsToGain (s.boomDb));
        // Wet and dry always sum to one: wetDry 80 gives wet 0.8 and dry 0.2.
        wetGain.setGainLinear (s.wetDry / 100.0f);
        dryGain.setGainLinear (1.0f - s.wetDry / 100.0f);
        outputGain.setGainLinear (juce::Decibels::decibelsToGain (s.outputGainDb));

        vca.setRatio (Vca::Ratio4);
        vca.setAttack (Vca::Attack30ms);
        vca.setRelease (Vca::ReleaseAuto);
        // Pop sets the VCA threshold to its negative and, when positive, a make-up of a third of
        // it: pop 20 gives threshold -20 and make-up about 6.67; pop at or below 0 leaves make-up
        // at 1.
        vca.setThreshold (-s.pop);
        vca.setMakeUp (s.pop > 0.0f ? s.pop / 3.0f : 1.0f);
        fet.setSideChain (false);
        fet.setAttack (Fet::AttackInstant);
        fet.setRatio (Fet::Ratio16Drive);
        fet.setRelease (Fet::Release50ms);
        fet.setInput (s.crush - 1.0f);

        // Reset every block; noteReductions lowers them sample by sample, so they hold only this
        // block's deepest.
        vcaDeepest = fetDeepest = 0.0f;

        EngineSettings target;
        target.mudCut = s.mudCut;
        target.heat = s.heat;
        target.h1h2 = s.h1h2;
        target.thump = s.thump;
        target.airz = s.airz;
        target.widthPosition = widthRange.convertTo0to1 (s.width);

        const int n = buffer.getNumSamples();
        int start = 0;
        // While the glide moves, it hands out pieces, each with its own interpolated settings.
        // Once it stops, the rest of the block runs at target. For example, with a 512-sample
        // block and a final 128-sample glide piece, the last 384 samples use target.
        if (glide.follow (target))
            for (; start < n && glide.gliding();)
            {
                const int length = glide.nextPiece (n - start);
                const EngineSettings g = glide.advance (length);
                // The earlier Heat settings are passed only while the new curve's share is below
                // one, so runStrip crossfades the two curves.
                processPiece (buffer, start, length, g, glide.newHeatShare() < 1.0f ? &glide.heatComingFrom() : nullptr);
                start += length;
            }
        if (start < n)
            processPiece (buffer, start, n - start, target, nullptr);

        // The needle and reductions are read after the last piece, so they reflect the block's
        // final sample.
        needle = gainReductionNeedlePosition (static_cast<double> (vca.getGainReduction()));
        vcaReduction = vca.getGainReduction();
        fetReduction = fet.getGainReduction();
    }

    /** Samples [start, start + length) with the shaping settings of g (Heat's curve on its
        way from heatFrom's, given one). */
    void processPiece (juce::AudioBuffer<float>& buffer, int start, int length, const EngineSettings& g, const EngineSettings* heatFrom)
    {
        using Coefficients = juce::dsp::IIR::Coefficients<double>;
        // The strip rate is rounded through float, matching the float rate the compressors were
        // given.
        const double stripRate = static_cast<double> (static_cast<float> ((1 << index) * hostRate));
        // At thump 1 the peak sits at 115 Hz, Q 0.6, and the dip at 320 Hz, both with gain 1, so
        // both are flat. At thump 2.5 the peak moves to 122.5 Hz with Q 0.75 and gain 2.5, and the
        // dip's gain becomes 0.4.
        assign (thumpPeak, Coefficients::makePeakFilter (stripRate, 5.0f * g.thump + 110.0f, g.thump / 10.0f + 0.5f, g.thump));
        assign (thumpDip, Coefficients::makePeakFilter (stripRate, 320.0f, 0.5f, 1.0f / g.thump));
        ladder.setCutoffFrequencyHz (80.0f);
        ladder.setResonance (0.4f);
        assign (mudCut, Coefficients::makeHighPass (stripRate, g.mudCut));
        // airz 1 gives a 12010 Hz shelf with Q 0.4 and gain 1; airz 3.6 gives 12036 Hz, Q 0.66 and
        // gain 3.6.
        const auto airzQ = static_cast<float> (static_cast<double> (g.airz / 10.0f) + 0.3);
        assign (airz, Coefficients::makeHighShelf (stripRate, 10.0f * g.airz + 12000.0f, airzQ, g.airz));

        // Views the channels at offset start without copying, so everything written to piece lands
        // in buffer.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        juce::dsp::AudioBlock<float> host (piece);
        inputGain.process (juce::dsp::ProcessContextReplacing<float> (host));

        // All three up-sample the same gained host block; each returned block lives in its own
        // oversampler.
        auto main = oversamplers[0]->processSamplesUp (host);
        auto boom = oversamplers[1]->processSamplesUp (host);
        auto dry = oversamplers[2]->processSamplesUp (host);

        ladder.process (juce::dsp::ProcessContextReplacing<float> (boom));
        boomGain.process (juce::dsp::ProcessContextReplacing<float> (boom));

        runStrip (main, g, heatFrom);

        // Boom joins the strip before wet and output gain, while dry is added after output gain,
        // so output gain never scales the dry path.
        main.add (boom);
        dryGain.process (juce::dsp::ProcessContextReplacing<float> (dry));
        wetGain.process (juce::dsp::ProcessContextReplacing<float> (main));
        outputGain.process (juce::dsp::ProcessContextReplacing<float> (main));
        main.add (dry);

        // Only the main oversampler down-samples; boom and dry are already summed into main.
        oversamplers[0]->processSamplesDown (host);

        if (channels > 1)
            applyWidth (piece, g.widthPosition);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                piece.setSample (ch, i, static_cast<float> (dcBlocker[ch].processSample (piece.getSample (ch, i))));

        // Meters follow the oversampled mix, which main still holds after down-sampling. Each
        // store overwrites the last, so a meter keeps the follower's value at the piece's final
        // sample.
        for (size_t ch = 0; ch < main.getNumChannels(); ++ch)
            for (size_t i = 0; i < main.getNumSamples(); ++i)
                meter[ch].store (followers[ch].process (main.getSample (static_cast<int> (ch), static_cast<int> (i))));
    }

    float meterLevel (int channel) const { return meter[static_cast<size_t> (channel)].load(); }
    float needle = 0.0f;
    /** Each compressor's gain reduction (dB) after the block, and the deepest of its samples. */
    float vcaReduction = 0.0f, fetReduction = 0.0f, vcaDeepest = 0.0f, fetDeepest = 0.0f;

private:
    void noteReductions()
    {
        // std::min from a starting 0 keeps the most negative reduction seen this block.
        vcaDeepest = std::min (vcaDeepest, vca.getGainReduction());
        fetDeepest = std::min (fetDeepest, fet.getGainReduction());
    }

    using Filter = juce::dsp::IIR::Filter<float>;
    using PreciseFilter = juce::dsp::IIR::Filter<double>; // the strip's filters
    using Vca = Ostra::Compressor::Vca<float>;
    using Fet = Ostra::Compressor::Fet<float>;

    // Copies the design into each filter's existing coefficients object, so the filters keep their
    // history across pieces and blocks.
    static void assign (PreciseFilter (&pair)[2], const juce::dsp::IIR::Coefficients<double>::Ptr& design)
    {
        for (auto& f : pair)
            *f.coefficients = *design;
    }

    /** Heat's curve, or the mix of two while it moves from one to the other. */
    static float heated (float x, const EngineSettings& s, const EngineSettings* from, float share)
    {
        const auto curve = [x] (const EngineSettings& c) { return c.heat > 1.0f ? heatCurve (x, c.heat, c.h1h2) : x; };
        if (from == nullptr)
            return curve (s);
        const float before = curve (*from);
        return before + (curve (s) - before) * share;
    }

    void runStrip (juce::dsp::AudioBlock<float>& block, const EngineSettings& s, const EngineSettings* heatFrom)
    {
        // Saturation also runs when the new Heat is 1 but the glide is coming from a heated curve,
        // so the fade-out is heard.
        const bool saturate = s.heat > 1.0f || heatFrom != nullptr;
        // Read once per piece, after glide.advance has moved to this piece.
        const float share = glide.newHeatShare();

        if (channels > 1)
        {
            auto* left = block.getChannelPointer (0);
            auto* right = block.getChannelPointer (1);

            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                auto l = static_cast<float> (mudCut[0].processSample (left[i]));
                auto r = static_cast<float> (mudCut[1].processSample (right[i]));
                if (saturate)
                {
                    r = heated (r, s, heatFrom, share);
                    l = heated (l, s, heatFrom, share);
                }
                vca.setSideChain (false);
                // VCA then FET, in series, with the reductions noted after both have seen the
                // sample.
                vca.processStereo (l, r, 0.0f);
                fet.processStereo (l, r, 0.0f);
                noteReductions();
                // Thump peak, Thump dip, Airz shelf, in double from one to the next.
                left[i] = static_cast<float> (airz[0].processSample (thumpDip[0].processSample (thumpPeak[0].processSample (l))));
                right[i] = static_cast<float> (airz[1].processSample (thumpDip[1].processSample (thumpPeak[1].processSample (r))));
            }
            return;
        }

        auto* mono = block.getChannelPointer (0);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            auto x = static_cast<float> (mudCut[0].processSample (mono[i]));
            if (saturate)
                x = heated (x, s, heatFrom, share);
            vca.setSideChain (false);
            vca.processMono (x, 0.0f);
            fet.processMono (x, 0.0f);
            noteReductions();
            mono[i] = static_cast<float> (airz[0].processSample (thumpDip[0].processSample (thumpPeak[0].processSample (x))));
        }
    }

    // h of 0 collapses both bands to mono, and 0.5 leaves both as they are. Above 0.5, only the
    // high band's side grows: h 0.75 keeps the low side gain at 1 and gives the high band 1.5.
    void applyWidth (juce::AudioBuffer<float>& buffer, float h)
    {
        const int n = buffer.getNumSamples();
        for (int ch = 0; ch < 2; ++ch)
            widthCopy.copyFrom (ch, 0, buffer, ch, 0, n);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                buffer.setSample (ch, i, widthLowPass[ch].processSample (buffer.getSample (ch, i)));
                widthCopy.setSample (ch, i, widthHighPass[ch].processSample (widthCopy.getSample (ch, i)));
            }

        scaleSide (buffer.getWritePointer (0), buffer.getWritePointer (1), n, 2.0f * juce::jlimit (0.0f, 0.5f, h));
        scaleSide (widthCopy.getWritePointer (0), widthCopy.getWritePointer (1), n, 2.0f * juce::jlimit (0.0f, 1.0f, h));

        for (int ch = 0; ch < 2; ++ch)
            buffer.addFrom (ch, 0, widthCopy, ch, 0, n);
    }

    // Encodes to sum and difference, scales the difference, then decodes with a half. With
    // sideGain 1, the left and right come back as they were.
    static void scaleSide (float* left, float* right, int n, float sideGain)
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

    // index is the oversampling power of two, not a factor.
    int channels, index;
    double hostRate;
    juce::NormalisableRange<float> widthRange;

    // 0 is main, 1 is boom, 2 is dry, in the order processPiece uses them.
    std::unique_ptr<juce::dsp::Oversampling<float>> oversamplers[3];
    // One filter per channel, up to two; mudCut, thumpPeak, thumpDip and airz run at the strip
    // rate.
    PreciseFilter mudCut[2], thumpPeak[2], thumpDip[2], airz[2];
    Filter widthLowPass[2], widthHighPass[2];
    PreciseFilter dcBlocker[2]; // the output's, at the host rate
    juce::dsp::LadderFilter<float> ladder;
    juce::dsp::Gain<float> inputGain, outputGain, dryGain, wetGain, boomGain;
    Vca vca;
    Fet fet;
    juce::AudioBuffer<float> widthCopy;
    std::array<PeakLevelFollower, 2> followers;
    // Holds each channel's last follower output, read through meterLevel.
    std::array<std::atomic<float>, 2> meter {};
    SettingsGlide glide;
};
