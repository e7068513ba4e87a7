// The engine's block: the stages in the order of the signal flow. Nothing here allocates,
// locks or calls the system once prepare has run.
#include "engine/Engine.h"
#include "engine/Silence.h"

namespace
{
/** Any NaN or infinity in the first n samples of a channel? */
bool hasNonFinite (const float* x, int n) noexcept
{
    float probe = 0.0f;
    for (int i = 0; i < n; ++i)
        probe += x[i] * 0.0f; // stays 0 unless a sample is NaN or infinite
    return probe != 0.0f;
}

bool isSilent (const juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    return ::isSilent (buffer.getArrayOfReadPointers(), channels, buffer.getNumSamples());
}

/** The frequency of the latency's delay as a fraction of the rate, held within the band of
    very low rates. */
double latencyFrequency (double hostRate) noexcept
{
    return juce::jmin (Engine::latencyFrequencyHz / hostRate, 0.25);
}
} // namespace

void Engine::prepare (double sampleRate, int maximumBlock, int numChannels, int oversamplingChoice, InstructionSet instructionSet,
                      bool withKey)
{
    hostRate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    maximumBlockSize = juce::jmax (1, maximumBlock);
    preparedChannels = juce::jlimit (1, 2, numChannels);
    loops = &EngineLoops::forSet (instructionSet);
    compressors.useInstructionSet (loops->set);
    // A key turned on or off since the last prepare: the compressors start as a new instance's
    // would with it, keeping nothing of what the other arrangement left in them.
    if (withKey != sideChainKey.isPrepared())
        compressors.restoreAsConstructed();
    if (withKey)
        sideChainKey.prepare (maximumBlockSize, loops->set);
    else
        sideChainKey.release();

    // Everything any choice needs is allocated here, so that the audio thread only ever
    // switches between choices.
    for (int stages = 0; stages < numOversamplingChoices; ++stages)
    {
        auto& o = oversamplers[static_cast<size_t> (stages)];
        o = std::make_unique<HalfBandOversampler> (preparedChannels, stages);
        o->initProcessing (static_cast<size_t> (maximumBlockSize));
        o->useInstructionSet (loops->set);
        delays[static_cast<size_t> (stages)] = o->phaseDelayInSamples (latencyFrequency (hostRate));
    }

    constexpr int largestFactor = 1 << (numOversamplingChoices - 1);
    stripBuffer.setSize (preparedChannels, maximumBlockSize * largestFactor, false, false, true);
    input.prepare (hostRate, maximumBlockSize);

    // The room for the state images, measured once, with the most oversampling stages.
    oversampler = oversamplers.back().get();
    for (auto* i : { &silentImage, &image })
    {
        i->startGrowing();
        takeImage (*i);
        i->fixRoom();
    }

    chooseOversampling (oversamplingChoice);
}

int Engine::longestLatencySamples() const noexcept
{
    int longest = 0;
    for (double delay : delays)
        longest = juce::jmax (longest, juce::roundToInt (delay));
    return longest;
}

int Engine::chooseOversampling (int newChoice) noexcept
{
    choice = juce::jlimit (0, numOversamplingChoices - 1, newChoice);
    oversampler = oversamplers[static_cast<size_t> (choice)].get();
    sideChainKey.choose (choice);
    startAfresh();
    wake();
    return latencySamples();
}

double Engine::stripRate() const noexcept
{
    return static_cast<double> (static_cast<float> (oversamplingFactor() * hostRate));
}

StageSetup Engine::stageSetup() const noexcept
{
    return { hostRate, static_cast<float> (oversamplingFactor()) * static_cast<float> (hostRate), preparedChannels, maximumBlockSize };
}

void Engine::startAfresh() noexcept
{
    wake();
    glide.prepare (hostRate);
    const StageSetup setup = stageSetup();
    forEachStage ([&setup] (auto& stage) noexcept { stage.startAfresh (setup); });
}

void Engine::reset() noexcept
{
    wake();
    if (isPrepared()) // until then every state is as constructed
        forEachStage ([] (auto& stage) noexcept { stage.reset(); });
}

void Engine::process (juce::AudioBuffer<float>& buffer, const EngineSettings& s, KeyChannels key) noexcept
{
    // Denormals would cost time, and keep decaying states from ever coming to rest.
    juce::ScopedNoDenormals noDenormals;

    const int channels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0 || channels == 0 || ! isPrepared())
        return;

    const bool keyed = key.channels != nullptr && key.count > 0 && sideChainKey.isPrepared();
    if (keyed)
        key.count = juce::jmin (key.count, 2);
    if (haveSilentImage && keyed != silentBlockKeyed)
        wake();

    const bool silentInput = restAllowed && isSilent (buffer, channels) && (! keyed || isSilent (key.channels, key.count, numSamples));
    if (resting && silentInput && s == silentSettings)
    {
        // What processing would write, and the one state it would move.
        for (int start = 0; start < numSamples; start += maximumBlockSize)
            input.restOver();
        for (int ch = 0; ch < channels; ++ch)
            buffer.clear (ch, 0, numSamples);
        return;
    }
    resting = false;

    // The settings of the block, each stage's in the order of the flow.
    input.setLevel (s.inputGainDb);
    compressors.configure (s.pop, s.crush);
    stripEndAndMix.setGains (s.boomDb, s.wetDry, s.outputGainDb);

    // While the colour's settings glide, the block runs in short pieces, each with the
    // filters designed for the glide's settings at its end.
    int start = 0;
    if (glide.follow (s))
    {
        while (start < numSamples && glide.gliding())
        {
            const int length = juce::jmin (maximumBlockSize, glide.nextPiece (numSamples - start));
            const EngineSettings& g = glide.advance (length);
            designFilters (g);
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), channels, start, length);
            processPiece (piece, g, glide.newHeatShare() < 1.0f ? &glide.heatComingFrom() : nullptr, key, start);
            start += length;
        }
    }

    designFilters (s);

    // Blocks longer than prepared run in pieces that fit the prepared buffers.
    for (; start < numSamples; start += maximumBlockSize)
    {
        const int length = juce::jmin (maximumBlockSize, numSamples - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), channels, start, length);
        processPiece (piece, s, nullptr, key, start);
    }

    noteWhetherAtRest (buffer, silentInput, s);
    silentBlockKeyed = keyed;
}

