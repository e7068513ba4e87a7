#pragma once

#include "engine/EngineFixture.h"

#include "RenderCommand.h"

#include <sndfile.h>

#include <algorithm>
#include <sstream>

namespace rendertest
{
struct Result
{
    int code;
    std::string out, err;
};

/** A scratch folder per test, removed afterwards; inside the test process's own home, so test
    processes running side by side never pick the same folder. */
class Render : public ::testing::Test
{
public:
    juce::File dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("render", "");

    void SetUp() override { dir.createDirectory(); }
    void TearDown() override { dir.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }

    Result run (juce::StringArray args)
    {
        std::ostringstream out, err;
        const int code = runRenderCommand (args, out, err, false);
        return { code, out.str(), err.str() };
    }

    /** Runs a command that must fail with `code` and one line holding `message`, writing
        nothing at `output`. */
    void expectRefusal (const juce::StringArray& args, int code, const char* message, const juce::File& output)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto r = run (args);
        EXPECT_EQ (r.code, code);
        EXPECT_NE (r.err.find (message), std::string::npos) << r.err;
        EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE (output.exists());
    }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate = 48000.0, int bits = 32)
    {
        auto f = file (name);
        f.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (f.createOutputStream().release(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return f;
    }

    static juce::AudioBuffer<float> readWav (const juce::File& f, double* rate = nullptr, int* bits = nullptr)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (f.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        if (rate != nullptr) *rate = reader->sampleRate;
        if (bits != nullptr) *bits = (int) reader->bitsPerSample;
        return b;
    }

    /** Any file the renderer writes, read back with the name of its type and its sample size. */
    static juce::AudioBuffer<float> readAny (const juce::File& f, juce::String* type = nullptr, int* bits = nullptr)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        if (type != nullptr) *type = reader->getFormatName();
        if (bits != nullptr) *bits = (int) reader->bitsPerSample;
        return b;
    }

    /** A file written by libsndfile as `format` (SF_FORMAT_* container | encoding); an invalid
        file when libsndfile cannot write that type. */
    juce::File writeSoundFile (const juce::String& name, const juce::AudioBuffer<float>& audio, int format, double rate = 48000.0)
    {
        auto f = file (name);
        f.deleteFile();
        SF_INFO info {};
        info.samplerate = (int) rate;
        info.channels = audio.getNumChannels();
        info.format = format;
        SNDFILE* handle = sf_open (f.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        if (handle == nullptr)
            return {};
        // Float encodings take the floats; the others 32-bit integers, which every integer
        // encoding takes exactly when the samples lie on its steps (libsndfile's own float
        // conversion scales 16-bit samples by 32767, not 32768).
        const int channels = audio.getNumChannels();
        std::vector<float> floats ((size_t) (audio.getNumSamples() * channels));
        std::vector<int> integers (floats.size());
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto x = audio.getSample (ch, i);
                floats[(size_t) (i * channels + ch)] = x;
                integers[(size_t) (i * channels + ch)] = (int) juce::jlimit (-2147483648.0, 2147483647.0, std::round ((double) x * 2147483648.0));
            }
        const int encoding = format & SF_FORMAT_SUBMASK;
        const auto written = encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE
                                 ? sf_writef_float (handle, floats.data(), audio.getNumSamples())
                                 : sf_writef_int (handle, integers.data(), audio.getNumSamples());
        sf_close (handle);
        return written == audio.getNumSamples() ? f : juce::File();
    }

    /** Any file libsndfile reads, with its SF_FORMAT_* type and rate. */
    static juce::AudioBuffer<float> readSoundFile (const juce::File& f, int* format = nullptr, double* rate = nullptr)
    {
        SF_INFO info {};
        SNDFILE* handle = sf_open (f.getFullPathName().toRawUTF8(), SFM_READ, &info);
        if (handle == nullptr)
            return {};
        std::vector<float> interleaved ((size_t) (info.frames * info.channels));
        const auto got = (int) sf_readf_float (handle, interleaved.data(), info.frames);
        sf_close (handle);
        juce::AudioBuffer<float> b (info.channels, got);
        for (int i = 0; i < got; ++i)
            for (int ch = 0; ch < info.channels; ++ch)
                b.setSample (ch, i, interleaved[(size_t) (i * info.channels + ch)]);
        if (format != nullptr) *format = info.format;
        if (rate != nullptr) *rate = info.samplerate;
        return b;
    }

    /** Every file in the folder, hidden temporaries included. */
    static juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    /** A signal with clear transients, so misalignment shows up as a large difference. */
    static juce::AudioBuffer<float> clicks (int channels, int n)
    {
        auto b = noise (channels, n, 0.05f);
        for (int i = 1000; i < n; i += 3001)
            for (int ch = 0; ch < channels; ++ch)
                b.setSample (ch, i, 0.6f);
        return b;
    }
};
} // namespace rendertest
