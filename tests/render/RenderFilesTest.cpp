/*
 * Renders audio through the command-line tool and checks the files and reports it writes. The
 * tests cover every input type libsndfile reads, output sample types and dither, the JSON report
 * against the text summary, sample-accurate automation and ramps, refusal of bad automation, and
 * loudness matching with the limiter off. The four fixture names all alias rendertest::Render, so
 * every test shares its helpers for writing inputs, running the tool and reading results. The
 * local helpers put inputs on 16-bit steps so lossless types can be compared for equality, measure
 * RMS and first differences, and split summary lines into words so each JSON figure can be matched
 * against its printed twin.
 */
#include "render/RenderFixture.h"
#include "state/ParameterIds.h"

#include "Loudness.h"
#include "loudness/LoudnessDelivery.h"

namespace
{
using RenderFiles = rendertest::Render;
using RenderJson = rendertest::Render;
using RenderAutomation = rendertest::Render;
using RenderLoudness = rendertest::Render;

/** Noise and a tone on 16-bit steps, so every lossless type holds exactly the same samples. */
juce::AudioBuffer<float> sixteenBitMusic (int channels, int n)
{
    auto b = noise (channels, n, 0.2f, 11);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const auto x = b.getSample (ch, i) + 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 48000.0);
            // Rounding x * 32768 to a whole number puts each sample on a 16-bit step (0.1 becomes
            // 3277 / 32768, about 0.100006). 16-bit PCM and every wider lossless type then store
            // it without change, so their renders can be compared for equality.
            b.setSample (ch, i, (float) std::round (x * 32768.0f) / 32768.0f);
        }
    return b;
}

float rms (const juce::AudioBuffer<float>& b, int from, int n)
{
    // RMS over every channel of the samples from `from` through from + n - 1, summed in double;
    // callers pass a positive n that lies inside the buffer.
    double sum = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = from; i < from + n; ++i)
            sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return (float) std::sqrt (sum / (n * b.getNumChannels()));
}

/** The first sample at which two renders differ, or -1. */
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Only the shorter length is scanned and only a's channel count is used, so buffers that
    // differ only in length give -1. The result is a sample index, not a channel.
    for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;
    return -1;
}

/** A figure as the text summary prints it: one decimal, "-inf" for null. */
juce::String oneDecimal (const juce::var& v)
{
    // A null in the JSON parses as void, which the summary prints as -inf; any other value is
    // shown to one decimal, so -6.04 reads -6.0.
    return v.isVoid() ? juce::String ("-inf") : juce::String ((double) v, 1);
}

/** The words of the summary line whose first words are `start`'s. */
juce::StringArray summaryLine (const std::string& summary, const juce::String& start)
{
    // Both strings are split on whitespace, and the empty tokens left by leading and repeated
    // spaces are removed before comparing. For start "input peak", the line "  input   peak -6.0
    // dBFS   RMS -21.1 dBFS" yields the seven words input, peak, -6.0, dBFS, RMS, -21.1, dBFS. The
    // first matching line wins, and no match gives an empty array.
    const auto wanted = juce::StringArray::fromTokens (start, false);
    for (const auto& line : juce::StringArray::fromLines (juce::String (summary)))
    {
        auto tokens = juce::StringArray::fromTokens (line, false);
        tokens.removeEmptyStrings();
        if (tokens.size() >= wanted.size() && juce::StringArray (tokens.begin(), wanted.size()) == wanted)
            return tokens;
    }
    return {};
}

/** Integrated loudness and true peak (dBTP) of a file, measured here. */
std::pair<double, double> measureFile (const juce::File& f)
{
    double rate = 0.0;
    // The whole file is fed to the meter in one call; a silent file's true peak of 0 gives -inf
    // dBTP.
    const auto audio = rendertest::Render::readSoundFile (f, nullptr, &rate);
    LoudnessMeter meter (audio.getNumChannels(), rate);
    meter.add (audio, 0, audio.getNumSamples());
    const auto l = meter.result();
    return { l.integrated, 20.0 * std::log10 (l.truePeak) };
}
} // namespace

