#pragma once

#include "state/ParameterIds.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

/** Everything about each of the fourteen parameters in one row: how the host sees it (ID, name,
    range, default, unit label) and how a person reads and types it (unit, decimals, sign). The
    parameter layout, the value texts of the face and the typed-value parser all come from here,
    so a new control is one new row. */
enum class ParameterKind
{
    continuous, // AudioParameterFloat
    toggle,     // AudioParameterBool, 0 or 1
    choice      // AudioParameterChoice, the item index 0 to end
};

/** The unit a person reads beside a value and may type after it. */
enum class ValueUnit
{
    none,
    percent,
    decibels,
    hertz
};

struct ParameterRow
{
    const char* id;   // stored in the host's state and in preset files
    const char* name; // the host's parameter name
    ParameterKind kind;
    float start, end, step, skew, defaultValue; // for switches and choices: index range, step 1
    const char* label;                          // the unit text a host shows beside the value

    // The value as the face shows it: "+3.5 dB", "45 Hz", "70 %", "1.60".
    ValueUnit unit;
    int decimals;
    bool showsPlusSign;   // gains read "+3.5 dB"
    bool bottomIsSilence; // the range's start reads "-inf dB"
};

/** Host index order: a row's position is the parameter's index for the host (0 to 13). */
enum class ParameterIndex : std::size_t
{
    wetDry,
    inputGain,
    mudCut,
    heat,
    pop,
    crush,
    outputGain,
    boom,
    thump,
    airz,
    width,
    h1h2,
    power,
    oversampling
};

// All numbers are single-precision floats written as their decimal literal.
// clang-format off
inline constexpr ParameterRow parameterTable[] = {
    //  ID                   name            kind                          start    end     step     skew  default  label                  unit                  dec  +sign  -inf
    { Params::wetDry,     "Wet/Dry",      ParameterKind::continuous,    0.0f,  100.0f, 0.0001f, 1.0f, 100.0f, "Knob1",               ValueUnit::percent,  0, false, false },
    { Params::inputGain,  "Input Gain",   ParameterKind::continuous,  -48.0f,   24.0f, 0.1f,    1.8f,   0.0f, "Knob2",               ValueUnit::decibels, 1, true,  false },
    { Params::mudCut,     "Mud Cut",      ParameterKind::continuous,   20.0f,   80.0f, 0.001f,  1.0f,  20.0f, "Knob3",               ValueUnit::hertz,    0, false, false },
    { Params::heat,       "Heat",         ParameterKind::continuous,    1.0f,    2.0f, 0.0001f, 1.0f,   1.0f, "Knob4",               ValueUnit::none,     2, false, false },
    // Pop sets the compressor's threshold (-Pop dB) and make-up together: a plain number.
    { Params::pop,        "Pop",          ParameterKind::continuous,  -10.0f,   36.0f, 0.0001f, 1.0f, -10.0f, "Knob5",               ValueUnit::none,     1, false, false },
    { Params::crush,      "Crush",        ParameterKind::continuous,    0.0f,   10.0f, 0.0001f, 1.0f,   0.0f, "Knob6",               ValueUnit::none,     1, false, false },
    // Output Gain's bottom end silences the wet path.
    { Params::outputGain, "Output Gain",  ParameterKind::continuous, -100.0f,    0.0f, 0.1f,    1.8f,   0.0f, "Knob7",               ValueUnit::decibels, 1, true,  true  },
    { Params::boom,       "Boom",         ParameterKind::continuous,  -20.0f,   20.0f, 0.0001f, 1.0f, -20.0f, "Knob8",               ValueUnit::decibels, 1, true,  false },
    { Params::thump,      "Thump",        ParameterKind::continuous,    1.0f,    2.5f, 0.0001f, 1.0f,   1.0f, "Knob9",               ValueUnit::none,     2, false, false },
    { Params::airz,       "Airz",         ParameterKind::continuous,    1.0f,    3.6f, 0.0001f, 1.0f,   1.0f, "Knob10",              ValueUnit::none,     2, false, false },
    { Params::width,      "Width",        ParameterKind::continuous,    1.0f,    3.6f, 0.0001f, 1.0f,   2.3f, "Knob11",              ValueUnit::none,     2, false, false },
    { Params::h1h2,       "H1H2 Power",   ParameterKind::toggle,        0.0f,    1.0f, 1.0f,    1.0f,   0.0f, "H1H2 Power",          ValueUnit::none,     0, false, false },
    { Params::power,      "Main Power",   ParameterKind::toggle,        0.0f,    1.0f, 1.0f,    1.0f,   0.0f, "poweR Power",         ValueUnit::none,     0, false, false },
    // The items are the processor's oversampling choices: "off", "2x", "4x", "8x".
    { Params::oversampling, "OverSampling", ParameterKind::choice,      0.0f,    3.0f, 1.0f,    1.0f,   0.0f, "Oversampling Factor", ValueUnit::none,     0, false, false },
};
// clang-format on

inline constexpr std::size_t numParameters = std::size (parameterTable);
static_assert (numParameters == static_cast<std::size_t> (ParameterIndex::oversampling) + 1, "one row per ParameterIndex");

/** The knobs and the fader: the continuous rows, which come first. */
constexpr std::size_t countKnobs() noexcept
{
    std::size_t n = 0;
    while (n < numParameters && parameterTable[n].kind == ParameterKind::continuous)
        ++n;
    for (std::size_t i = n; i < numParameters; ++i)
        if (parameterTable[i].kind == ParameterKind::continuous)
            return 0; // a knob after a switch: the knobs would not be the first rows
    return n;
}
inline constexpr std::size_t numKnobs = countKnobs();
static_assert (numKnobs > 0, "the knobs are the first rows");

constexpr const ParameterRow& parameterRow (ParameterIndex index) noexcept
{
    return parameterTable[static_cast<std::size_t> (index)];
}

/** The row with this ID, or nullptr. */
constexpr const ParameterRow* findParameterRow (std::string_view id) noexcept
{
    for (const auto& row : parameterTable)
        if (id == row.id)
            return &row;
    return nullptr;
}

/** The host index of the parameter with this ID, or -1. */
constexpr int parameterIndexOf (std::string_view id) noexcept
{
    const auto* row = findParameterRow (id);
    return row != nullptr ? static_cast<int> (row - parameterTable) : -1;
}

static_assert (parameterRow (ParameterIndex::oversampling).id == Params::oversampling);
static_assert (parameterIndexOf ("knob11") == static_cast<int> (ParameterIndex::width));

namespace Params
{
/** The IDs of the first n rows, in host index order. */
template <std::size_t n>
constexpr std::array<const char*, n> idsOfFirstRows() noexcept
{
    std::array<const char*, n> ids {};
    for (std::size_t i = 0; i < n; ++i)
        ids[i] = parameterTable[i].id;
    return ids;
}

/** All the parameters' IDs, and the knobs', in host index order. */
inline constexpr auto all = idsOfFirstRows<numParameters>();
inline constexpr auto knobs = idsOfFirstRows<numKnobs>();
} // namespace Params