void Engine::noteWhetherAtRest (const juce::AudioBuffer<float>& output, bool silentInput, const EngineSettings& s) noexcept
{
    if (! silentInput || ! isSilent (output, juce::jmin (output.getNumChannels(), preparedChannels)))
    {
        haveSilentImage = false;
        return;
    }

    takeImage (image);
    resting = haveSilentImage && s == silentSettings && image == silentImage;
    image.swap (silentImage);
    silentSettings = s;
    haveSilentImage = true;
}

void Engine::wake() noexcept
{
    resting = false;
    haveSilentImage = false;
}

void Engine::takeImage (StateImage& i) const noexcept
{
    i.clear();
    std::apply ([&i] (const auto&... stage) { (stage.addStateTo (i), ...); }, stages());
}

void Engine::designFilters (const EngineSettings& s) noexcept
{
    mudCutAndHeat.design (s.mudCut, stripRate());
    stripEndAndMix.design (s.thump, s.airz, stripRate());
}

void Engine::processPiece (juce::AudioBuffer<float>& hostPiece, const EngineSettings& s, const EngineSettings* heatFrom, KeyChannels key,
                           int keyStart) noexcept
{
    const int channels = hostPiece.getNumChannels();
    input.process (hostPiece.getArrayOfWritePointers(), channels, hostPiece.getNumSamples(), *loops);

    // At factor 1 the strip works on the host's buffer itself (the oversampler would only copy
    // the block there and back).
    juce::dsp::AudioBlock<float> hostBlock (hostPiece);
    const bool oversampled = oversampler->getOversamplingFactor() > 1;
    auto up = oversampled ? oversampler->processSamplesUp (hostBlock) : hostBlock;

    // The up-sampled input in main is the Boom path's and the dry path's input as well, so the
    // strip works in a buffer of its own, and the mix ends up in main.
    const int n = static_cast<int> (up.getNumSamples());
    float* main[2] {};
    float* strip[2] {};
    for (int ch = 0; ch < channels; ++ch)
    {
        main[ch] = up.getChannelPointer (static_cast<size_t> (ch));
        strip[ch] = stripBuffer.getWritePointer (ch);
    }

    if (heatFrom != nullptr)
        mudCutAndHeat.processMixingCurves (main, strip, channels, n, heatFrom->heat, heatFrom->h1h2, s.heat, s.h1h2, glide.newHeatShare(), *loops);
    else
        mudCutAndHeat.process (main, strip, channels, n, s.heat, s.h1h2, *loops);
    const float* detector = nullptr;
    if (key.count > 0)
    {
        const float* keyPiece[2] { key.channels[0] + keyStart, key.channels[key.count - 1] + keyStart };
        detector = sideChainKey.process (keyPiece, key.count, hostPiece.getNumSamples());
    }
    compressors.process (strip, channels, n, detector);

    // At factor 1 the mix is the host's output before the width stage, which then runs in the
    // mix loop, beside the Boom ladder's chain of dependent operations.
    const bool stereo = channels > 1;
    // The output's DC blocker runs in the width stage's loop in stereo, on its own in mono.
    WidthLanes widthLanes = width.lanes (s.widthPosition);
    widthLanes.dc = dcBlocker.lanes();
    const bool widthInMix = stripEndAndMix.process (main, strip, ! oversampled && stereo ? &widthLanes : nullptr, channels, n, *loops);

    if (oversampled)
        oversampler->processSamplesDown (hostBlock);

    bool finite = true;
    if (widthInMix)
        finite = width.keep (widthLanes);
    else if (stereo)
        finite = width.process (widthLanes, hostPiece.getWritePointer (0), hostPiece.getWritePointer (1), hostPiece.getNumSamples(), *loops);
    else
        finite = ! hasNonFinite (hostPiece.getReadPointer (0), hostPiece.getNumSamples());

    if (finite && stereo)
        dcBlocker.keep (widthLanes.dc);
    else if (finite)
        dcBlocker.process (hostPiece.getWritePointer (0), hostPiece.getNumSamples());
    else
    {
        recover();
        hostPiece.clear();
    }

    forEachStage ([] (auto& stage) noexcept { stage.flushTinyStates(); });
}

void Engine::recover() noexcept
{
    wake();
    glide.restart();
    const StageSetup setup = stageSetup();
    forEachStage ([&setup] (auto& stage) noexcept { stage.recover (setup); });
}
