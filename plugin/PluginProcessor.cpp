#include "PluginProcessor.h"
#include "engine/EngineCurves.h"
#include "state/ParameterIds.h"

#include "presets/ProcessorPresetManager.h"
#include "state/StateStream.h"

#include <optional>

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

thread_local GuipluginAudioProcessor* GuipluginAudioProcessor::madeOnThisThread = nullptr;

juce::AudioProcessor::BusesProperties GuipluginAudioProcessor::buses()
{
    auto b = BusesProperties()
                 .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    if (juce::PluginHostType::getPluginLoadedAs() != wrapperType_Standalone)
        b = b.withInput ("Side-chain", juce::AudioChannelSet::stereo(), false);
    return b;
}

GuipluginAudioProcessor::GuipluginAudioProcessor (Presets presets)
    : juce::AudioProcessor (buses())
{
    madeOnThisThread = this;
    parameters = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, "Dedaz5000", generateLayout());
    settingsReader = std::make_unique<EngineSettingsReader> (*parameters);
    latencyReport.follow (*parameters, [this] {
        const int switched = switchedChoice.load(); // none before the first prepareToPlay, which reports at once
        return switched >= 0 && switched != settingsReader->oversamplingChoice();
    });

    if (presets == Presets::userFolder)
        presetManager = std::make_unique<ProcessorPresetManager> (*this, parameters.get(), userPresetFolder(), ".rcp");
}

GuipluginAudioProcessor::~GuipluginAudioProcessor()
{
    if (madeOnThisThread == this)
        madeOnThisThread = nullptr;
}

void GuipluginAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    hostSampleRate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    maximumBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    const int channels = juce::jlimit (1, 2, getTotalNumOutputChannels());

    // The key's up-samplers only while its bus is on: hosts turn buses on and off between a
    // release and the next prepareToPlay.
    const auto* keyBus = getBus (true, 1);
    engine.prepare (hostSampleRate, maximumBlockSize, channels, settingsReader->oversamplingChoice(), Ostra::VectorMath::bestInstructionSet(),
                    keyBus != nullptr && keyBus->isEnabled());
    fade.prepare (hostSampleRate);
    bypassDelay.prepare (channels, engine.longestLatencySamples(), maximumBlockSize, fade.lengthInSamples());
    fadeSettled = false;
    passedThrough.setSize (channels, maximumBlockSize);
    engineShares.assign (static_cast<size_t> (maximumBlockSize), 0.0f);
    latencyReport.reportNow (engine.latencySamples());
    switchedChoice.store (engine.oversamplingChoice());
}

void GuipluginAudioProcessor::releaseResources()
{
    engine.reset();
}

void GuipluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    render (buffer, false);
}

void GuipluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    render (buffer, true);
}

