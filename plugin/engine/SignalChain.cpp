// The per-block flow: input gain, one up-sampling shared by the main, Boom and dry paths, the
// channel strip, the mix at the oversampled rate, one down-sampler, the width stage and the
// meters. Nothing here allocates, locks or calls the system once prepareToPlay has run.
#include "PluginProcessor.h"
#include "engine/BiquadPipeline.h"
#include "engine/StereoLanes.h"
#include "engine/WidthLanes.h"

#include <Ostra/VectorMath.h>

#include <type_traits>

namespace
{
// JUCE's half-band polyphase IIR oversampler at maximum quality, without integer latency,
// with both channels processed at once (same output and latency).
using Oversampler = HalfBandOversampler;

std::unique_ptr<Oversampler> makeOversampler (int channels, int stages, int maximumBlock)
{
    auto o = std::make_unique<Oversampler> (channels, stages);
    o->initProcessing (static_cast<size_t> (maximumBlock));
    return o;
}

/** Any NaN or infinity in the first n samples of a channel? */
bool hasNonFinite (const float* x, int n) noexcept
{
    float probe = 0.0f;
    for (int i = 0; i < n; ++i)
        probe += x[i] * 0.0f; // stays 0 unless a sample is NaN or infinite
    return probe != 0.0f;
}

/** Keeps NaN, infinities and absurd levels out of the engine, where they would poison every
    filter and compressor state for good. +100 dBFS is far beyond any real signal. */
float sanitised (float x) noexcept
{
    constexpr float limit = 1.0e5f;
    return std::isfinite (x) ? juce::jlimit (-limit, limit, x) : 0.0f;
}

constexpr int gainChunk = 256;

/** The next n gains of a Gain as its process() would apply them: its target while it is not
    ramping, else the ramp (1 times the gain is the gain). */
void nextGains (juce::dsp::Gain<float>& gain, float* values, int n) noexcept
{
    if (gain.isSmoothing())
        for (int i = 0; i < n; ++i)
            values[i] = gain.processSample (1.0f);
    else
        juce::FloatVectorOperations::fill (values, gain.getGainLinear(), n);
}

/** Sanitising and the input gain (as Gain::process applies it) in place, then the sum of
    squares of channel 0 for the input RMS window. The sum runs in four interleaved partial
    sums, which keeps it off a chain of dependent additions; that only reorders the additions
    of exact double squares, and the window holds floats. */
LANES_INLINE double inputStage (juce::dsp::Gain<float>& gain, float* const* channels, int numChannels, int n) noexcept
{
    if (! gain.isSmoothing())
    {
        const float g = gain.getGainLinear(); // what nextGains would fill in
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < n; ++i)
                channels[ch][i] = sanitised (channels[ch][i]) * g;
    }
    else
    {
        for (int start = 0; start < n; start += gainChunk)
        {
            const int length = juce::jmin (gainChunk, n - start);
            float gains[gainChunk];
            nextGains (gain, gains, length);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                float* x = channels[ch] + start;
                for (int i = 0; i < length; ++i)
                    x[i] = sanitised (x[i]) * gains[i];
            }
        }
    }

    double partial[4] {};
    const float* x = channels[0];
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
            partial[k] += static_cast<double> (x[i + k]) * static_cast<double> (x[i + k]);
    for (; i < n; ++i)
        partial[0] += static_cast<double> (x[i]) * static_cast<double> (x[i]);

    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

#if OSTRA_AVX2_DISPATCH
/** The same compiled for AVX2 (no FMA): the same results. */
__attribute__ ((target ("avx2"))) double inputStageAvx2 (juce::dsp::Gain<float>& gain, float* const* channels, int numChannels, int n) noexcept
{
    return inputStage (gain, channels, numChannels, n);
}
#endif

double runInputStage (juce::dsp::Gain<float>& gain, float* const* channels, int numChannels, int n) noexcept
{
#if OSTRA_AVX2_DISPATCH
    if (Ostra::VectorMath::useAvx2)
        return inputStageAvx2 (gain, channels, numChannels, n);
#endif
    return inputStage (gain, channels, numChannels, n);
}

