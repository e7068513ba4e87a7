// The factory presets' .vstpreset files, loaded into the built VST3 the way JUCE-based hosts load
// a host preset file (PresetFile::loadPreset of Steinberg's SDK, through JUCE's VST3 hosting), must sound exactly as the same preset chosen in the preset box, and must
// hold the component state the VST3 build itself saves.
#include "PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/ProcessorPresetManager.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
juce::File chosenOr (const char* variable, const char* builtPath)
{
    const auto* chosen = std::getenv (variable);
    return juce::File (chosen != nullptr && *chosen != 0 ? chosen : builtPath);
}

// The bytes of one chunk of a .vstpreset ("Comp", "Cont"), found through its chunk list.
juce::MemoryBlock chunkOf (const juce::MemoryBlock& file, const char* id)
{
    const auto* data = static_cast<const char*> (file.getData());
    if (file.getSize() < 48 || std::memcmp (data, "VST3", 4) != 0)
        return {};
    const auto listAt = (size_t) juce::ByteOrder::littleEndianInt64 (data + 40);
    if (listAt + 8 > file.getSize() || std::memcmp (data + listAt, "List", 4) != 0)
        return {};
    const auto entries = (size_t) juce::ByteOrder::littleEndianInt (data + listAt + 4);
    for (size_t i = 0; i < entries && listAt + 8 + 20 * (i + 1) <= file.getSize(); ++i)
    {
        const auto* entry = data + listAt + 8 + 20 * i;
        const auto offset = (size_t) juce::ByteOrder::littleEndianInt64 (entry + 4);
        const auto size = (size_t) juce::ByteOrder::littleEndianInt64 (entry + 12);
        if (std::memcmp (entry, id, 4) == 0 && offset + size <= file.getSize())
            return { data + offset, size };
    }
    return {};
}

// A host's .vstpreset calls on a hosted VST3: loads the given file, then saves one.
struct HostPresetFile : juce::ExtensionsVisitor
{
    explicit HostPresetFile (const juce::MemoryBlock& file) : toLoad (file) {}
    void visitVST3Client (const VST3Client& client) override
    {
        loaded = client.setPreset (toLoad);
        saved = client.getPreset();
    }
    juce::MemoryBlock toLoad, saved;
    bool loaded = false;
};

// Two seconds of a fixed stereo signal, loud enough for both compressors to work, in 512-sample
// blocks at 48 kHz; the output, all channels one after the other.
std::vector<float> render (juce::AudioProcessor& processor)
{
    constexpr int block = 512, blocks = 188;
    processor.prepareToPlay (48000.0, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random noise (42);
    std::vector<float> output;

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto t = (double) (b * block + i) / 48000.0;
            const auto hit = std::exp (-12.0 * std::fmod (t, 0.25));
            buffer.setSample (0, i, (float) (0.7 * hit * std::sin (2.0 * juce::MathConstants<double>::pi * 70.0 * t) + 0.05 * (noise.nextFloat() - 0.5f)));
            buffer.setSample (1, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t) * hit + 0.05 * (noise.nextFloat() - 0.5f)));
        }
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.insert (output.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + block);
    }
    processor.releaseResources();
    return output;
}
} // namespace

TEST (Vst3PresetFiles, SoundAsThePresetBoxAndHoldWhatTheVst3Saves)
{
    const auto presetFolder = chosenOr ("TARVO2_VST3_PRESETS", TARVO2_VST3_PRESETS);
    const auto bundle = chosenOr ("TARVO2_VST3_BUNDLE", TARVO2_VST3_BUNDLE);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    ASSERT_EQ (types.size(), 1) << "no VST3 in " << bundle.getFullPathName();

    // The preset box's own factory folder, as the first instance writes it.
    const GuipluginAudioProcessor firstInstance;
    const auto factoryFolder = firstInstance.presetManager->presetDirectory.getChildFile (factoryFolderName);

    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock presetFile, boxPreset;
        ASSERT_TRUE (presetFolder.getChildFile (juce::String (preset.name) + ".vstpreset").loadFileAsData (presetFile));
        ASSERT_TRUE (factoryFolder.getChildFile (juce::String (preset.name) + ".rcp").loadFileAsData (boxPreset));

        juce::String error;
        auto hosted = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        ASSERT_NE (hosted, nullptr) << error;
        HostPresetFile host (presetFile);
        hosted->getExtensions (host);
        ASSERT_TRUE (host.loaded);

        // What the VST3 saves once the preset is loaded is what the file holds.
        const auto component = chunkOf (presetFile, "Comp");
        ASSERT_GT (component.getSize(), 0u);
        EXPECT_EQ (chunkOf (host.saved, "Comp"), component);

        GuipluginAudioProcessor box (GuipluginAudioProcessor::Presets::none);
        box.setStateInformation (boxPreset.getData(), (int) boxPreset.getSize());

        const auto expected = render (box);
        const auto actual = render (*hosted);
        ASSERT_EQ (actual.size(), expected.size());
        float largest = 0.0f, peak = 0.0f;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            largest = std::max (largest, std::abs (actual[i] - expected[i]));
            peak = std::max (peak, std::abs (expected[i]));
        }
        std::cout << preset.name << ": peak " << peak << ", largest difference " << largest << std::endl;
        EXPECT_GT (peak, 0.01f);
        EXPECT_EQ (largest, 0.0f);
    }
}
