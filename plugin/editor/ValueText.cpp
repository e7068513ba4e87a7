#include "editor/ValueText.h"
#include "state/ParameterIds.h"

#include <cmath>

namespace
{
struct Format
{
    const char* id;
    int decimals;
    const char* unit; // empty for controls without a physical unit
    bool signedGain;
};

// Percent and hertz in whole numbers; gains in tenths of a dB; the unitless shape controls
// (Heat, Thump, Airz, Width) in hundredths, Pop's threshold and Crush's drive in tenths.
constexpr Format formats[] = {
    { Params::wetDry, 0, "%", false },     // Wet/Dry
    { Params::inputGain, 1, "dB", true },  // Input Gain
    { Params::mudCut, 0, "Hz", false },    // Mud Cut
    { Params::heat, 2, "", false },        // Heat
    { Params::pop, 1, "dB", false },       // Pop (the compressor threshold below 0 dB)
    { Params::crush, 1, "", false },       // Crush
    { Params::outputGain, 1, "dB", true }, // Output Gain
    { Params::boom, 1, "dB", true },       // Boom
    { Params::thump, 2, "", false },       // Thump
    { Params::airz, 2, "", false },        // Airz
    { Params::width, 2, "", false },       // Width
};

juce::String number (double value, int decimals, bool withSign)
{
    // Round first, so a value just below zero does not read "-0.0".
    const auto scale = std::pow (10.0, decimals);
    auto rounded = std::round (value * scale) / scale;
    if (rounded == 0.0)
        rounded = 0.0;

    auto text = juce::String (rounded, decimals);
    if (decimals == 0)
        text = juce::String ((juce::int64) rounded);

    return (withSign && rounded > 0.0 ? "+" : "") + text;
}
} // namespace

juce::String describeControlValue (const juce::String& parameterId, const juce::String& name, double value)
{
    for (const auto& f : formats)
    {
        if (parameterId != f.id)
            continue;

        // Output Gain's bottom end silences the wet path.
        if (parameterId == Params::outputGain && value <= -100.0)
            return name + " -inf dB";

        const auto text = name + " " + number (value, f.decimals, f.signedGain);
        return juce::String (f.unit).isEmpty() ? text : text + " " + f.unit;
    }

    return name + " " + number (value, 2, false);
}
