#include "PluginProcessor.h"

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
constexpr KnobParameter knobs[] = {
    { "knob1",  "Wet/Dry",     0.0f,    100.0f, 0.0001f, 1.0f, 100.0f,  "Knob1" },
    { "knob2",  "Input Gain",  -48.0f,  24.0f,  0.1f,    1.8f, 0.0f,    "Knob2" },
    { "knob3",  "Mud Cut",     20.0f,   80.0f,  0.001f,  1.0f, 20.0f,   "Knob3" },
    { "knob4",  "Heat",        1.0f,    2.0f,   0.0001f, 1.0f, 1.0f,    "Knob4" },
    { "knob5",  "Pop",         -10.0f,  36.0f,  0.0001f, 1.0f, -10.0f,  "Knob5" },
    { "knob6",  "Crush",       0.0f,    10.0f,  0.0001f, 1.0f, 0.0f,    "Knob6" },
    { "knob7",  "Output Gain", -100.0f, 0.0f,   0.1f,    1.8f, 0.0f,    "Knob7" },
    { "knob8",  "Boom",        -20.0f,  20.0f,  0.0001f, 1.0f, -20.0f,  "Knob8" },
    { "knob9",  "Thump",       1.0f,    2.5f,   0.0001f, 1.0f, 1.0f,    "Knob9" },
    { "knob10", "Airz",        1.0f,    3.6f,   0.0001f, 1.0f, 1.0f,    "Knob10" },
    { "knob11", "Width",       1.0f,    3.6f,   0.0001f, 1.0f, 2.3f,    "Knob11" },
};

// Version hint 1 for every parameter; the ID strings are what the state and presets store.
juce::ParameterID makeId (const char* id) { return { id, 1 }; }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout GuipluginAudioProcessor::generateLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& k : knobs)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            makeId (k.id), k.name,
            juce::NormalisableRange<float> (k.start, k.end, k.step, k.skew),
            k.defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (k.label)));
    }

    layout.add (std::make_unique<juce::AudioParameterBool> (
        makeId ("H1H2 power"), "H1H2 Power", false,
        juce::AudioParameterBoolAttributes().withLabel ("H1H2 Power")));

    layout.add (std::make_unique<juce::AudioParameterBool> (
        makeId ("poweR power"), "Main Power", false,
        juce::AudioParameterBoolAttributes().withLabel ("poweR Power")));

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        makeId ("os"), "OverSampling", oversamplingChoices, 0,
        juce::AudioParameterChoiceAttributes().withLabel ("Oversampling Factor")));

    return layout;
}
