#include "PluginProcessor.h"
#include "state/KnobRanges.h"
#include "state/ParameterIds.h"

namespace
{
struct KnobParameter
{
    const char* id;
    const char* name;
    float start, end, step, skew, defaultValue;
    const char* label;
};

// Host index order. The label is what a host shows as the unit text.
// clang-format off
constexpr KnobParameter knobs[] = {
    { Params::wetDry,  "Wet/Dry",     0.0f,    100.0f, 0.0001f, 1.0f, 100.0f,  "Knob1" },
    { Params::inputGain,  "Input Gain",  -48.0f,  24.0f,  0.1f,    1.8f, 0.0f,    "Knob2" },
    { Params::mudCut,  "Mud Cut",     20.0f,   80.0f,  0.001f,  1.0f, 20.0f,   "Knob3" },
    { Params::heat,  "Heat",        1.0f,    2.0f,   0.0001f, 1.0f, 1.0f,    "Knob4" },
    { Params::pop,  "Pop",         -10.0f,  36.0f,  0.0001f, 1.0f, -10.0f,  "Knob5" },
    { Params::crush,  "Crush",       0.0f,    10.0f,  0.0001f, 1.0f, 0.0f,    "Knob6" },
    { Params::outputGain,  "Output Gain", -100.0f, 0.0f,   0.1f,    1.8f, 0.0f,    "Knob7" },
    { Params::boom,  "Boom",        -20.0f,  20.0f,  0.0001f, 1.0f, -20.0f,  "Knob8" },
    { Params::thump,  "Thump",       1.0f,    2.5f,   0.0001f, 1.0f, 1.0f,    "Knob9" },
    { Params::airz, "Airz",        1.0f,    3.6f,   0.0001f, 1.0f, 1.0f,    "Knob10" },
    { Params::width, "Width",       1.0f,    3.6f,   0.0001f, 1.0f, 2.3f,    "Knob11" },
};
// clang-format on

// Version hint 1 for every parameter; the ID strings are what the state and presets store.
juce::ParameterID makeId (const char* id) { return { id, 1 }; }
} // namespace

juce::NormalisableRange<float> knobRange (juce::StringRef id)
{
    for (const auto& k : knobs)
        if (id == juce::StringRef (k.id))
            return { k.start, k.end, k.step, k.skew };
    return {};
}

float valueAsHeldAtPosition (juce::StringRef id, float position)
{
    const auto range = knobRange (id);
    const auto in = [&range] (float v) { return range.convertTo0to1 (range.snapToLegalValue (v)); };
    const auto out = [&range] (float n) { return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, n))); };
    return out (in (out (position)));
}

float valueAsHeld (juce::StringRef id, float value)
{
    const auto range = knobRange (id);
    return valueAsHeldAtPosition (id, range.convertTo0to1 (range.snapToLegalValue (value)));
}

juce::AudioProcessorValueTreeState::ParameterLayout GuipluginAudioProcessor::generateLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& k : knobs)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            makeId (k.id), k.name,
            knobRange (k.id),
            k.defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (k.label)));
    }

    layout.add (std::make_unique<juce::AudioParameterBool> (
        makeId (Params::h1h2), "H1H2 Power", false,
        juce::AudioParameterBoolAttributes().withLabel ("H1H2 Power")));

    layout.add (std::make_unique<juce::AudioParameterBool> (
        makeId (Params::power), "Main Power", false,
        juce::AudioParameterBoolAttributes().withLabel ("poweR Power")));

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        makeId (Params::oversampling), "OverSampling", oversamplingChoices, 0,
        juce::AudioParameterChoiceAttributes().withLabel ("Oversampling Factor")));

    return layout;
}
