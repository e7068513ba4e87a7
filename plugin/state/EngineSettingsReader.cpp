#include "state/EngineSettingsReader.h"
#include "state/KnobRanges.h"
#include "state/ParameterIds.h"

namespace
{
/** Which parameter sets which setting. The Width knob reaches the engine as its position
    (0 to 1) in the knob's range; H1H2 as a switch. */
struct Field
{
    const char* id;
    float EngineSettings::*setting;
};

constexpr Field fields[] = {
    { Params::wetDry, &EngineSettings::wetDry },
    { Params::inputGain, &EngineSettings::inputGainDb },
    { Params::mudCut, &EngineSettings::mudCut },
    { Params::heat, &EngineSettings::heat },
    { Params::pop, &EngineSettings::pop },
    { Params::crush, &EngineSettings::crush },
    { Params::outputGain, &EngineSettings::outputGainDb },
    { Params::boom, &EngineSettings::boomDb },
    { Params::thump, &EngineSettings::thump },
    { Params::airz, &EngineSettings::airz },
    { Params::width, &EngineSettings::widthPosition },
    { Params::h1h2, nullptr },
};

const juce::NormalisableRange<float> widthRange = knobRange (Params::width);

void set (EngineSettings& s, const Field& f, float value) noexcept
{
    if (f.setting == nullptr)
        s.h1h2 = value != 0.0f;
    else if (f.setting == &EngineSettings::widthPosition)
        s.widthPosition = widthRange.convertTo0to1 (value);
    else
        s.*f.setting = value;
}
} // namespace

EngineSettingsReader::EngineSettingsReader (juce::AudioProcessorValueTreeState& parameters)
{
    static_assert (std::size (fields) == std::tuple_size_v<decltype (values)>);
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = parameters.getRawParameterValue (fields[k].id);
    oversampling = parameters.getRawParameterValue (Params::oversampling);
    power = parameters.getRawParameterValue (Params::power);
}

EngineSettings EngineSettingsReader::read() const noexcept
{
    EngineSettings s;
    for (size_t k = 0; k < values.size(); ++k)
        set (s, fields[k], values[k]->load (std::memory_order_relaxed));
    return s;
}

int EngineSettingsReader::oversamplingChoice() const noexcept
{
    return juce::jlimit (0, 3, juce::roundToInt (oversampling->load (std::memory_order_relaxed)));
}

bool EngineSettingsReader::poweredOff() const noexcept
{
    return power->load (std::memory_order_relaxed) != 0.0f;
}

bool EngineSettingsReader::apply (EngineSettings& settings, juce::StringRef id, float value) noexcept
{
    for (const auto& f : fields)
        if (id == juce::StringRef (f.id))
        {
            set (settings, f, value);
            return true;
        }
    return false;
}