/** In place of the dry gain when the mix is all wet (wet gain 1, dry gain 0): the dry term,
    d * 0, is then left out, which changes nothing but the sign of a zero output. */
struct NoDryPath
{
};

/** The end of the strip, the Boom path, the mix and the peak followers for both channels in
    two lanes (finishBlock's loop; the scalar form is there too). */
struct StereoMix
{
    BiquadPipeline strip; // Thump peak, Thump dip, Airz shelf
    StereoLanes envelope, attack, release;
    StereoLanes level {}, coefficient {};
};

template <bool Width, typename Boom, typename Wet, typename Output, typename Dry>
LANES_INLINE void stereoMix (BoomLadder& ladder, StereoMix& lanes, WidthLanes* widthLanes, float* const* x, const float* const* stripIn,
                             const float* const* in, int length, Boom boom, Wet wet, Output output, Dry dry) noexcept
{
    // Locals (the gains too, taken by value), which the stores to x cannot alias, so they
    // stay in registers.
    BiquadPipeline strip = lanes.strip;
    WidthLanes width = Width ? *widthLanes : WidthLanes {};
    StereoLanes envelope = lanes.envelope, level = lanes.level, coefficient = lanes.coefficient;
    const StereoLanes attack = lanes.attack, release = lanes.release;

    // The mix of sample j from the end of its strip and its Boom path.
    const auto mixSample = [&] (int j, StereoLanes stripOut, StereoLanes boomPath) LANES_INLINE_LAMBDA {
        StereoLanes mix = ((stripOut + boomPath * boom (j)) * wet (j)) * output (j);
        if constexpr (! std::is_same_v<Dry, NoDryPath>)
            mix = mix + stereoLanes (in[0][j], in[1][j]) * dry (j);

        const StereoLanes out = Width ? width.process (shuffleLanes<0, 1, 0, 1> (mix)) : mix;
        x[0][j] = out[0];
        x[1][j] = out[1];

        // PeakLevelFollower::process
        using Bits = int __attribute__ ((vector_size (16)));
        level = reinterpret_cast<StereoLanes> (reinterpret_cast<Bits> (mix) & 0x7fffffff); // std::abs
        coefficient = level > envelope ? attack : release;
        envelope = (level - envelope) * coefficient + envelope;
    };

    // The strip's end runs two samples behind the ladder, so the ladder's outputs wait for it
    // here: boomPaths[1] is that of sample i - 2. The last two samples' strips and mixes follow
    // the ladder's loop.
    StereoLanes boomPaths[2] {};
    ladder.processStereoLanes (in, length, [&] (int i, StereoLanes boomPath) LANES_INLINE_LAMBDA {
        const StereoLanes input = stereoLanes (stripIn[0][i], stripIn[1][i]);
        if (i >= 2)
            mixSample (i - 2, strip.step (input), boomPaths[1]);
        else
            strip.stepPart (input, i, length);
        boomPaths[1] = boomPaths[0];
        boomPaths[0] = boomPath;
    });

    for (int t = length; t < length + 2 && length > 0; ++t)
    {
        const StereoLanes stripOut = strip.stepPart (StereoLanes {}, t, length);
        if (t >= 2)
            mixSample (t - 2, stripOut, boomPaths[1]);
        boomPaths[1] = boomPaths[0];
    }

    if constexpr (Width)
        *widthLanes = width;
    lanes.strip = strip;
    lanes.envelope = envelope;
    lanes.level = level;
    lanes.coefficient = coefficient;
}

#if OSTRA_AVX2_DISPATCH
/** The same compiled for AVX2 (three-operand instructions, no FMA): the same results. */
template <bool Width, typename Boom, typename Wet, typename Output, typename Dry>
__attribute__ ((target ("avx2"))) void stereoMixAvx2 (BoomLadder& ladder, StereoMix& lanes, WidthLanes* width, float* const* x,
                                                      const float* const* stripIn, const float* const* in, int length, const Boom& boom,
                                                      const Wet& wet, const Output& output, const Dry& dry) noexcept
{
    stereoMix<Width> (ladder, lanes, width, x, stripIn, in, length, boom, wet, output, dry);
}
#endif

