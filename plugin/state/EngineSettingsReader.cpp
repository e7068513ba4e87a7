/*
 * Builds, from the ENGINE_SETTINGS list, a table with one row per engine setting that pairs a
 * parameter with a function storing its raw value into EngineSettings through its SettingReading.
 * The constructor resolves each row's parameter to its raw atomic once, in table order, and read()
 * walks the same order each block. apply() uses the same setters by parameter ID, so a tool gets
 * what read() would give.
 */
#include "state/EngineSettingsReader.h"

#include <string_view>

namespace
{
/** Which parameter sets which setting, and how: one row per setting, from ENGINE_SETTINGS. */
struct Field
{
    ParameterIndex parameter;
    void (*set) (EngineSettings&, float) noexcept;
};

// Each macro expansion adds a captureless lambda, which converts to the plain function pointer in
// set, so the table stays constexpr.
constexpr Field fields[] = {
#define ENGINE_SETTING_FIELD(type, name, parameter, reading)                             \
    { ParameterIndex::parameter, [] (EngineSettings& s, float v) noexcept {              \
         s.name = SettingReading::reading (parameterRow (ParameterIndex::parameter), v); \
     } },
    ENGINE_SETTINGS (ENGINE_SETTING_FIELD)
#undef ENGINE_SETTING_FIELD
};
static_assert (std::size (fields) == EngineSettings::count);

/** No parameter sets two settings. */
constexpr bool eachParameterOnce() noexcept
{
    for (std::size_t i = 0; i < std::size (fields); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (fields[i].parameter == fields[j].parameter)
                return false;
    return true;
}
static_assert (eachParameterOnce());

// A position is read as JUCE's range reads a linear one.
#define ENGINE_SETTING_LINEAR(type, name, parameter, reading) \
    &&(std::string_view (#reading) != "position" || parameterRow (ParameterIndex::parameter).skew == 1.0f)
// Each row adds a further && term, so one failing row fails the whole assertion; the leading true
// gives the chain its first operand.
static_assert (true ENGINE_SETTINGS (ENGINE_SETTING_LINEAR), "a position of a skewed range");
#undef ENGINE_SETTING_LINEAR
} // namespace

EngineSettingsReader::EngineSettingsReader (juce::AudioProcessorValueTreeState& parameters)
{
    // values[k] is filled from fields[k], and read() relies on that pairing.
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = parameters.getRawParameterValue (parameterRow (fields[k].parameter).id);
    oversampling = parameters.getRawParameterValue (Params::oversampling);
    power = parameters.getRawParameterValue (Params::power);
}

EngineSettings EngineSettingsReader::read() const noexcept
{
    EngineSettings s;
    for (size_t k = 0; k < values.size(); ++k)
        fields[k].set (s, values[k]->load (std::memory_order_relaxed));
    return s;
}

int EngineSettingsReader::oversamplingChoice() const noexcept
{
    // The choice arrives as a float index; rounding then clamping turns 2.6 into 3, and 5 or -1
    // into 3 or 0.
    return juce::jlimit (0, 3, juce::roundToInt (oversampling->load (std::memory_order_relaxed)));
}

bool EngineSettingsReader::poweredOff() const noexcept
{
    // Any non-zero value of the switch counts as powered off.
    return power->load (std::memory_order_relaxed) != 0.0f;
}

bool EngineSettingsReader::apply (EngineSettings& settings, juce::StringRef id, float value) noexcept
{
    // A linear search that stops at the first match, which is the only one since no parameter
    // appears twice.
    for (const auto& f : fields)
        if (id == juce::StringRef (parameterRow (f.parameter).id))
        {
            f.set (settings, value);
            return true;
        }
    return false;
}
