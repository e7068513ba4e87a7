/*
 * Checks a side-chain key file against the input and then hands it to a render's options. Call
 * open first: useIn only copies the raw pointer out of file.source, which keeps owning the reader.
 * For that reason the KeyFile must outlive any render that uses those options.
 */
#include "KeyFile.h"

bool KeyFile::open (const juce::File& key, double inputRate, juce::int64 inputLength, juce::String& error)
{
    if (! key.existsAsFile())
        return (error = "key not found: " + key.getFullPathName()), false;
    if (! file.open (key, error))
        return (error = "key: " + error), false;
    // The rates must be equal, since the render reads the key sample for sample at the same
    // positions as the input.
    if (file.sampleRate != inputRate)
        return (error = "key " + key.getFileName() + " runs at " + juce::String (file.sampleRate) + " Hz, the input at "
                        + juce::String (inputRate) + " Hz: they must match"),
               false;

    // A key of silence would quietly turn both compressors off.
    const auto length = file.source->length();
    if (length == 0)
        return (error = "key " + key.getFullPathName() + " holds no samples"), false;
    if (length < inputLength)
        file.warnings.add ("key " + key.getFullPathName() + " is shorter than the input (" + secondsText (length, inputRate) + " of "
                           + secondsText (inputLength, inputRate) + "): silence after its end");
    return true;
}

void KeyFile::useIn (RenderOptions& options) const
{
    options.key = file.source.get();
    options.keyChannels = file.channels;
}