/** stereoMix, followed by the width stage when width is given. */
template <typename Boom, typename Wet, typename Output, typename Dry>
void runStereoMix (BoomLadder& ladder, StereoMix& lanes, WidthLanes* width, float* const* x, const float* const* stripIn, const float* const* in,
                   int length, const Boom& boom, const Wet& wet, const Output& output, const Dry& dry) noexcept
{
#if OSTRA_AVX2_DISPATCH
    if (Ostra::VectorMath::useAvx2)
        return width != nullptr ? stereoMixAvx2<true> (ladder, lanes, width, x, stripIn, in, length, boom, wet, output, dry)
                                : stereoMixAvx2<false> (ladder, lanes, width, x, stripIn, in, length, boom, wet, output, dry);
#endif
    if (width != nullptr)
        stereoMix<true> (ladder, lanes, width, x, stripIn, in, length, boom, wet, output, dry);
    else
        stereoMix<false> (ladder, lanes, width, x, stripIn, in, length, boom, wet, output, dry);
}
} // namespace

int GuipluginAudioProcessor::engineChannels (const juce::AudioBuffer<float>& buffer) const noexcept
{
    return juce::jmin (buffer.getNumChannels(), preparedChannels, 2);
}

void GuipluginAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (sampleRate <= 0.0 || ! std::isfinite (sampleRate))
        sampleRate = 44100.0;

    hostSampleRate = sampleRate;
    maximumBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    preparedChannels = juce::jlimit (1, 2, getTotalNumOutputChannels());

    // Everything any "os" choice needs is allocated here, so that the audio thread only ever
    // switches between choices.
    int longestLatency = 0;
    for (int stages = 0; stages < static_cast<int> (oversamplers.size()); ++stages)
    {
        auto& o = oversamplers[static_cast<size_t> (stages)];
        o = makeOversampler (preparedChannels, stages, maximumBlockSize);
        longestLatency = juce::jmax (longestLatency, static_cast<int> (o->getLatencyInSamples()));
    }

    constexpr int largestFactor = 8;
    stripBuffer.setSize (preparedChannels, maximumBlockSize * largestFactor, false, false, true);
    bypassDelay.prepare (preparedChannels, longestLatency);

    startOversampling (juce::jlimit (0, 3, juce::roundToInt (raw.oversampling->load())));
    latencyReport.reportNow (engineLatency);
}

void GuipluginAudioProcessor::startOversampling (int index)
{
    // A freshly built oversampler is a reset one (initProcessing ends with reset()).
    mainOversampler = oversamplers[static_cast<size_t> (index)].get();
    mainOversampler->reset();

    currentOversamplingIndex = index;
    engineLatency = static_cast<int> (mainOversampler->getLatencyInSamples());

    const float oversampledRate = static_cast<float> (oversamplingFactor()) * static_cast<float> (hostSampleRate);

    clearFilterStates();
    prepareChannelStrip (oversampledRate);

    const auto channels = static_cast<juce::uint32> (preparedChannels);
    const auto block = static_cast<juce::uint32> (maximumBlockSize);
    boomLadder.prepare ({ static_cast<float> (hostSampleRate), block, channels });

    const juce::dsp::ProcessSpec hostSetup { hostSampleRate, block, channels };
    const juce::dsp::ProcessSpec oversampledSetup { oversampledRate, block * static_cast<juce::uint32> (oversamplingFactor()), channels };

    inputGain.setRampDurationSeconds (0.02);
    inputGain.prepare (hostSetup);

    for (auto* gain : { &outputGain, &dryGain, &wetGain, &boomGain })
    {
        gain->setRampDurationSeconds (0.02);
        gain->prepare (oversampledSetup);
    }

    // Same rate and block length as the last prepare, so the meters reuse their memory.
    prepareMeters (hostSampleRate, maximumBlockSize, oversampledRate);
}

