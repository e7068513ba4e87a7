/*
 * Checks the processor's parameter layout as a host sees it: fourteen parameters in fixed order,
 * eleven float knobs, then two switches, then the oversampling choice. Each knob's ID, name,
 * label, range, step, skew, default and default text are compared against a table. Later tests
 * drive values through `param` and read them with `real`, showing that normalised and real values
 * clamp to the range and snap to the step. A last test checks the value text shown with the label.
 */
#include "support/ProcessorFixture.h"
#include "state/ParameterIds.h"

using namespace testutil;

namespace
{
// One knob's expected layout. start, end, step and skew mirror the parameter's range fields. In
// the table, defaultText has as many decimals as the step: 0.0001 gives "100.0000" and 0.1 gives
// "0.0".
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float start, end, step, skew, defaultValue;
    const char* label;
    const char* defaultText;
};

// clang-format off
const ExpectedParameter expectedKnobs[] = {
    { Params::wetDry,  "Wet/Dry",     0.0f,    100.0f, 0.0001f, 1.0f, 100.0f, "Knob1",  "100.0000" },
    { Params::inputGain,  "Input Gain",  -48.0f,  24.0f,  0.1f,    1.8f, 0.0f,   "Knob2",  "0.0" },
    { Params::mudCut,  "Mud Cut",     20.0f,   80.0f,  0.001f,  1.0f, 20.0f,  "Knob3",  "20.000" },
    { Params::heat,  "Heat",        1.0f,    2.0f,   0.0001f, 1.0f, 1.0f,   "Knob4",  "1.0000" },
    { Params::pop,  "Pop",         -10.0f,  36.0f,  0.0001f, 1.0f, -10.0f, "Knob5",  "-10.0000" },
    { Params::crush,  "Crush",       0.0f,    10.0f,  0.0001f, 1.0f, 0.0f,   "Knob6",  "0.0000" },
    { Params::outputGain,  "Output Gain", -100.0f, 0.0f,   0.1f,    1.8f, 0.0f,   "Knob7",  "0.0" },
    { Params::boom,  "Boom",        -20.0f,  20.0f,  0.0001f, 1.0f, -20.0f, "Knob8",  "-20.0000" },
    { Params::thump,  "Thump",       1.0f,    2.5f,   0.0001f, 1.0f, 1.0f,   "Knob9",  "1.0000" },
    { Params::airz, "Airz",        1.0f,    3.6f,   0.0001f, 1.0f, 1.0f,   "Knob10", "1.0000" },
    { Params::width, "Width",       1.0f,    3.6f,   0.0001f, 1.0f, 2.3f,   "Knob11", "2.3000" },
};
// clang-format on
} // namespace

TEST (ParameterLayout, FourteenParametersInHostOrder)
{
    GuipluginAudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 14);

    // Parameter index i is expectedKnobs[i], so the table's order is the host order being checked.
    for (int i = 0; i < 11; ++i)
    {
        const auto& e = expectedKnobs[i];
        SCOPED_TRACE (e.id);
        auto* f = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
        ASSERT_NE (f, nullptr);

        EXPECT_EQ (f->getParameterID(), e.id);
        // A limit of 100 characters leaves every name whole, so the full name is compared.
        EXPECT_EQ (f->getName (100), e.name);
        EXPECT_EQ (f->getLabel(), e.label);
        EXPECT_EQ (f->range.start, e.start);
        EXPECT_EQ (f->range.end, e.end);
        EXPECT_EQ (f->range.interval, e.step);
        EXPECT_EQ (f->range.skew, e.skew);
        EXPECT_FALSE (f->range.symmetricSkew);
        EXPECT_EQ (f->get(), e.defaultValue);
        // The default is checked twice: once as the current value and once as the normalised
        // default mapped back through the range. Both must agree with the table.
        EXPECT_EQ (f->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (f)->getDefaultValue()), e.defaultValue);
        EXPECT_EQ (f->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (f->getCurrentValueAsText(), e.defaultText);
        EXPECT_TRUE (f->isAutomatable());
    }

    struct Switch
    {
        int index;
        const char* id;
        const char* name;
        const char* label;
    };
    // The two switches sit at indices 11 and 12, straight after the knobs. Both start off, with a
    // normalised default of 0.
    for (auto s : { Switch { 11, Params::h1h2, "H1H2 Power", "H1H2 Power" },
                    Switch { 12, Params::power, "Main Power", "poweR Power" } })
    {
        SCOPED_TRACE (s.id);
        auto* b = dynamic_cast<juce::AudioParameterBool*> (params[s.index]);
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b->getParameterID(), s.id);
        EXPECT_EQ (b->getName (100), s.name);
        EXPECT_EQ (b->getLabel(), s.label);
        EXPECT_FALSE (b->get());
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (b)->getDefaultValue(), 0.0f);
        EXPECT_EQ (b->getCurrentValueAsText(), "Off");
    }

    // Index 13 is the four-way oversampling choice. It starts at index 0, shown as "off".
    auto* os = dynamic_cast<juce::AudioParameterChoice*> (params[13]);
    ASSERT_NE (os, nullptr);
    EXPECT_EQ (os->getParameterID(), Params::oversampling);
    EXPECT_EQ (os->getName (100), "OverSampling");
    EXPECT_EQ (os->getLabel(), "Oversampling Factor");
    EXPECT_EQ (os->choices, juce::StringArray ({ "off", "2x", "4x", "8x" }));
    EXPECT_EQ (os->getIndex(), 0);
    EXPECT_EQ (os->getCurrentValueAsText(), "off");
}

