#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The audio file type an output name asks for: the writer is chosen by the extension, so a
    name never promises a type that the file does not have. */
class OutputFormat
{
public:
    /** Finds the type for `target`'s extension (.wav, .aif, .aiff, .flac, any case). Returns
        false with a one-line reason for any other extension, or for 32-bit float samples in
        a type that cannot hold them (only WAV can). */
    static bool forFile (const juce::File& target, bool floatSamples, OutputFormat& result, juce::String& error);

    /** A writer on `stream`, which it owns on success; on failure the stream stays the
        caller's and `error` says why. */
    std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::OutputStream* stream, double sampleRate,
                                                           int numChannels, juce::String& error) const;

    /** True when `file` reads back as this type holding `numSamples` per channel: the check
        that a finished file is whole, since only WAV writers report a failed flush. */
    bool holdsWholeFile (const juce::File& file, juce::int64 numSamples) const;

    int bitsPerSample() const { return bits; }
    const juce::String& name() const { return typeName; }

    static const char* const supportedExtensions;

private:
    std::shared_ptr<juce::AudioFormat> format;
    juce::String typeName;
    int bits = 24;
};