void GuipluginAudioProcessor::followOversamplingChoice (int numSamples)
{
    if (mainOversampler == nullptr)
    {
        prepareToPlay (hostSampleRate, maximumBlockSize > 0 ? maximumBlockSize : numSamples);
        return;
    }

    const int wantedIndex = juce::jlimit (0, 3, juce::roundToInt (raw.oversampling->load()));

    if (wantedIndex != currentOversamplingIndex)
    {
        startOversampling (wantedIndex);
        latencyReport.report (engineLatency);
    }
}

void GuipluginAudioProcessor::releaseResources()
{
    clearFilterStates();
}

void GuipluginAudioProcessor::clearFilterStates() noexcept
{
    resetStripFilters();
    for (auto& f : widthLowPass)
        f.reset();
    for (auto& f : widthHighPass)
        f.reset();
    boomLadder.reset();
}

GuipluginAudioProcessor::BlockSettings GuipluginAudioProcessor::readSettings() const noexcept
{
    BlockSettings s {};
    s.wetDry = raw.wetDry->load();
    s.inputGainDb = raw.inputGain->load();
    s.mudCut = raw.mudCut->load();
    s.heat = raw.heat->load();
    s.pop = raw.pop->load();
    s.crush = raw.crush->load();
    s.outputGainDb = raw.outputGain->load();
    s.boomDb = raw.boom->load();
    s.thump = raw.thump->load();
    s.airz = raw.airz->load();
    s.width = raw.width->load();
    s.h1h2 = raw.h1h2->load() != 0.0f;
    return s;
}

void GuipluginAudioProcessor::setGainTargets (const BlockSettings& s) noexcept
{
    // A level in dB takes a pow to convert, so only one that moved is converted; setting a
    // gain to its target again would change nothing.
    const auto setLevel = [] (juce::dsp::Gain<float>& gain, float& lastDb, float dB) noexcept {
        if (dB != lastDb)
        {
            lastDb = dB;
            gain.setGainLinear (juce::Decibels::decibelsToGain (dB));
        }
    };
    setLevel (inputGain, inputGainDb, s.inputGainDb);
    setLevel (boomGain, boomGainDb, s.boomDb);
    wetGain.setGainLinear (s.wetDry / 100.0f);
    dryGain.setGainLinear (1.0f - s.wetDry / 100.0f);
    setLevel (outputGain, outputGainDb, s.outputGainDb);
}

void GuipluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();

    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    followOversamplingChoice (numSamples);
    bypassDelay.remember (buffer);

    if (raw.power->load() != 0.0f)
    {
        publishNoReduction();
        return;
    }

    if (numSamples == 0 || engineChannels (buffer) == 0)
        return;

    const auto settings = readSettings();
    setGainTargets (settings);
    configureCompressors (settings);

    const double stripRate = static_cast<double> (static_cast<float> (oversamplingFactor() * hostSampleRate));
    designThumpFilters (settings, stripRate);
    boomLadder.setCutoffFrequencyHz (80.0f);
    boomLadder.setResonance (0.4f);
    designMudAndAirzFilters (settings, stripRate);

    // Blocks longer than the host announced run in pieces that fit the prepared buffers.
    for (int start = 0; start < numSamples; start += maximumBlockSize)
    {
        const int length = juce::jmin (maximumBlockSize, numSamples - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), engineChannels (buffer), start, length);
        processPiece (piece, settings);
    }
}

void GuipluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The engine is frozen as under "poweR power", but a change of "os" is still followed, so
    // the latency reported and the delay here stay those of the current choice.
    juce::ScopedNoDenormals noDenormals;

    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    followOversamplingChoice (buffer.getNumSamples());
    bypassDelay.process (buffer, engineLatency);
    publishNoReduction();
}

