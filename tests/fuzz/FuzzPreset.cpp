// Loads arbitrary bytes as a preset file through the preset box, as a user choosing a
// damaged or hostile file from the preset menu would.
#include "FuzzSupport.h"

#include "PluginProcessor.h"
#include "presets/PresetBox.h"

#include <cstdint>

namespace
{
GuipluginAudioProcessor* processor = nullptr;
PresetBox* box = nullptr;
juce::MemoryBlock freshState;
juce::File presetFile;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFuzzEnvironment();
    processor = new GuipluginAudioProcessor();
    processor->presetManager->askForFile = [] (const FileQuestion&, const FileAnswer& reply) { reply ({}); };
    processor->getStateInformation (freshState);
    presetFile = processor->presetManager->presetDirectory.getChildFile ("Fuzz.rcp");
    presetFile.replaceWithData (freshState.getData(), freshState.getSize());
    box = new PresetBox (*processor->presetManager);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    presetFile.replaceWithData (data, size);
    box->refreshMenu();

    for (int i = 0; i < box->getNumItems(); ++i)
        if (box->getItemText (i) == "Fuzz")
            box->setSelectedItemIndex (i, juce::sendNotificationSync);

    box->loadSelectedPreset();

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    // Start every input from the same state, so any failure reproduces from its input alone.
    processor->setStateInformation (freshState.getData(), (int) freshState.getSize());
    box->updateValueRefs();
    return 0;
}