// Normalised values go through the skewed range and then snap to the step. For Input Gain, with
// skew 1.8, 0.5 maps to -48 + 72 · 0.5^(1/1.8) ≈ 0.988, which snaps to 1.0. Output Gain gives -100
// + 100 · 0.68 ≈ -32. A choice of four maps 1.0 to index 3.
TEST (ParameterLayout, NormalisedValuesMapClampAndSnap)
{
    struct Case
    {
        const char* id;
        float normalised;
        float expected;
    };
    const Case cases[] = {
        { Params::inputGain, 0.5f, 1.0f }, // 0.9884 snapped to the 0.1 step
        { Params::outputGain, 0.5f, -32.0f },
        { Params::inputGain, 0.0f, -48.0f },
        { Params::inputGain, 1.0f, 24.0f },
        { Params::wetDry, 0.25f, 25.0f },
        { Params::oversampling, 1.0f, 3.0f },
        { Params::oversampling, 0.0f, 0.0f },
        { Params::h1h2, 1.0f, 1.0f },
    };

    GuipluginAudioProcessor p;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
        param (p, c.id).setValueNotifyingHost (c.normalised);
        EXPECT_NEAR (real (p, c.id), c.expected, 1.0e-4f);
    }
}

// Real values are sent as their normalised form and must come back snapped and clamped. Mud Cut's
// 0.001 step turns 55.5556 into 55.556, and 200 is held at its end, 80.
TEST (ParameterLayout, RealValuesClampToRangeAndSnapToStep)
{
    struct Case
    {
        const char* id;
        float requested;
        float expected;
    };
    const Case cases[] = {
        { Params::mudCut, 20.0004f, 20.0f }, // thousandths
        { Params::mudCut, 55.5556f, 55.556f },
        { Params::inputGain, 1.04f, 1.0f }, // tenths
        { Params::outputGain, -12.36f, -12.4f },
        { Params::mudCut, 200.0f, 80.0f }, // beyond the range
        { Params::inputGain, -90.0f, -48.0f },
        { Params::width, 9.0f, 3.6f },
    };

    GuipluginAudioProcessor p;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + juce::String (c.requested));
        auto& parameter = param (p, c.id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (c.requested));
        EXPECT_NEAR (real (p, c.id), c.expected, 1.0e-4f);
    }
}

// A host showing text, a space and the label reads the default width as "2.3000 Knob11".
TEST (ParameterLayout, HostShowsValueWithLabelAsUnit)
{
    GuipluginAudioProcessor p;
    auto& width = param (p, Params::width);
    EXPECT_EQ (width.getText (width.getValue(), 1024) + " " + width.getLabel(), "2.3000 Knob11");
}