void GuipluginAudioProcessor::processPiece (juce::AudioBuffer<float>& hostPiece, const BlockSettings& settings) noexcept
{
    applyInputStage (hostPiece);

    // At factor 1 the strip works on the host's buffer itself (the oversampler would only copy
    // the block there and back).
    juce::dsp::AudioBlock<float> hostBlock (hostPiece);
    const bool oversampled = mainOversampler->getOversamplingFactor() > 1;
    auto main = oversampled ? mainOversampler->processSamplesUp (hostBlock) : hostBlock;

    // The up-sampled input in m is the Boom path's and the dry path's input as well, so the
    // strip works in a buffer of its own, and the mix ends up in m.
    const int channels = static_cast<int> (main.getNumChannels());
    const int n = static_cast<int> (main.getNumSamples());
    float* m[2] {};
    float* strip[2] {};

    for (int ch = 0; ch < channels; ++ch)
    {
        m[ch] = main.getChannelPointer (static_cast<size_t> (ch));
        strip[ch] = stripBuffer.getWritePointer (ch);
    }

    runChannelStrip (m, strip, channels, n, settings);

    // At factor 1 the mix is the host's output before the width stage, which can then run
    // in the mix loop, beside the Boom ladder's chain of dependent operations.
    const bool stereoOutput = getTotalNumOutputChannels() > 1 && hostPiece.getNumChannels() > 1;
    WidthLanes width = widthLanes (settings.width);
    WidthLanes* widthInMixLoop = ! oversampled && stereoOutput ? &width : nullptr;

    const bool widthDone = channels > 1 ? finishBlock<2> (m, strip, widthInMixLoop, n) : finishBlock<1> (m, strip, nullptr, n);

    if (oversampled)
        mainOversampler->processSamplesDown (hostBlock);

    bool finite = true;
    if (widthDone)
        finite = keepWidth (width);
    else if (stereoOutput)
        finite = applyWidth (hostPiece, settings.width);
    else
        for (int ch = 0; ch < hostPiece.getNumChannels(); ++ch)
            finite = finite && ! hasNonFinite (hostPiece.getReadPointer (ch), hostPiece.getNumSamples());

    if (! finite)
    {
        recoverFromBadState (settings);
        hostPiece.clear();
        return;
    }

    publishMeters (channels);
}

void GuipluginAudioProcessor::applyInputStage (juce::AudioBuffer<float>& hostPiece) noexcept
{
    feedInputRms (runInputStage (inputGain, hostPiece.getArrayOfWritePointers(), hostPiece.getNumChannels(), hostPiece.getNumSamples()),
                  hostPiece.getNumSamples());
}

