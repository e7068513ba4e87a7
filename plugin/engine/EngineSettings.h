#pragma once

#include "state/ParameterTable.h"

#include <cstddef>

/** How a setting takes its parameter's value. */
namespace SettingReading
{
/** The value in the parameter's own units. */
constexpr float value (const ParameterRow&, float v) noexcept { return v; }

/** The knob's position in its range, 0 to 1 (as juce::NormalisableRange::convertTo0to1 gives
    it for a linear range). */
constexpr float position (const ParameterRow& row, float v) noexcept
{
    const float p = (v - row.start) / (row.end - row.start);
    return p < 0.0f ? 0.0f : (1.0f < p ? 1.0f : p);
}

/** A switch: on unless 0. */
constexpr bool toggle (const ParameterRow&, float v) noexcept { return v != 0.0f; }
} // namespace SettingReading

/** Every setting of a block, once: its type, its name, the parameter (ParameterIndex) it comes
    from and how it reads that parameter's value (SettingReading). The members of
    EngineSettings with their defaults, its comparison and the settings reader
    (state/EngineSettingsReader) all come from this list. */
// clang-format off
#define ENGINE_SETTINGS(X)                                                                         \
    X (float, wetDry,        wetDry,     value)    /* % wet */                                     \
    X (float, inputGainDb,   inputGain,  value)    /* dB */                                        \
    X (float, mudCut,        mudCut,     value)    /* Hz, the high-pass corner */                  \
    X (float, heat,          heat,       value)    /* 1 (off) to 2 */                              \
    X (float, pop,           pop,        value)    /* the VCA's drive: threshold -pop dB */        \
    X (float, crush,         crush,      value)    /* the FET's input level, 0 to 10 */            \
    X (float, outputGainDb,  outputGain, value)    /* dB */                                        \
    X (float, boomDb,        boom,       value)    /* the Boom path's level, dB */                 \
    X (float, thump,         thump,      value)    /* 1 (flat) to 2.5 */                           \
    X (float, airz,          airz,       value)    /* 1 (flat) to 3.6 */                           \
    X (float, widthPosition, width,      position) /* the Width knob's position, 0 to 1 */         \
    X (bool,  h1h2,          h1h2,       toggle)   /* Heat's second curve */
// clang-format on

/** What the engine reads once per block: the knobs and the H1H2 switch. The "os" choice and
    the power switch are not settings of a block: the engine is switched to an oversampling
    choice (Engine::chooseOversampling), and a powered-off engine is not run at all. Each
    setting starts at its control's default. */
struct EngineSettings
{
#define ENGINE_SETTING_MEMBER(type, name, parameter, reading) \
    type name = SettingReading::reading (parameterRow (ParameterIndex::parameter), parameterRow (ParameterIndex::parameter).defaultValue);
    ENGINE_SETTINGS (ENGINE_SETTING_MEMBER)
#undef ENGINE_SETTING_MEMBER

    /** How many settings there are. */
#define ENGINE_SETTING_ONE(type, name, parameter, reading) +1
    static constexpr std::size_t count = 0 ENGINE_SETTINGS (ENGINE_SETTING_ONE);
#undef ENGINE_SETTING_ONE

    constexpr bool operator== (const EngineSettings& other) const noexcept
    {
#define ENGINE_SETTING_SAME(type, name, parameter, reading) &&name == other.name
        return true ENGINE_SETTINGS (ENGINE_SETTING_SAME);
#undef ENGINE_SETTING_SAME
    }

    constexpr bool operator!= (const EngineSettings& other) const noexcept { return ! (*this == other); }
};
