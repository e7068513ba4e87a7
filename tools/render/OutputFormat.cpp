/*
 * Maps an output name's extension and a sample kind to a libsndfile format, creates a sink of that
 * format and later checks that a written file came out whole. forFile sets the container, type
 * name and samples. libsndfileFormat combines container and encoding, switching large WAVs to
 * RF64. createSink and holdsWholeFile both derive from libsndfileFormat, so the check compares
 * against the format that was requested.
 */
#include "OutputFormat.h"

const char* const OutputFormat::supportedExtensions = ".wav, .aif, .aiff or .flac";

bool OutputFormat::forFile (const juce::File& target, Samples samples, OutputFormat& result, juce::String& error)
{
    // Lowercased, so ".WAV" or ".Flac" match too.
    const auto extension = target.getFileExtension().toLowerCase();

    if (extension == ".wav")
        result.container = SF_FORMAT_WAV, result.typeName = "WAV";
    else if (extension == ".aif" || extension == ".aiff")
        result.container = SF_FORMAT_AIFF, result.typeName = "AIFF";
    else if (extension == ".flac")
        result.container = SF_FORMAT_FLAC, result.typeName = "FLAC";
    else
    {
        error = "cannot write " + (extension.isEmpty() ? juce::String ("a file without extension") : extension + " files")
                + " (" + target.getFileName() + "): the output must end in " + supportedExtensions;
        return false;
    }

    // 16- or 24-bit integer everywhere; only WAV holds float samples.
    result.samples = samples;
    // When this fails, result already has its container and name set; callers must treat it as
    // unusable after false.
    if (result.floatSamples() && result.typeName != "WAV")
    {
        error = juce::String (samples == Samples::float64 ? "--float64" : "--float") + " needs a .wav output; " + result.typeName
                + " holds 16- or 24-bit samples (" + target.getFileName() + ")";
        return false;
    }

    return true;
}

int OutputFormat::libsndfileFormat (juce::int64 numSamples, int numChannels) const
{
    // Any other value falls to 24-bit PCM, matching the default samples.
    const int encoding = samples == Samples::float64     ? SF_FORMAT_DOUBLE
                         : samples == Samples::float32   ? SF_FORMAT_FLOAT
                         : samples == Samples::integer16 ? SF_FORMAT_PCM_16
                                                         : SF_FORMAT_PCM_24;

    // A plain WAV counts its bytes in 32 bits; beyond that (with room for the header) it is RF64.
    const auto bytes = numSamples * numChannels * (bitsPerSample() / 8);
    // For example, stereo 24-bit uses 6 bytes per frame, so beyond about 715.8 million frames
    // (some 4.1 hours at 48 kHz) the file becomes RF64.
    const bool large = container == SF_FORMAT_WAV && bytes > (juce::int64) 0xffffffff - 4096;
    return (large ? SF_FORMAT_RF64 : container) | encoding;
}

std::unique_ptr<SoundFileSink> OutputFormat::createSink (const juce::File& file, double sampleRate, int numChannels,
                                                         juce::int64 numSamples, juce::String& error) const
{
    auto sink = SoundFileSink::create (file, libsndfileFormat (numSamples, numChannels), sampleRate, numChannels, error);
    if (sink != nullptr)
        sink->ditherIntegers (dither && ! floatSamples());
    return sink;
}

int OutputFormat::bitsOf (Samples samples)
{
    switch (samples)
    {
        case Samples::integer16: return 16;
        case Samples::integer24: return 24;
        case Samples::float32: return 32;
        case Samples::float64: return 64;
    }
    // Reached only for a value outside the four enumerators.
    return 24;
}

juce::String OutputFormat::describe (Samples samples, bool dither)
{
    if (samples == Samples::float32 || samples == Samples::float64)
        return juce::String (bitsOf (samples)) + "-bit float";
    return juce::String (bitsOf (samples)) + "-bit integer, " + (dither ? "TPDF dither" : "no dither");
}

bool OutputFormat::holdsWholeFile (const juce::File& file, juce::int64 numSamples) const
{
    juce::String ignored;
    // Reopens the finished file; one that fails to open or holds a different length fails the
    // check.
    auto written = SoundFileSource::open (file, ignored);
    if (written == nullptr || written->length() != numSamples)
        return false;

    // Only the encoding bits are compared, with the expected format worked out from the file's own
    // channel count.
    return (written->format() & SF_FORMAT_SUBMASK) == (libsndfileFormat (numSamples, written->channels()) & SF_FORMAT_SUBMASK);
}
