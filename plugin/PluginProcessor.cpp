#include "PluginProcessor.h"
#include "engine/EngineCurves.h"
#include "state/ParameterIds.h"

#include "presets/ProcessorPresetManager.h"
#include "state/StateStream.h"

#include <optional>

namespace
{
juce::File presetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Norvale/Presets/Tarvo2/");
}
} // namespace

GuipluginAudioProcessor::GuipluginAudioProcessor (Presets presets)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    parameters = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, "Dedaz5000", generateLayout());
    settingsReader = std::make_unique<EngineSettingsReader> (*parameters);

    if (presets == Presets::userFolder)
        presetManager = std::make_unique<ProcessorPresetManager> (*this, parameters.get(), presetFolder(), ".rcp");
}

GuipluginAudioProcessor::~GuipluginAudioProcessor() = default;

void GuipluginAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    hostSampleRate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    maximumBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    const int channels = juce::jlimit (1, 2, getTotalNumOutputChannels());

    engine.prepare (hostSampleRate, maximumBlockSize, channels, settingsReader->oversamplingChoice());
    bypassDelay.prepare (channels, engine.longestLatencySamples());
    latencyReport.reportNow (engine.latencySamples());
}

void GuipluginAudioProcessor::releaseResources()
{
    engine.reset();
}

void GuipluginAudioProcessor::followOversamplingChoice (int numSamples)
{
    if (! engine.isPrepared())
    {
        prepareToPlay (hostSampleRate, maximumBlockSize > 0 ? maximumBlockSize : numSamples);
        return;
    }

    const int wanted = settingsReader->oversamplingChoice();
    if (wanted != engine.oversamplingChoice())
        latencyReport.report (engine.chooseOversampling (wanted));
}

void GuipluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    followOversamplingChoice (buffer.getNumSamples());
    bypassDelay.remember (buffer);

    if (settingsReader->poweredOff())
        return publishNoReduction();

    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    engine.process (buffer, settingsReader->read());
    publishReadings();
}

void GuipluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The engine is frozen as under "poweR power", but a change of "os" is still followed, so
    // the latency reported and the delay here stay those of the current choice.
    juce::ScopedNoDenormals noDenormals;

    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    followOversamplingChoice (buffer.getNumSamples());
    bypassDelay.process (buffer, engine.latencySamples());
    publishNoReduction();
}

void GuipluginAudioProcessor::publishReadings() noexcept
{
    gainReductionNeedle.store (gainReductionNeedlePosition (static_cast<double> (engine.vcaReduction())));
    vcaReduction.publish (engine.vcaReduction(), engine.takeDeepestVcaReduction());
    fetReduction.publish (engine.fetReduction(), engine.takeDeepestFetReduction());
    publishedBlocks.fetch_add (1, std::memory_order_relaxed);

    // The followers run over the mix; their envelope at the block's last sample is what a
    // store per sample would leave for the editor.
    const int followed = getTotalNumOutputChannels() > 1 ? engine.channels() : 1;
    for (int ch = 0; ch < followed; ++ch)
        meterLevels[2 + ch].primary.store (engine.outputPeak (ch));
}

void GuipluginAudioProcessor::publishNoReduction() noexcept
{
    vcaReduction.publish (0.0f, 0.0f);
    fetReduction.publish (0.0f, 0.0f);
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

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return in == out;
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
