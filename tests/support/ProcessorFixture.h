#pragma once

#include "PluginProcessor.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>

/** Helpers shared by the processor tests. */
namespace testutil
{
inline juce::RangedAudioParameter& param (GuipluginAudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.parameters->getParameter (id);

    if (parameter == nullptr)
        throw std::runtime_error (("no parameter " + id).toStdString());

    return *parameter;
}

/** Sets a parameter from its real (unnormalised) value, as a host would. */
inline void setReal (GuipluginAudioProcessor& p, const juce::String& id, float value)
{
    auto& parameter = param (p, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

inline float real (GuipluginAudioProcessor& p, const juce::String& id)
{
    return p.parameters->getRawParameterValue (id)->load();
}

inline juce::MemoryBlock saveState (GuipluginAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace testutil
