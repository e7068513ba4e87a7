// The processor's editor, for the plug-in formats and the programs that draw the face. Linking
// this brings in the editor and its pictures and font (resources/).
#include "PluginProcessor.h"
#include "editor/PluginEditor.h"

juce::AudioProcessorEditor* GuipluginAudioProcessor::createEditor()
{
    // An instance made without presets (a tool that only lists parameters) has no editor.
    return presetManager != nullptr ? new GuipluginAudioProcessorEditor (*this) : nullptr;
}

bool GuipluginAudioProcessor::hasEditor() const
{
    return presetManager != nullptr;
}
