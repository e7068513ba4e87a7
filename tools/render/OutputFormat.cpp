#include "OutputFormat.h"

const char* const OutputFormat::supportedExtensions = ".wav, .aif, .aiff or .flac";

bool OutputFormat::forFile (const juce::File& target, bool floatSamples, OutputFormat& result, juce::String& error)
{
    const auto extension = target.getFileExtension().toLowerCase();

    if (extension == ".wav")
        result.format = std::make_shared<juce::WavAudioFormat>(), result.typeName = "WAV";
    else if (extension == ".aif" || extension == ".aiff")
        result.format = std::make_shared<juce::AiffAudioFormat>(), result.typeName = "AIFF";
    else if (extension == ".flac")
        result.format = std::make_shared<juce::FlacAudioFormat>(), result.typeName = "FLAC";
    else
    {
        error = "cannot write " + (extension.isEmpty() ? juce::String ("a file without extension") : extension + " files")
                + " (" + target.getFileName() + "): the output must end in " + supportedExtensions;
        return false;
    }

    // 24-bit integer everywhere by default; only WAV holds 32-bit float samples.
    result.bits = floatSamples ? 32 : 24;
    if (floatSamples && result.typeName != "WAV")
    {
        error = "--float needs a .wav output; " + result.typeName + " holds 24-bit samples (" + target.getFileName() + ")";
        return false;
    }

    return true;
}

std::unique_ptr<juce::AudioFormatWriter> OutputFormat::createWriter (juce::OutputStream* stream, double sampleRate,
                                                                     int numChannels, juce::String& error) const
{
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream, sampleRate, (unsigned int) numChannels, bits, {}, 0));

    if (writer == nullptr)
        error = "cannot write a " + juce::String (bits) + "-bit " + typeName + " file at " + juce::String (sampleRate) + " Hz";

    return writer;
}

bool OutputFormat::holdsWholeFile (const juce::File& file, juce::int64 numSamples) const
{
    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (file.createInputStream().release(), true));
    return reader != nullptr && reader->lengthInSamples == numSamples;
}
