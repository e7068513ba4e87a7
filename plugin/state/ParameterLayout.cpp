#include "PluginProcessor.h"
#include "state/ParameterTable.h"

namespace
{
// Version hint 1 for every parameter; the ID strings are what the state and presets store.
juce::ParameterID makeId (const char* id) { return { id, 1 }; }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout GuipluginAudioProcessor::generateLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The host's own value texts are JUCE's defaults: as many decimals as the step has.
    for (const auto& row : parameterTable)
    {
        switch (row.kind)
        {
            case ParameterKind::continuous:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    makeId (row.id), row.name, juce::NormalisableRange<float> (row.start, row.end, row.step, row.skew),
                    row.defaultValue, juce::AudioParameterFloatAttributes().withLabel (row.label)));
                break;

            case ParameterKind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (
                    makeId (row.id), row.name, row.defaultValue >= 0.5f,
                    juce::AudioParameterBoolAttributes().withLabel (row.label)));
                break;

            case ParameterKind::choice:
                jassert (oversamplingChoices.size() == (int) row.end + 1);
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    makeId (row.id), row.name, oversamplingChoices, (int) row.defaultValue,
                    juce::AudioParameterChoiceAttributes().withLabel (row.label)));
                break;
        }
    }

    return layout;
}