void GuipluginAudioProcessor::render (juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    juce::ScopedNoDenormals noDenormals;

    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    if (! engine.isPrepared())
        prepareToPlay (hostSampleRate, maximumBlockSize > 0 ? maximumBlockSize : buffer.getNumSamples());
    blockKey = keyPlace (buffer);

    // The host's bypass passes the input on delayed by the latency reported, the power
    // switch passes it on as it is; either way the engine is frozen once faded out.
    const bool poweredOff = settingsReader->poweredOff();
    const bool passing = hostBypassed || poweredOff;
    const EngineSettings settings = settingsReader->read();
    if (passing)
        passed = PassedThrough::input;
    if (! fadeSettled)
    {
        // Nothing has been heard since the host prepared: a choice of "os" that arrived with
        // the first block (as a host restoring a session sends it) is taken at once.
        if (settingsReader->oversamplingChoice() != engine.oversamplingChoice())
            switchOversampling (settingsReader->oversamplingChoice());
        fade.settle (! passing);
        bypassDelay.settle (passing && ! hostBypassed ? 0 : engine.latencySamples());
        fadeSettled = true;
    }

    // A change of "os" fades the engine out, switches it at the bottom and fades it in; the
    // block is split where the fades end. The engine fades only against the input delayed as
    // it is (so the two never comb); between the delays of the power switch and the host's
    // bypass, or the latencies of two choices, the passed input glides while the engine is out.
    bool engineRan = false;
    const int numSamples = buffer.getNumSamples();
    for (int start = 0; start <= numSamples;)
    {
        const int wanted = settingsReader->oversamplingChoice();
        const bool switching = wanted != engine.oversamplingChoice();
        if (switching && fade.isSilent())
        {
            switchOversampling (wanted);
            continue;
        }
        if (start == numSamples || buffer.getNumChannels() == 0)
            break;

        const int delay = passedDelay (hostBypassed, poweredOff);
        if (passed == PassedThrough::silence)
            bypassDelay.settle (delay); // nobody hears it move
        else
            bypassDelay.aim (delay);
        const bool heard = ! passing && ! switching && bypassDelay.isSettledAt (engine.latencySamples());

        int length = numSamples - start;
        if (! fade.isAt (heard))
            length = juce::jmin (length, fade.samplesToGo (heard), passedThrough.getNumSamples());
        if (bypassDelay.isGliding())
            length = juce::jmin (length, bypassDelay.samplesToGo());

        if (length == numSamples)
            engineRan = renderSegment (buffer, settings, heard); // the whole block goes one way
        else
        {
            juce::AudioBuffer<float> segment (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            engineRan = renderSegment (segment, settings, heard) || engineRan;
        }
        start += length;
        if (fade.isHeard())
            passed = PassedThrough::silence; // until the engine is faded out again
    }

    // A block that ends with the engine faded out shows no reduction, as a bypassed one.
    if (engineRan && ! fade.isSilent())
        publishReadings();
    else
        publishNoReduction();
}

void GuipluginAudioProcessor::switchOversampling (int choice) noexcept
{
    // The report first: the message thread takes a switch seen done as reported.
    latencyReport.report (engine.chooseOversampling (choice));
    switchedChoice.store (engine.oversamplingChoice());
}

int GuipluginAudioProcessor::passedDelay (bool hostBypassed, bool poweredOff) const noexcept
{
    const bool powerAlone = poweredOff && ! hostBypassed && fade.isSilent();
    return powerAlone ? 0 : engine.latencySamples();
}

bool GuipluginAudioProcessor::renderSegment (juce::AudioBuffer<float>& x, const EngineSettings& settings, bool heard) noexcept
{
    const float* keyChannels[2] {};
    for (int ch = 0; ch < blockKey.count; ++ch)
        keyChannels[ch] = x.getReadPointer (blockKey.first + ch);
    const KeyChannels keyed { blockKey.count > 0 ? keyChannels : nullptr, blockKey.count };

    if (fade.isHeard() && heard)
    {
        bypassDelay.remember (x);
        engine.process (x, settings, keyed);
        return true;
    }

    if (fade.isSilent() && ! heard)
    {
        // (Never silence here: "os" switches at once where the engine is silent.)
        bypassDelay.process (x);
        return false;
    }

    // Fading: what is passed through (the input, delayed by the engine's latency, or silence
    // while "os" changes) against the engine's sound.
    const int n = x.getNumSamples();
    const int channels = juce::jmin (x.getNumChannels(), passedThrough.getNumChannels());
    juce::AudioBuffer<float> through (passedThrough.getArrayOfWritePointers(), channels, 0, n);
    for (int ch = 0; ch < channels; ++ch)
        through.copyFrom (ch, 0, x, ch, 0, n);

    bypassDelay.process (through);
    if (passed == PassedThrough::silence)
        through.clear();

    engine.process (x, settings, keyed);

    float* shares = engineShares.data();
    fade.advance (heard, shares, n);
    for (int ch = 0; ch < channels; ++ch)
    {
        float* out = x.getWritePointer (ch);
        const float* in = through.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
            out[i] = in[i] + (out[i] - in[i]) * shares[i];
    }
    return true;
}

GuipluginAudioProcessor::KeyPlace GuipluginAudioProcessor::keyPlace (const juce::AudioBuffer<float>& buffer) const noexcept
{
    const auto* bus = getBus (true, 1);
    if (bus == nullptr || ! bus->isEnabled() || ! engine.listensForKey() || ! keyConnected.load (std::memory_order_relaxed))
        return {};

    const KeyPlace place { getChannelIndexInProcessBlockBuffer (true, 1, 0), juce::jmin (2, bus->getNumberOfChannels()) };
    if (place.count <= 0 || place.first + place.count > buffer.getNumChannels())
        return {};
    return place;
}

void GuipluginAudioProcessor::publishReadings() noexcept
{
    gainReductionNeedle.store (gainReductionNeedlePosition (static_cast<double> (engine.vcaReduction())));
    vcaReduction.publish (engine.vcaReduction(), engine.takeDeepestVcaReduction());
    fetReduction.publish (engine.fetReduction(), engine.takeDeepestFetReduction());
    keyDriving.store (blockKey.count > 0, std::memory_order_relaxed);
    publishedBlocks.fetch_add (1, std::memory_order_relaxed);

    // The followers run over the mix; their envelope at the block's last sample is what a
    // store per sample would leave for the editor.
    const int followed = getTotalNumOutputChannels() > 1 ? engine.channels() : 1;
    for (int ch = 0; ch < followed; ++ch)
        meterLevels.output (ch).primary.store (engine.outputPeak (ch));
}

void GuipluginAudioProcessor::publishNoReduction() noexcept
{
    vcaReduction.publish (0.0f, 0.0f);
    fetReduction.publish (0.0f, 0.0f);
    keyDriving.store (false, std::memory_order_relaxed);
    publishedBlocks.fetch_add (1, std::memory_order_relaxed);
}

float GuipluginAudioProcessor::totalGainReduction() const noexcept
{
    return vcaReduction.current.load (std::memory_order_relaxed) + fetReduction.current.load (std::memory_order_relaxed);
}

bool GuipluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (! isMonoOrStereo (out) || in != out || layouts.inputBuses.size() > 2 || layouts.outputBuses.size() > 1)
        return false;

    // The side-chain key, where the layout has one: off, mono or stereo, whatever the main buses.
    const auto key = layouts.getChannelSet (true, 1);
    return key.isDisabled() || isMonoOrStereo (key);
}

void GuipluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState() first mirrors every parameter into the tree, so a save that follows a
    // parameter change at once still holds the new value.
    const juce::ScopedLock stateAccess (stateLock);
    juce::MemoryOutputStream stream (destData, false);
    parameters->copyState().writeToStream (stream);
}

void GuipluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    // Unreadable state, or state holding a number no parameter can take, leaves everything as
    // it was; a host has no use for the reason.
    juce::String problem;
    auto tree = readStateStream (data, static_cast<size_t> (sizeInBytes), problem);
    const juce::ScopedLock stateAccess (stateLock);

    if (! tree.isValid())
        return;

    std::optional<ModifiedMark::Pause> keepTheStoredMark;
    if (presetManager != nullptr)
        keepTheStoredMark.emplace (*presetManager->modifiedMark);
    parameters->replaceState (tree);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GuipluginAudioProcessor();
}
