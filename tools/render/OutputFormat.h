#pragma once

#include "SoundFile.h"

#include <memory>

/** The audio file type an output name asks for: the type is chosen by the extension, so a
    name never promises a type that the file does not have. */
class OutputFormat
{
public:
    enum class Samples
    {
        integer16,
        integer24,
        float32,
        float64
    };

    /** Finds the type for `target`'s extension (.wav, .aif, .aiff, .flac, any case). Returns
        false with a one-line reason for any other extension, or for float samples in a type
        that cannot hold them (only WAV can). Integer samples are dithered unless `dither` is
        switched off. */
    static bool forFile (const juce::File& target, Samples samples, OutputFormat& result, juce::String& error);

    /** A new file of this type at `file`, for about `numSamples` per channel, or nullptr with
        `error` saying why. A WAV too large for a plain WAV's 4 GB is written as RF64. */
    std::unique_ptr<SoundFileSink> createSink (const juce::File& file, double sampleRate, int numChannels, juce::int64 numSamples,
                                               juce::String& error) const;

    /** True when `file` reads back as this type holding `numSamples` per channel: the check
        that a finished file is whole. */
    bool holdsWholeFile (const juce::File& file, juce::int64 numSamples) const;

    int bitsPerSample() const { return bitsOf (samples); }
    static int bitsOf (Samples samples);
    bool floatSamples() const { return samples == Samples::float32 || samples == Samples::float64; }
    /** "16-bit integer, TPDF dither", "24-bit integer, no dither", "32-bit float". */
    juce::String samplesText() const { return describe (samples, dither); }
    static juce::String describe (Samples samples, bool dither);
    const juce::String& name() const { return typeName; }

    static const char* const supportedExtensions;

    bool dither = true; // TPDF dither for integer samples
private:
    int container = 0; // libsndfile's SF_FORMAT_* type
    Samples samples = Samples::integer24;
    juce::String typeName;

    int libsndfileFormat (juce::int64 numSamples, int numChannels) const;
};
