#pragma once

#include "Dither.h"
#include "OfflineRender.h"

#include <sndfile.h>

#include <memory>
#include <vector>

/** An audio file read through libsndfile: every container and encoding it knows (WAV with any
    integer or float samples, RF64, W64, AIFF, CAF, FLAC, Ogg Vorbis, Opus, MP3 ...), delivered
    as float samples in blocks, so memory does not grow with the file's length. */
class SoundFileSource : public SampleSource
{
public:
    /** Opens `file`; on failure returns nullptr and says why in one line. */
    static std::unique_ptr<SoundFileSource> open (const juce::File& file, juce::String& error);
    ~SoundFileSource() override;

    juce::int64 length() const override { return (juce::int64) info.frames; }
    bool read (juce::AudioBuffer<float>& buffer, juce::int64 position) override;

    int channels() const { return info.channels; }
    double sampleRate() const { return (double) info.samplerate; }
    int format() const { return info.format; } // libsndfile's SF_FORMAT_* container | encoding
    /** The length the file's header promises, per channel: more than length() when the file
        was cut short (libsndfile then reads what is there). */
    juce::int64 headerLength() const { return declaredFrames; }
    /** "FLAC, 24-bit integer", as libsndfile names the container and the encoding. */
    juce::String typeName() const;

private:
    SoundFileSource() = default;

    juce::File file;
    SNDFILE* handle = nullptr;
    SF_INFO info {};
    juce::int64 nextFrame = 0, declaredFrames = 0;
    std::vector<float> interleaved; // the frames read ahead, from cacheStart
    juce::int64 cacheStart = 0;
    int cacheFrames = 0;
    static constexpr int readAhead = 16384;
};

/** An audio file written through libsndfile from float samples. Integer encodings get each
    sample rounded to the nearest step and clipped at full scale here (libsndfile's own
    conversion rounds 24-bit samples down, and wraps a sample above full scale around). The
    samples are handed to libsndfile in pieces of `writeBehind` frames, so a failure to write
    shows at a later write() or at close(). */
class SoundFileSink : public SampleSink
{
public:
    /** Creates `file` as `format` (libsndfile's SF_FORMAT_* container | encoding). On failure
        returns nullptr and says why in one line. */
    static std::unique_ptr<SoundFileSink> create (const juce::File& file, int format, double sampleRate, int numChannels,
                                                  juce::String& error);
    ~SoundFileSink() override;

    bool write (const juce::AudioBuffer<float>& buffer, int numSamples) override;

    /** Finishes the header and closes the file; false if anything written so far failed. */
    bool close();

    /** TPDF dither before integer samples are rounded (see TpdfDither); samples that are
        exactly zero stay zero, so digital silence stays silent. */
    void ditherIntegers (bool on) { dithered = on; }

private:
    SoundFileSink() = default;

    SNDFILE* handle = nullptr;
    int channels = 0;
    int integerBits = 0; // 16, 24 or 32 for integer encodings; 0 for float ones
    bool ok = true, dithered = false;
    TpdfDither dither;
    std::vector<float> interleaved; // the frames not yet handed to libsndfile
    std::vector<int> integers;
    int pendingFrames = 0;
    static constexpr int writeBehind = 16384;

    bool flush();
};
