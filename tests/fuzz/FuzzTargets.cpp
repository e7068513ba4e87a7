#include "FuzzTargets.h"

#include <cmath>
#include <stdexcept>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 64;

void prepare (GuipluginAudioProcessor& p)
{
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

/** Every parameter finite, then one block with an impulse in it comes out finite. */
bool cameThroughSound (GuipluginAudioProcessor& p)
{
    for (const auto* id : Params::all)
        if (! std::isfinite (p.parameters->getRawParameterValue (id)->load()))
            return false;

    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}
} // namespace

StateFuzzTarget::StateFuzzTarget()
{
    prepare (processor);
    processor.getStateInformation (freshState);
}

bool StateFuzzTarget::run (const std::uint8_t* data, std::size_t size)
{
    processor.setStateInformation (data, (int) juce::jmin<std::size_t> (size, 1 << 20));
    const auto sound = cameThroughSound (processor);

    processor.setStateInformation (freshState.getData(), (int) freshState.getSize());
    return sound;
}

PresetFuzzTarget::PresetFuzzTarget()
{
    prepare (processor);
    processor.presetManager->askForFile = [] (const FileQuestion&, const FileAnswer& reply) { reply ({}); };
    processor.getStateInformation (freshState);
    presetFile = processor.presetManager->presetDirectory.getChildFile ("Fuzz.rcp");
    presetFile.replaceWithData (freshState.getData(), freshState.getSize());
    box = std::make_unique<PresetBox> (*processor.presetManager);

    // The menu lists names only, so it is the same for every input: find the item once.
    for (int i = 0; i < box->getNumItems(); ++i)
        if (box->getItemText (i) == "Fuzz")
            fuzzItem = i;

    // Without the item every input would load nothing and pass.
    if (fuzzItem < 0)
        throw std::logic_error ("the preset box lists no \"Fuzz\" item");
}

PresetFuzzTarget::~PresetFuzzTarget()
{
    box.reset();
    presetFile.deleteFile();
}

bool PresetFuzzTarget::run (const std::uint8_t* data, std::size_t size)
{
    presetFile.replaceWithData (data, size);

    // As the box does when the user picks the item: one load of the file as it is now.
    const auto stateBefore = processor.parameters->state;
    box->setSelectedItemIndex (fuzzItem, juce::dontSendNotification);
    box->loadSelectedPreset();

    // A load that takes puts a new tree in place.
    if (processor.parameters->state != stateBefore)
        ++loadedInputs;
    const auto sound = cameThroughSound (processor);

    processor.setStateInformation (freshState.getData(), (int) freshState.getSize());
    box->updateValueRefs();
    return sound;
}