TEST_F (RenderFiles, EveryTypeLibsndfileReadsIsRendered)
{
    constexpr int n = 48000;
    struct Case
    {
        const char* name;
        int format, channels;
        bool lossless;
    };
    // clang-format off
    const Case cases[] = {
        { "pcm16.wav",   SF_FORMAT_WAV | SF_FORMAT_PCM_16,         2, true },
        { "pcm24.wav",   SF_FORMAT_WAV | SF_FORMAT_PCM_24,         2, true },
        { "pcm32.wav",   SF_FORMAT_WAV | SF_FORMAT_PCM_32,         2, true },
        { "float.wav",   SF_FORMAT_WAV | SF_FORMAT_FLOAT,          2, true },
        { "double.wav",  SF_FORMAT_WAV | SF_FORMAT_DOUBLE,         2, true },
        { "mono.wav",    SF_FORMAT_WAV | SF_FORMAT_PCM_16,         1, true },
        { "rf64.wav",    SF_FORMAT_RF64 | SF_FORMAT_PCM_24,        2, true },
        { "sound.w64",   SF_FORMAT_W64 | SF_FORMAT_PCM_24,         2, true },
        { "sound.aiff",  SF_FORMAT_AIFF | SF_FORMAT_PCM_16,        2, true },
        { "sound.caf",   SF_FORMAT_CAF | SF_FORMAT_PCM_24,         2, true },
        { "sound.flac",  SF_FORMAT_FLAC | SF_FORMAT_PCM_16,        2, true },
        { "mono.flac",   SF_FORMAT_FLAC | SF_FORMAT_PCM_24,        1, true },
        { "sound.ogg",   SF_FORMAT_OGG | SF_FORMAT_VORBIS,         2, false },
        { "sound.opus",  SF_FORMAT_OGG | SF_FORMAT_OPUS,           2, false },
        { "sound.mp3",   SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, false },
    };
    // clang-format on

    // The reference: the same samples in a float WAV, one per channel count.
    const juce::StringArray settings { "--set", "Heat=1.6", "--set", "Pop=15", "--set", "os=2x", "--float", "--quiet" };
    // Indexed by channel count: slot 1 holds the mono reference, slot 2 the stereo one, and slot 0
    // stays empty.
    juce::AudioBuffer<float> reference[3];
    for (int channels : { 1, 2 })
    {
        // The twin carries the same 16-bit-step samples as each case's input and is rendered with
        // the same settings, so a lossless case must match it sample for sample.
        const auto twin = writeWav ("twin" + juce::String (channels) + ".wav", sixteenBitMusic (channels, n));
        auto args = juce::StringArray { twin.getFullPathName(), file ("twin-out.wav").getFullPathName() };
        args.addArray (settings);
        ASSERT_EQ (run (args).code, 0);
        reference[channels] = readWav (file ("twin-out.wav"));
        ASSERT_EQ (reference[channels].getNumSamples(), n);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto in = writeSoundFile (c.name, sixteenBitMusic (c.channels, n), c.format);
        ASSERT_TRUE (in.existsAsFile()) << "libsndfile cannot write " << c.name;
        // The output is held to the length read back from the input, not to n; only the lossless
        // cases also require n itself.
        const auto inputLength = readSoundFile (in).getNumSamples();

        const auto out = file ("out.wav");
        auto args = juce::StringArray { in.getFullPathName(), out.getFullPathName() };
        args.addArray (settings);
        const auto r = run (args);
        ASSERT_EQ (r.code, 0) << r.err;

        const auto output = readWav (out);
        const auto& expected = reference[c.channels];
        ASSERT_EQ (output.getNumChannels(), c.channels);
        EXPECT_EQ (output.getNumSamples(), inputLength) << "as long as the input";
        if (c.lossless)
        {
            ASSERT_EQ (output.getNumSamples(), n);
            EXPECT_EQ (maxDifference (expected, output), 0.0f) << "the same samples as the WAV twin";
        }
        else
        {
            // A coded file sounds like its twin: the same level within a dB over its middle.
            const auto level = juce::Decibels::gainToDecibels (rms (output, n / 4, n / 2) / rms (expected, n / 4, n / 2));
            EXPECT_NEAR (level, 0.0f, 1.0f);
        }
    }
}

