#include "KeyFile.h"

bool KeyFile::open (const juce::File& key, double inputRate, juce::String& error)
{
    if (! key.existsAsFile())
        return (error = "key not found: " + key.getFullPathName()), false;
    if (! file.open (key, error))
        return (error = "key: " + error), false;
    if (file.sampleRate != inputRate)
        return (error = "key " + key.getFileName() + " runs at " + juce::String (file.sampleRate) + " Hz, the input at "
                        + juce::String (inputRate) + " Hz: they must match"),
               false;
    return true;
}

void KeyFile::useIn (RenderOptions& options) const
{
    options.key = file.source.get();
    options.keyChannels = file.channels;
}
