// The processor's editor, for the plug-in formats and the programs that draw the face. Linking
// this brings in the editor and its pictures and font (resources/).
#include "PluginProcessor.h"
#include "editor/PluginEditor.h"

juce::AudioProcessorEditor* GuipluginAudioProcessor::createEditor()
{
    return new GuipluginAudioProcessorEditor (*this);
}

bool GuipluginAudioProcessor::hasEditor() const
{
    return true;
}