TEST_F (RenderFiles, ABatchWritesCodedInputsAsWav)
{
    const auto outDir = file ("out");
    const auto music = sixteenBitMusic (2, 24000);
    const auto ogg = writeSoundFile ("a.ogg", music, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    const auto mp3 = writeSoundFile ("b.mp3", music, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    const auto flac = writeSoundFile ("c.flac", music, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const auto r = run ({ "--out-dir", outDir.getFullPathName(), "--quiet", ogg.getFullPathName(), mp3.getFullPathName(), flac.getFullPathName() });
    ASSERT_EQ (r.code, 0) << r.err;

    // A type the renderer cannot write becomes WAV; FLAC stays FLAC.
    EXPECT_EQ (namesIn (outDir), juce::StringArray ({ "a.wav", "b.wav", "c.flac" }));
    // The WAV written for a coded input is read back as 24-bit PCM.
    int format = 0;
    readSoundFile (outDir.getChildFile ("a.wav"), &format);
    EXPECT_EQ (format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
}

TEST_F (RenderFiles, OutputSampleTypes)
{
    const auto in = writeWav ("in.wav", noise (2, 4800, 0.5f));
    struct Case
    {
        const char* name;
        juce::StringArray options;
        int format;
    };
    // dithered.wav, written with no options, comes out as 24-bit WAV; the checks below show that
    // dither is on by default.
    const Case cases[] = {
        { "int.wav", { "--dither", "none" }, SF_FORMAT_WAV | SF_FORMAT_PCM_24 },
        { "dithered.wav", {}, SF_FORMAT_WAV | SF_FORMAT_PCM_24 },
        { "int16.wav", { "--bits", "16", "--dither", "none" }, SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
        { "float.wav", { "--float" }, SF_FORMAT_WAV | SF_FORMAT_FLOAT },
        { "double.wav", { "--float64" }, SF_FORMAT_WAV | SF_FORMAT_DOUBLE },
        { "int.aiff", { "--dither", "none" }, SF_FORMAT_AIFF | SF_FORMAT_PCM_24 },
        { "int.flac", { "--dither", "none", "--bits", "24" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
        { "int16.aiff", { "--bits", "16" }, SF_FORMAT_AIFF | SF_FORMAT_PCM_16 },
        { "int16.flac", { "--bits", "16" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray args { in.getFullPathName(), file (c.name).getFullPathName(), "--set", "Heat=1.5", "--quiet" };
        args.addArray (c.options);
        ASSERT_EQ (run (args).code, 0);
        int format = 0;
        EXPECT_EQ (readSoundFile (file (c.name), &format).getNumSamples(), 4800);
        EXPECT_EQ (format, c.format);
    }

    // Float samples go into 64-bit floats unchanged; integers without dither are within half a
    // step, with TPDF dither within one and a half.
    const auto floats = readSoundFile (file ("float.wav"));
    EXPECT_EQ (maxDifference (floats, readSoundFile (file ("double.wav"))), 0.0f);
    // A 24-bit step is 1 / 8388608 (2^23) and a 16-bit step is 1 / 32768. Rounding without dither
    // stays within half a step, about 5.96e-8 at 24 bits, with 1e-9 of slack for float arithmetic.
    EXPECT_LE (maxDifference (floats, readSoundFile (file ("int.wav"))), 0.5f / 8388608.0f + 1.0e-9f);
    EXPECT_LE (maxDifference (floats, readSoundFile (file ("int16.wav"))), 0.5f / 32768.0f + 1.0e-9f);
    const auto dithered = maxDifference (floats, readSoundFile (file ("dithered.wav")));
    // An error above half a step shows that dither was added, yet it must stay within one and a
    // half steps.
    EXPECT_GT (dithered, 0.5f / 8388608.0f + 1.0e-9f);
    EXPECT_LE (dithered, 1.5f / 8388608.0f + 1.0e-9f);
    // Undithered 24-bit WAV and FLAC hold identical samples.
    EXPECT_EQ (maxDifference (readSoundFile (file ("int.wav")), readSoundFile (file ("int.flac"))), 0.0f);
}

TEST_F (RenderJson, HoldsTheFiguresOfTheTextSummary)
{
    const auto out = file ("demo.wav"), json = file ("summary.json");
    // With no input path the tool renders its built-in demo, 48 kHz stereo as checked below.
    const auto r = run ({ out.getFullPathName(), "--set", "Pop=20", "--set", "Crush=8", "--set", "os=2x", "--json", json.getFullPathName() });
    ASSERT_EQ (r.code, 0) << r.err;

    const auto document = juce::JSON::parse (json);
    ASSERT_TRUE (document.isObject()) << json.loadFileAsString();
    ASSERT_EQ (document["files"].size(), 1);
    const auto& f = document["files"][0];
    EXPECT_TRUE (f["error"].isVoid());
    EXPECT_EQ (f["input"].toString(), "built-in demo");
    EXPECT_EQ ((double) f["sampleRate"], 48000.0);
    EXPECT_EQ ((int) f["channels"], 2);
    EXPECT_EQ ((int) f["latency"]["samples"], 3);
    EXPECT_TRUE ((bool) f["latency"]["compensated"]);
    EXPECT_NEAR ((double) document["settings"]["parameters"][Params::pop]["value"], 20.0, 1.0e-4);
    EXPECT_EQ (document["settings"]["parameters"][Params::oversampling]["text"].toString(), "2x");
    EXPECT_EQ ((int) document["failed"], 0);

    // "  input   peak -6.0 dBFS   RMS -21.1 dBFS"
    for (auto side : { "input", "output" })
    {
        SCOPED_TRACE (side);
        // Each side's figures sit under inputLevels or outputLevels. The peak line's seven words
        // put the peak at index 2 and the RMS at 5. The loudness line's eleven words put LUFS at
        // 2, LRA at 5 and dBTP at 9.
        const auto& levels = f[juce::Identifier (juce::String (side) + "Levels")];
        const auto peak = summaryLine (r.out, juce::String (side) + " peak"), loudness = summaryLine (r.out, juce::String (side) + " loudness");
        ASSERT_EQ (peak.size(), 7) << r.out;
        ASSERT_EQ (loudness.size(), 11) << r.out;
        EXPECT_EQ (oneDecimal (levels["peakDbfs"]), peak[2]);
        EXPECT_EQ (oneDecimal (levels["rmsDbfs"]), peak[5]);
        EXPECT_EQ (oneDecimal (levels["loudnessLufs"]), loudness[2]);
        EXPECT_EQ (oneDecimal (levels["loudnessRangeLu"]), loudness[5]);
        EXPECT_EQ (oneDecimal (levels["truePeakDbtp"]), loudness[9]);
    }
    // "  deepest gain reduction  VCA (Pop) -8.8 dB   FET (Crush) -3.3 dB   total -10.7 dB"
    const auto reduction = summaryLine (r.out, "deepest gain reduction");
    // The fourteen words are deepest, gain, reduction, VCA, (Pop), -8.8, dB, FET, (Crush), -3.3,
    // dB, total, -10.7, dB, so the figures sit at 5, 9 and 12.
    ASSERT_EQ (reduction.size(), 14) << r.out;
    EXPECT_EQ (oneDecimal (f["deepestGainReduction"]["vcaDb"]), reduction[5]);
    EXPECT_EQ (oneDecimal (f["deepestGainReduction"]["fetDb"]), reduction[9]);
    EXPECT_EQ (oneDecimal (f["deepestGainReduction"]["totalDb"]), reduction[12]);
    // Below -0.05 dB, the FET's reduction prints as -0.1 or lower, which shows that Crush=8 acted.
    EXPECT_LT ((double) f["deepestGainReduction"]["fetDb"], -0.05);

    // To standard output, the JSON stands alone.
    const auto toOutput = run ({ out.getFullPathName(), "--set", "Pop=20", "--set", "Crush=8", "--set", "os=2x", "--json", "-" });
    ASSERT_EQ (toOutput.code, 0) << toOutput.err;
    // With --json - the whole of standard output must parse as one object, so no summary text may
    // be mixed into it. Its output levels must match those of the run that wrote the JSON to a
    // file.
    const auto parsed = juce::JSON::parse (juce::String (toOutput.out));
    ASSERT_TRUE (parsed.isObject()) << toOutput.out;
    EXPECT_EQ (juce::JSON::toString (parsed["files"][0]["outputLevels"]), juce::JSON::toString (f["outputLevels"]));
}

TEST_F (RenderJson, ABatchListsEveryFileAndEachFailure)
{
    const auto outDir = file ("out"), json = file ("batch.json");
    const auto a = writeWav ("a.wav", noise (2, 30000)), b = writeWav ("b.wav", noise (1, 24000, 0.1f));
    const auto text = file ("notes.txt");
    text.replaceWithText ("not audio");
    const auto r = run ({ "--out-dir", outDir.getFullPathName(), "--jobs", "2", "--set", "Pop=10", "--json", json.getFullPathName(),
                          a.getFullPathName(), text.getFullPathName(), b.getFullPathName() });
    // notes.txt is not audio, so the batch exits with 1 while the two WAV files still render
    // without error.
    EXPECT_EQ (r.code, 1);

    const auto document = juce::JSON::parse (json);
    // Files are listed in command-line order even with two jobs: index 1 is the text file.
    ASSERT_EQ (document["files"].size(), 3) << json.loadFileAsString();
    EXPECT_EQ ((int) document["failed"], 1);
    EXPECT_NE (document["files"][1]["error"].toString().indexOf ("not a readable audio file"), -1);
    EXPECT_TRUE (document["files"][1]["outputLevels"].isVoid());

    // The table's row: name, length, in/out LUFS, in/out LRA, in/out dBTP, GR VCA, FET, total, time.
    for (int i : { 0, 2 })
    {
        const auto& f = document["files"][i];
        const auto name = juce::File (f["input"].toString()).getFileName();
        SCOPED_TRACE (name);
        EXPECT_TRUE (f["error"].isVoid());
        const auto row = summaryLine (r.out, name);
        // Each row has seventeen words: name at 0, seconds at 1 with two decimals, LUFS in and out
        // at 3 and 4, LRA at 5 and 6, dBTP at 7 and 8, and gain reduction for VCA, FET and total
        // at 9, 11 and 13.
        ASSERT_EQ (row.size(), 17) << r.out;
        EXPECT_EQ (juce::String ((double) f["seconds"], 2), row[1]);
        EXPECT_EQ (oneDecimal (f["inputLevels"]["loudnessLufs"]), row[3]);
        EXPECT_EQ (oneDecimal (f["outputLevels"]["loudnessLufs"]), row[4]);
        EXPECT_EQ (oneDecimal (f["inputLevels"]["loudnessRangeLu"]), row[5]);
        EXPECT_EQ (oneDecimal (f["outputLevels"]["loudnessRangeLu"]), row[6]);
        EXPECT_EQ (oneDecimal (f["inputLevels"]["truePeakDbtp"]), row[7]);
        EXPECT_EQ (oneDecimal (f["outputLevels"]["truePeakDbtp"]), row[8]);
        EXPECT_EQ (oneDecimal (f["deepestGainReduction"]["vcaDb"]), row[9]);
        EXPECT_EQ (oneDecimal (f["deepestGainReduction"]["fetDb"]), row[11]);
        EXPECT_EQ (oneDecimal (f["deepestGainReduction"]["totalDb"]), row[13]);
        // Each output keeps its input's file name inside the output directory.
        EXPECT_EQ (f["output"].toString(), outDir.getChildFile (name).getFullPathName());
    }
}

TEST_F (RenderAutomation, AJumpLandsOnItsSample)
{
    const auto in = writeWav ("in.wav", noise (2, 48000));

    // Output Gain starts its ramp on the first sample it is set for; nothing before may move.
    struct Case
    {
        const char* time;
        int sample;
        const char* block;
    };
    // A time is in seconds unless it ends in s for samples: 0.25 s is 12000 at 48 kHz, and 0.0001
    // s, 4.8 samples, is expected at 5. Block sizes that do not divide the sample, such as 512 for
    // 12345, show that the jump is not held to a block boundary.
    const Case cases[] = {
        { "0.25", 12000, "512" },
        { "12345s", 12345, "512" },
        { "0.5", 24000, "64" },
        { "0.0001", 5, "4096" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.time + juce::String (", block ") + c.block);
        // The unchanged render uses the same block size, so the automation is the only difference
        // between the two.
        ASSERT_EQ (run ({ in.getFullPathName(), file ("base.wav").getFullPathName(), "--block", c.block, "--float", "--quiet" }).code, 0);
        const auto unchanged = readWav (file ("base.wav"));
        const auto out = file ("at.wav");
        const auto r = run ({ in.getFullPathName(), out.getFullPathName(), "--at", c.time, "Output Gain=-20", "--block", c.block, "--float", "--quiet" });
        ASSERT_EQ (r.code, 0) << r.err;
        const auto automated = readWav (out);
        EXPECT_EQ (firstDifference (unchanged, automated), c.sample);
        // -20 dB is a gain of 0.1; samples 40000 to 43999 lie well after the jump in every case.
        EXPECT_NEAR (rms (automated, 40000, 4000) / rms (unchanged, 40000, 4000), 0.1f, 0.001f) << "-20 dB once it has settled";
    }

    // The same point from a file gives the same samples.
    const auto csv = file ("auto.csv");
    // The CSV has a header and a # comment line. The same point given as knob7 on the command line
    // is expected to produce identical samples, so both names must reach the same parameter.
    csv.replaceWithText ("time,parameter,value\n# the fader down\n12345s,Output Gain,-20\n");
    ASSERT_EQ (run ({ in.getFullPathName(), file ("csv.wav").getFullPathName(), "--automation", csv.getFullPathName(), "--float", "--quiet" }).code, 0);
    ASSERT_EQ (run ({ in.getFullPathName(), file ("at.wav").getFullPathName(), "--at", "12345s", "knob7=-20", "--float", "--quiet" }).code, 0);
    EXPECT_EQ (maxDifference (readWav (file ("csv.wav")), readWav (file ("at.wav"))), 0.0f);
}

TEST_F (RenderAutomation, ARampSetsAValueEvery32Samples)
{
    // A steady tone, so the output's level is the gain.
    juce::AudioBuffer<float> tone (2, 72000);
    // The tone is 72000 samples, 1.5 s at 48 kHz, at 1 kHz and amplitude 0.25, so it outlasts the
    // ramp's end at 1 s.
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample (ch, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
    const auto in = writeWav ("in.wav", tone);

    // From 0 dB at 0.5 s down to -12 dB at 1 s.
    const auto ramp = file ("ramp.csv");
    // No header this time; the ramp keyword on the second point makes the value move from the
    // first point's value to its own instead of jumping.
    ramp.replaceWithText ("0.5,Output Gain,0\n1.0,Output Gain,-12,ramp\n");
    ASSERT_EQ (run ({ in.getFullPathName(), file ("ramp.wav").getFullPathName(), "--automation", ramp.getFullPathName(), "--float", "--quiet" }).code, 0);

    // The same written out by hand: a jump every 32 samples along the line, and the end value.
    juce::String steps = "24000s,Output Gain,0\n";
    // Steps of 32 samples run from 24000 (0.5 s) to 48000 (1 s): 24032 gets -12 * 32 / 24000 =
    // -0.016 dB, and the last, 47968, gets -11.984, then -12 exactly at 48000. Nine decimals keep
    // each value from being rounded away from the ramp's.
    for (int s = 24000 + 32; s < 48000; s += 32)
        steps << s << "s,Output Gain," << juce::String (-12.0 * (s - 24000) / 24000.0, 9) << "\n";
    steps << "48000s,Output Gain,-12\n";
    const auto byHand = file ("steps.csv");
    byHand.replaceWithText (steps);
    ASSERT_EQ (run ({ in.getFullPathName(), file ("steps.wav").getFullPathName(), "--automation", byHand.getFullPathName(), "--float", "--quiet" }).code, 0);

    const auto ramped = readWav (file ("ramp.wav"));
    EXPECT_EQ (maxDifference (ramped, readWav (file ("steps.wav"))), 0.0f);

    // The level follows the line 20 ms behind it: the gain glides to each new value over 20 ms,
    // and a glide restarted every 32 samples trails a steady slope by that time.
    const auto line = [] (double seconds) { return -12.0 * juce::jlimit (0.0, 1.0, (seconds - 0.5) / 0.5); };
    for (const double seconds : { 0.45, 0.625, 0.75, 0.875, 1.3 })
    {
        SCOPED_TRACE (seconds);
        // A 10 ms window of 480 samples is centred on each time: at 0.75 s it starts at 35760, and
        // the expected level is the line at 0.73 s, -12 * 0.46 = -5.52 dB. The points at 0.45 and
        // 1.3 s lie before and after the ramp, at 0 and -12 dB.
        const int at = (int) (seconds * 48000.0) - 240;
        const auto level = juce::Decibels::gainToDecibels (rms (ramped, at, 480) / rms (tone, at, 480));
        EXPECT_NEAR (level, line (seconds - 0.02), 0.1);
    }
}

TEST_F (RenderAutomation, BadPointsAreRefusedBeforeAnythingIsWritten)
{
    const auto in = writeWav ("in.wav", noise (2, 4800));
    const auto out = file ("out.wav");
    // Writes a CSV into the fixture's directory and returns its full path for --automation.
    const auto write = [this] (const char* name, const char* text) {
        file (name).replaceWithText (text);
        return file (name).getFullPathName();
    };

    struct Case
    {
        juce::StringArray options;
        const char* message;
    };
    // Times must be non-negative numbers with at most an s suffix, values must be within range,
    // and the oversampling choice stays fixed for the render. CSV lines must be complete, switches
    // may not ramp, parameter names must be known, and the file must exist.
    const Case cases[] = {
        { { "--at", "-1", "Heat=1.5" }, "invalid time \"-1\"" },
        { { "--at", "1.5.2", "Heat=1.5" }, "invalid time" },
        { { "--at", "10xs", "Heat=1.5" }, "invalid time" },
        { { "--at", "1", "Heat=7" }, "out of range" },
        { { "--at", "1", "os=2x" }, "oversampling choice cannot change" },
        { { "--at", "1" }, "--at needs TIME NAME=VALUE" },
        { { "--automation", write ("a.csv", "0.5,Heat,1.2\n1,Heat\n") }, "a.csv line 2: expected time,parameter,value" },
        { { "--automation", write ("b.csv", "0.5,Main Power,on,ramp\n") }, "b.csv line 1: Main Power is a switch and cannot ramp" },
        { { "--automation", write ("c.csv", "0.5,Loudness,3\n") }, "c.csv line 1: unknown parameter" },
        { { "--automation", file ("none.csv").getFullPathName() }, "automation file not found" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray args { in.getFullPathName(), out.getFullPathName() };
        args.addArray (c.options);
        // Each case is expected to end with exit code 2 and its message; out.wav goes to the check
        // along with the arguments.
        expectRefusal (args, 2, c.message, out);
    }
}

TEST_F (RenderLoudness, WithoutTheLimiterHoldsTheGainBackToTheCeiling)
{
    // The built-in demo (drums and bass) through a compressor: music-like, with peaks. The gain
    // alone, as --no-limiter asks (the limiter's own renders: LoudnessTargetTest.cpp).
    const juce::StringArray settings { "--set", "Pop=12", "--set", "os=2x" };
    // The plain render, with no target, is the baseline: a gain alone scales loudness and true
    // peak by the same dB, which the checks below hold to within 0.02 and 0.05.
    auto plain = juce::StringArray { file ("plain.wav").getFullPathName() };
    plain.addArray (settings);
    ASSERT_EQ (run (plain).code, 0);
    const auto [plainLoudness, plainPeak] = measureFile (file ("plain.wav"));
    ASSERT_TRUE (std::isfinite (plainLoudness));

    struct Case
    {
        const char* name;
        const char* target;
        const char* ceiling; // nullptr: the default, -1 dBTP
        bool heldBack;
    };
    const Case cases[] = {
        { "quieter.wav", "-24", nullptr, false },
        { "quieter.flac", "-19", "-2", false },
        { "held.wav", "-8", nullptr, true },
        { "held-low.aiff", "-20", "-9", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = file (c.name), json = file ("match.json");
        auto args = juce::StringArray { out.getFullPathName(), "--target-lufs", c.target, "--json", json.getFullPathName(), "--no-limiter" };
        args.addArray (settings);
        // A null ceiling leaves the option out, so the tool's default of -1 dBTP applies, as the
        // parsing below assumes.
        if (c.ceiling != nullptr)
            args.addArray ({ "--true-peak-ceiling", c.ceiling });
        const auto r = run (args);
        ASSERT_EQ (r.code, 0) << r.err;

        const double target = juce::String (c.target).getDoubleValue(), ceiling = c.ceiling ? juce::String (c.ceiling).getDoubleValue() : -1.0;
        const auto [loudness, truePeak] = measureFile (out);
        const auto document = juce::JSON::parse (json);
        const auto& match = document["files"][0]["loudnessMatch"];
        const double gain = match["gainDb"];

        // The gain stated is the one applied: the plug-in's own render, that much louder.
        EXPECT_NEAR (loudness - plainLoudness, gain, 0.02);
        EXPECT_NEAR (truePeak - plainPeak, gain, 0.05);
        EXPECT_LE (truePeak, ceiling) << "at or under the ceiling";
        EXPECT_EQ ((bool) match["limitedByCeiling"], c.heldBack);
        // When held back, the gain stops where the true peak sits LoudnessDelivery::margin under
        // the ceiling, so loudness falls short of the target by more than 0.1 LU. wantedGainDb
        // still records the target minus the plain loudness, and the summary prints it with one
        // decimal.
        if (c.heldBack)
        {
            EXPECT_LT (loudness, target - 0.1);
            EXPECT_NEAR (truePeak, ceiling - LoudnessDelivery::margin, 0.01) << "held just under the ceiling";
            EXPECT_NEAR ((double) match["wantedGainDb"], target - plainLoudness, 0.02);
            EXPECT_NE (r.out.find ("held back by the ceiling from " + juce::String ((double) match["wantedGainDb"], 1).toStdString() + " dB"), std::string::npos) << r.out;
        }
        else
        {
            EXPECT_NEAR (loudness, target, 0.1);
        }
        EXPECT_NE (r.out.find ("gain " + juce::String (gain, 1).toStdString() + " dB"), std::string::npos) << r.out;
        // The fixture's directory must hold no .w64 file after each render.
        EXPECT_EQ (namesIn (dir).joinIntoString (" ").indexOf (".w64"), -1) << "the intermediate file is gone";
    }
}
