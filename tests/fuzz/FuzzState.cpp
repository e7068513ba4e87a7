// Feeds arbitrary bytes to setStateInformation, as a damaged project file would, then
// saves and processes a block to exercise whatever was restored.
#include "FuzzSupport.h"

#include "PluginProcessor.h"

#include <cstdint>

namespace
{
GuipluginAudioProcessor* processor = nullptr;
juce::MemoryBlock freshState;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFuzzEnvironment();
    processor = new GuipluginAudioProcessor();
    processor->setRateAndBufferSizeDetails (44100.0, 64);
    processor->prepareToPlay (44100.0, 64);
    processor->getStateInformation (freshState);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = *processor;
    p.setStateInformation (data, (int) juce::jmin<std::size_t> (size, 1 << 20));

    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                __builtin_trap();

    // Start every input from the same state, so any failure reproduces from its input alone.
    p.setStateInformation (freshState.getData(), (int) freshState.getSize());
    return 0;
}
