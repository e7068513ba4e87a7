#pragma once

#include "engine/EngineSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The parameters the engine reads, turned into its settings once per block: lock-free reads
    of the parameters' current values. */
class EngineSettingsReader
{
public:
    explicit EngineSettingsReader (juce::AudioProcessorValueTreeState& parameters);

    EngineSettings read() const noexcept;

    /** The "os" choice (0 to 3) and the power switch, which are not settings of a block. */
    int oversamplingChoice() const noexcept;
    bool poweredOff() const noexcept;

    /** Sets one parameter's value (in its own units) in the settings, as read() would take
        it: for tools and tests that drive an engine by parameter ID. Returns false for an ID
        that is not one of the engine's settings. */
    static bool apply (EngineSettings& settings, juce::StringRef id, float value) noexcept;

private:
    /** Raw values, one per setting, in the order of ENGINE_SETTINGS. */
    std::array<std::atomic<float>*, EngineSettings::count> values {};
    std::atomic<float>* oversampling = nullptr;
    std::atomic<float>* power = nullptr;
};
