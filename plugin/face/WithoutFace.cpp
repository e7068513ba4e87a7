// A processor without an editor, for programs that only process audio: nothing refers to the
// editor, so the linker leaves it and the face's pictures out.
#include "PluginProcessor.h"

juce::AudioProcessorEditor* GuipluginAudioProcessor::createEditor()
{
    return nullptr;
}

bool GuipluginAudioProcessor::hasEditor() const
{
    return false;
}
