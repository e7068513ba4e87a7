/*
 * Turns parameterTable into the host's parameter layout and predicts where a knob's value lands
 * after a host sets it. Continuous rows become float parameters over knobRange, toggles become
 * bools and the choice row becomes the oversampling choice list, each added in table order, which
 * is its host index. valueAsHeld and valueAsHeldAtPosition repeat the snap-and-convert round trip
 * of a float parameter, so callers can know the value the processor will read.
 */
#include "PluginProcessor.h"
#include "state/KnobRanges.h"
#include "state/ParameterTable.h"

namespace
{
// Version hint 1 for every parameter; the ID strings are what the state and presets store.
juce::ParameterID makeId (const char* id) { return { id, 1 }; }
} // namespace

juce::NormalisableRange<float> knobRange (juce::StringRef id)
{
    const auto* row = findParameterRow (id.text.getAddress());
    // An unknown ID, a toggle or a choice all get the default range of 0 to 1.
    if (row == nullptr || row->kind != ParameterKind::continuous)
        return {};
    return { row->start, row->end, row->step, row->skew };
}

float valueAsHeldAtPosition (juce::StringRef id, float position)
{
    const auto range = knobRange (id);
    const auto in = [&range] (float v) { return range.convertTo0to1 (range.snapToLegalValue (v)); };
    const auto out = [&range] (float n) { return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, n))); };
    // Runs out, then in, then out: the position becomes a snapped value, goes back to a position
    // and becomes a value again, the host's write followed by the processor's read. For Input Gain
    // every result lies on a 0.1 step between -48 and 24.
    return out (in (out (position)));
}

float valueAsHeld (juce::StringRef id, float value)
{
    const auto range = knobRange (id);
    // The value is snapped and made a position first, then treated as any position would be.
    return valueAsHeldAtPosition (id, range.convertTo0to1 (range.snapToLegalValue (value)));
}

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
                    makeId (row.id), row.name, knobRange (row.id),
                    row.defaultValue, juce::AudioParameterFloatAttributes().withLabel (row.label)));
                break;

            case ParameterKind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (
                    makeId (row.id), row.name, row.defaultValue >= 0.5f,
                    juce::AudioParameterBoolAttributes().withLabel (row.label)));
                break;

            case ParameterKind::choice:
                // The choice row's end is its last item index, so an end of 3 needs four items.
                jassert (oversamplingChoices.size() == (int) row.end + 1);
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    makeId (row.id), row.name, oversamplingChoices, (int) row.defaultValue,
                    juce::AudioParameterChoiceAttributes().withLabel (row.label)));
                break;
        }
    }

    return layout;
}
