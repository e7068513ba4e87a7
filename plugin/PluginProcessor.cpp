#include "PluginProcessor.h"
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
    // The band split of the width stage is designed once, for 44.1 kHz, and never redesigned.
    using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
    for (auto& f : widthLowPass)
        f.setCoefficients (Designs::makeFirstOrderLowPass (44100.0, 300.0f));
    for (auto& f : widthHighPass)
        f.setCoefficients (Designs::makeFirstOrderHighPass (44100.0, 300.0f));

    parameters = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, "Dedaz5000", generateLayout());
    widthRange = parameters->getParameterRange (Params::width);

    raw.wetDry = parameters->getRawParameterValue (Params::wetDry);
    raw.inputGain = parameters->getRawParameterValue (Params::inputGain);
    raw.mudCut = parameters->getRawParameterValue (Params::mudCut);
    raw.heat = parameters->getRawParameterValue (Params::heat);
    raw.pop = parameters->getRawParameterValue (Params::pop);
    raw.crush = parameters->getRawParameterValue (Params::crush);
    raw.outputGain = parameters->getRawParameterValue (Params::outputGain);
    raw.boom = parameters->getRawParameterValue (Params::boom);
    raw.thump = parameters->getRawParameterValue (Params::thump);
    raw.airz = parameters->getRawParameterValue (Params::airz);
    raw.width = parameters->getRawParameterValue (Params::width);
    raw.h1h2 = parameters->getRawParameterValue (Params::h1h2);
    raw.power = parameters->getRawParameterValue (Params::power);
    raw.oversampling = parameters->getRawParameterValue (Params::oversampling);

    if (presets == Presets::userFolder)
        presetManager = std::make_unique<ProcessorPresetManager> (*this, parameters.get(), presetFolder(), ".rcp");
}

GuipluginAudioProcessor::~GuipluginAudioProcessor() = default;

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