template <size_t Channels>
bool GuipluginAudioProcessor::finishBlock (float* const* m, const float* const* strip, WidthLanes* width, int n) noexcept
{
    // All in the ladder's loop, so that this work overlaps the ladder's long chain of dependent
    // operations: the end of the strip (Thump peak, Thump dip, Airz shelf) on strip; the Boom
    // path (the ladder on the up-sampled input m, then the Boom gain); the mix
    // m = ((strip + boom) * wet) * output + m * dry, which is what applying the gains to whole
    // blocks and adding the blocks up gives, each sample written after its input was read; and
    // the peak followers on the mix. Filter and follower states stay in registers.
    // The width stage joins the two-lane loop only; returns whether it did.
    if (Channels < 2 || ! boomLadder.isStereo())
        width = nullptr;

    PreciseBiquad peak[Channels], dip[Channels], shelf[Channels];
    PeakLevelFollower follower[Channels];

    for (size_t ch = 0; ch < Channels; ++ch)
    {
        peak[ch] = thumpPeak[ch];
        dip[ch] = thumpDip[ch];
        shelf[ch] = airzShelf[ch];
        follower[ch] = *peakFollowers[ch];
    }

    // The loop over length samples from start; the gains come from per-sample arrays while any
    // of them ramps, else they are plain values.
    const auto run = [&] (int start, int length, auto boom, auto wet, auto output, auto dry) noexcept {
        float* x[Channels];
        const float* stripIn[Channels];
        const float* in[2] {};
        for (size_t ch = 0; ch < Channels; ++ch)
        {
            x[ch] = m[ch] + start;
            stripIn[ch] = strip[ch] + start;
            in[ch] = m[ch] + start;
        }

        if constexpr (Channels == 2)
        {
            if (boomLadder.isStereo())
            {
                // The loop below with both channels in two lanes of one register: each lane
                // computes what the scalar loop computes for its channel.
                StereoMix lanes { BiquadPipeline (peak, dip, shelf),
                                  stereoLanes (follower[0].envelope, follower[1].envelope),
                                  stereoLanes (follower[0].attackCoefficient, follower[1].attackCoefficient),
                                  stereoLanes (follower[0].releaseCoefficient, follower[1].releaseCoefficient) };
                runStereoMix (boomLadder, lanes, width, x, stripIn, in, length, boom, wet, output, dry);

                lanes.strip.storeStates (peak, dip, shelf);
                for (size_t ch = 0; ch < Channels; ++ch)
                {
                    follower[ch].envelope = lanes.envelope[ch];
                    if (length > 0)
                    {
                        follower[ch].lastInput = lanes.level[ch];
                        follower[ch].lastCoefficient = lanes.coefficient[ch];
                    }
                }
                return;
            }
        }

        boomLadder.process (in, length, [&] (int i, float boomLeft, float boomRight) noexcept {
            const float boomPath[2] = { boomLeft, boomRight };
            for (size_t ch = 0; ch < Channels; ++ch)
            {
                const auto stripOut = static_cast<float> (shelf[ch].processSample (dip[ch].processSample (peak[ch].processSample (stripIn[ch][i]))));
                float mix = ((stripOut + boomPath[ch] * boom (i)) * wet (i)) * output (i);
                if constexpr (! std::is_same_v<decltype (dry), NoDryPath>)
                    mix = mix + in[ch][i] * dry (i);
                x[ch][i] = mix;
                follower[ch].process (mix);
            }
        });
    };

    const auto steady = [] (const juce::dsp::Gain<float>& g) noexcept {
        return [value = g.getGainLinear()] (int) noexcept { return value; };
    };

    if (! (boomGain.isSmoothing() || dryGain.isSmoothing() || wetGain.isSmoothing() || outputGain.isSmoothing()))
    {
        const auto unity = [] (int) noexcept { return 1.0f; }; // x * 1 is x: the multiply goes
        if (wetGain.getGainLinear() == 1.0f && dryGain.getGainLinear() == 0.0f)
            run (0, n, steady (boomGain), unity, steady (outputGain), NoDryPath {});
        else
            run (0, n, steady (boomGain), steady (wetGain), steady (outputGain), steady (dryGain));
    }
    else
    {
        for (int start = 0; start < n; start += gainChunk)
        {
            const int length = juce::jmin (gainChunk, n - start);
            float boom[gainChunk], wet[gainChunk], output[gainChunk], dry[gainChunk];
            nextGains (boomGain, boom, length);
            nextGains (dryGain, dry, length);
            nextGains (wetGain, wet, length);
            nextGains (outputGain, output, length);

            const auto ramp = [] (const float* values) noexcept { return [values] (int i) noexcept { return values[i]; }; };
            run (start, length, ramp (boom), ramp (wet), ramp (output), ramp (dry));
        }
    }

    for (size_t ch = 0; ch < Channels; ++ch)
    {
        thumpPeak[ch] = peak[ch];
        thumpDip[ch] = dip[ch];
        airzShelf[ch] = shelf[ch];
        *peakFollowers[ch] = follower[ch];
    }

    return width != nullptr;
}

void GuipluginAudioProcessor::recoverFromBadState (const BlockSettings& settings) noexcept
{
    mainOversampler->reset();
    clearFilterStates();

    const float oversampledRate = static_cast<float> (oversamplingFactor()) * static_cast<float> (hostSampleRate);
    vcaCompressor.reset();
    fetCompressor.reset();
    prepareChannelStrip (oversampledRate);
    configureCompressors (settings);

    for (auto& follower : peakFollowers)
        follower->initialise (oversampledRate);
}
