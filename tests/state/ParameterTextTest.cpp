// What a person types for a parameter, read against the parameter's row of the table.
#include "state/ParameterText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const ParameterRow& row (ParameterIndex i) { return parameterRow (i); }
} // namespace

TEST (TypedValue, ReadsWhatAPersonTypes)
{
    struct Case
    {
        ParameterIndex parameter;
        const char* typed;
        double expected;
    };
    // clang-format off
    const Case cases[] = {
        // hertz: Mud Cut, 20 to 80
        { ParameterIndex::mudCut, "45", 45.0 },           { ParameterIndex::mudCut, "45 Hz", 45.0 },
        { ParameterIndex::mudCut, "45hz", 45.0 },         { ParameterIndex::mudCut, "  62.5  ", 62.5 },
        { ParameterIndex::mudCut, "1.5k", 80.0 },         { ParameterIndex::mudCut, "0.05 kHz", 50.0 },
        { ParameterIndex::mudCut, "Mud Cut 45 Hz", 45.0 }, { ParameterIndex::mudCut, "5", 20.0 },
        // decibels with a sign: Input Gain -48 to +24, Output Gain -100 (silence) to 0
        { ParameterIndex::inputGain, "-3.5 dB", -3.5 },   { ParameterIndex::inputGain, "-3,5", -3.5 },
        { ParameterIndex::inputGain, "+3", 3.0 },         { ParameterIndex::inputGain, "+3.5 DB", 3.5 },
        { ParameterIndex::inputGain, "\xe2\x88\x92" "6", -6.0 }, // a typographic minus sign
        { ParameterIndex::inputGain, "99", 24.0 },        { ParameterIndex::inputGain, "-1k", -48.0 },
        { ParameterIndex::inputGain, ".5", 0.5 },         { ParameterIndex::inputGain, "7.", 7.0 },
        { ParameterIndex::outputGain, "-inf dB", -100.0 }, { ParameterIndex::outputGain, "-inf", -100.0 },
        { ParameterIndex::outputGain, "+12", 0.0 },        { ParameterIndex::outputGain, "Output Gain -32.0 dB", -32.0 },
        // no unit: Pop -10 to 36 (its threshold is -Pop dB, but Pop itself is a plain number)
        { ParameterIndex::pop, "18", 18.0 },              { ParameterIndex::pop, "Pop 12.5", 12.5 },
        // percent: Wet/Dry 0 to 100
        { ParameterIndex::wetDry, "70 %", 70.0 },         { ParameterIndex::wetDry, "70%", 70.0 },
        { ParameterIndex::wetDry, "70", 70.0 },           { ParameterIndex::wetDry, "150 %", 100.0 },
        { ParameterIndex::wetDry, "-5", 0.0 },            { ParameterIndex::wetDry, "12345678901234567890123456789", 100.0 },
        // no unit: Heat 1 to 2, Width 1 to 3.6
        { ParameterIndex::heat, "1.6", 1.6 },             { ParameterIndex::heat, "1,25", 1.25 },
        { ParameterIndex::heat, "0", 1.0 },               { ParameterIndex::width, "inf", 3.6 },
        // switches and the oversampling choice take whole numbers
        { ParameterIndex::h1h2, "on", 1.0 },              { ParameterIndex::h1h2, "OFF", 0.0 },
        { ParameterIndex::h1h2, "0.7", 1.0 },             { ParameterIndex::oversampling, "2", 2.0 },
        { ParameterIndex::oversampling, "9", 3.0 },       { ParameterIndex::oversampling, "1.4", 1.0 },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (row (c.parameter).name) + " <- \"" + juce::String::fromUTF8 (c.typed) + "\"");
        const auto value = parseTypedValue (row (c.parameter), juce::String::fromUTF8 (c.typed));
        ASSERT_TRUE (value.has_value());
        EXPECT_NEAR (*value, c.expected, 1.0e-6); // the ranges' ends are floats
    }
}

TEST (TypedValue, TextThatMeansNothingIsNotUnderstood)
{
    struct Case
    {
        ParameterIndex parameter;
        const char* typed;
    };
    // clang-format off
    const Case cases[] = {
        { ParameterIndex::mudCut, "" },            { ParameterIndex::mudCut, "   " },
        { ParameterIndex::mudCut, "abc" },         { ParameterIndex::mudCut, "45 dB" },  // another unit
        { ParameterIndex::mudCut, "45 %" },        { ParameterIndex::inputGain, "3 Hz" },
        { ParameterIndex::heat, "1.5 dB" },        { ParameterIndex::wetDry, "70 Hz" },
        { ParameterIndex::pop, "18 dB" },
        { ParameterIndex::inputGain, "1.2.3" },    { ParameterIndex::inputGain, "1,5.3" },
        { ParameterIndex::inputGain, "--3" },      { ParameterIndex::inputGain, "+-3" },
        { ParameterIndex::inputGain, "- 3" },      { ParameterIndex::inputGain, "3 4" },
        { ParameterIndex::inputGain, "." },        { ParameterIndex::inputGain, "dB" },
        { ParameterIndex::inputGain, "1e3" },      { ParameterIndex::inputGain, "nan" },
        { ParameterIndex::inputGain, "3 dB extra" }, { ParameterIndex::h1h2, "maybe" },
        { ParameterIndex::wetDry, "1111111111111111111111111111111111111111111111111111111111111111111" }, // too long
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (row (c.parameter).name) + " <- \"" + c.typed + "\"");
        EXPECT_FALSE (parseTypedValue (row (c.parameter), c.typed).has_value());
    }
}

TEST (TypedValue, EveryValueTextReadsBackAsItsValue)
{
    // What the face shows for a value, typed back, gives that value to the shown decimals.
    for (const auto& r : parameterTable)
    {
        for (const double p : { 0.0, 0.13, 0.5, 0.77, 1.0 })
        {
            const double value = r.kind == ParameterKind::continuous ? r.start + p * (r.end - r.start)
                                                                     : std::round (r.start + p * (r.end - r.start));
            const auto text = valueText (r, value);
            SCOPED_TRACE (juce::String (r.name) + " " + juce::String (value) + " shown as \"" + text + "\"");
            const auto readBack = parseTypedValue (r, text);
            ASSERT_TRUE (readBack.has_value());
            EXPECT_NEAR (*readBack, value, 0.5 * std::pow (10.0, -r.decimals) + 1.0e-9);
        }
    }
}
