#pragma once

#include "PluginProcessor.h"
#include "presets/PresetBox.h"

#include <cstddef>
#include <cstdint>
#include <memory>

/* What each fuzz target does with one input. The libFuzzer entry points and the unit test that
   replays their stored inputs share these classes, so every input is replayed through the
   entry point that found it.

   `run` answers false when the plug-in came out of the input broken: a parameter or a sample
   of the block processed afterwards is not finite. Each input starts from the same fresh
   state, so any failure reproduces from its input alone. */

/** Arbitrary bytes as the host's saved state, as a damaged project file would give them. */
class StateFuzzTarget
{
public:
    StateFuzzTarget();
    bool run (const std::uint8_t* data, std::size_t size);

private:
    GuipluginAudioProcessor processor;
    juce::MemoryBlock freshState;
};

/** Arbitrary bytes as a preset file chosen from the preset box's menu, as a user choosing a
    damaged or hostile file would. */
class PresetFuzzTarget
{
public:
    PresetFuzzTarget();
    ~PresetFuzzTarget();
    bool run (const std::uint8_t* data, std::size_t size);

    /** How many inputs so far the preset manager took as a preset. */
    int loadedInputs = 0;

private:
    GuipluginAudioProcessor processor;
    juce::MemoryBlock freshState;
    juce::File presetFile;
    std::unique_ptr<PresetBox> box;
    int fuzzItem = -1;
};
