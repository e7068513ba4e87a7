// tarvo2-render in a careful user's hands: it never writes over what it reads, says what is
// wrong with its inputs, writes nothing but its outputs, finds presets by name, and dithers
// the integer samples it writes.
#include "RenderFixture.h"

#include "presets/FactoryPresets.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <unistd.h>

using RenderTrust = rendertest::Render;

namespace
{
// Builds a test signal at an assumed 48 kHz: every channel gets the same sine, and the first
// silentStart samples stay at zero. The phase is taken from the absolute sample index. For 1 kHz a
// period is 48 samples, so a tone starting at 48000 begins at phase zero.
juce::AudioBuffer<float> tone (int channels, int n, double hz, double level, int silentStart = 0)
{
    juce::AudioBuffer<float> b (channels, n);
    // The buffer is cleared first, so the samples before silentStart are exact zeros rather than
    // whatever the allocation held.
    b.clear();
    for (int i = silentStart; i < n; ++i)
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, (float) (level * std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0)));
    return b;
}

/** An environment variable points at `folder` while it lives: HOME (where the plug-in keeps
    its preset folder) or TMPDIR. */
struct ScopedFolder
{
    // The current value is read before setenv overwrites it, so the destructor can put that value
    // back.
    ScopedFolder (const char* variable, const juce::File& folder) : name (variable), previous (std::getenv (variable))
    {
        ::setenv (name, folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedFolder() { ::setenv (name, previous.toRawUTF8(), 1); }
    // The pointer is kept as given, so it must outlive the object; the uses here pass string
    // literals.
    const char* name;
    juce::String previous;
};

/** Channel 0's power spectrum, averaged over half-overlapping Blackman-Harris windows of 2^14
    samples, so that a noise floor reads steady to about a dB. */
std::vector<double> averagedSpectrum (const juce::AudioBuffer<float>& audio)
{
    // With order 14 the window is 16384 samples and the hop is 8192. A 192000-sample signal
    // therefore gives 22 frames, whose starts run from 0 to 172032.
    constexpr int order = 14, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
    std::vector<double> power (size / 2, 0.0);
    // The frequency-only transform works in place on a buffer twice the FFT size, hence 2 * size
    // floats.
    std::vector<float> frame (2 * size);
    int frames = 0;
    for (int start = 0; start + size <= audio.getNumSamples(); start += size / 2, ++frames)
    {
        // The frame is zeroed again on each pass because the previous transform left its results
        // in both halves.
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (audio.getReadPointer (0, start), size, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), size);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int k = 0; k < size / 2; ++k)
            power[(size_t) k] += (double) frame[(size_t) k] * frame[(size_t) k];
    }
    // When the audio is shorter than one window, frames is 0, every bin stays zero, and jmax keeps
    // the division defined.
    for (auto& p : power)
        p /= juce::jmax (1, frames);
    return power;
}

/** The strongest of the 1 kHz tone's harmonics 2 to 10, in dB above the median of the spectrum
    from 1.5 to 20 kHz (the noise floor). */
double harmonicsAboveFloor (const juce::AudioBuffer<float>& audio)
{
    const auto power = averagedSpectrum (audio);
    // There are 8192 bins over 24 kHz, so binHz is about 2.93. The floor band is bins 512 to 6826
    // (1.5 to 20 kHz), which lies above the fundamental and holds the harmonics among its noise
    // bins.
    const double binHz = 48000.0 / (2.0 * (double) power.size());
    std::vector<double> floor (power.begin() + (int) (1500.0 / binHz), power.begin() + (int) (20000.0 / binHz));
    // nth_element only partially sorts the copy, which is enough to place the middle value; the
    // median keeps the floor measure from being pulled up by the harmonic peaks.
    std::nth_element (floor.begin(), floor.begin() + (long) floor.size() / 2, floor.end());
    const double median = floor[floor.size() / 2];

    double strongest = 0.0;
    for (int h = 2; h <= 10; ++h)
    {
        // For h = 2 the centre is 2000 / 2.93 ≈ 682.7, which rounds to bin 683. Searching ±3 bins
        // catches a peak that spreads over neighbouring bins through the window's main lobe.
        const int centre = (int) std::lround (h * 1000.0 / binHz);
        for (int k = centre - 3; k <= centre + 3; ++k)
            strongest = std::max (strongest, power[(size_t) k]);
    }
    // The result is a power ratio in dB, so 20 dB means the strongest harmonic bin holds 100 times
    // the median bin's power.
    return 10.0 * std::log10 (strongest / median);
}
} // namespace

TEST_F (RenderTrust, AnOutputThatIsAFileTheRenderReadsIsRefused)
{
    // The renders only have to start and then be refused, so short noise is enough; the file bytes
    // are what matters.
    const auto input = writeWav ("in.wav", noise (2, 4800));
    const auto key = writeWav ("key.wav", noise (1, 4800));
    const auto automation = file ("ride.csv");
    automation.replaceWithText ("0.01,Pop,20\n");
    const auto folder = file ("rendered");
    ASSERT_TRUE (folder.createDirectory());
    const auto link = file ("link.wav"), hardLink = file ("hard.wav");
    ASSERT_EQ (::symlink (input.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);
    // A hard link to the input is placed inside folder, so a batch run into folder would name its
    // output folder/in.wav, which is the input itself.
    ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), folder.getChildFile ("in.wav").getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        const char* what;
        juce::StringArray args;
        juce::File kept; // byte-identical afterwards
    };
    const auto in = input.getFullPathName();
    const Case cases[] = {
        { "output is the input by path", { in, in, "--set", "Pop=20" }, input },
        { "output is a symbolic link to the input", { in, link.getFullPathName(), "--set", "Pop=20" }, input },
        { "output is a hard link to the input", { in, hardLink.getFullPathName() }, input },
        { "output is the input through a relative path", { in, "../" + dir.getFileName() + "/./in.wav" }, input },
        { "output is the key", { in, key.getFullPathName(), "--key", key.getFullPathName() }, key },
        { "output is the automation file", { in, file ("out.wav").getFullPathName(), "--automation", automation.getFullPathName(), "--plot", automation.getFullPathName() }, automation },
        { "summary is the input", { in, file ("out.wav").getFullPathName(), "--json", in }, input },
        { "batch output is the input", { "--out-dir", dir.getFullPathName(), "--force", in }, input },
        { "batch output is a hard link to the input", { "--out-dir", folder.getFullPathName(), "--force", in }, input },
    };

    // The protected files are snapshotted by full path before any run, so each case can compare
    // its kept file against the original bytes.
    const auto before = [&] {
        std::map<juce::String, juce::MemoryBlock> bytes;
        for (const auto& f : { input, key, automation })
            f.loadFileAsData (bytes[f.getFullPathName()]);
        return bytes;
    }();

    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    // The loop uses only EXPECT checks, which do not leave the test early, so the restore of the
    // working directory after it always runs.
    dir.setAsCurrentWorkingDirectory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto r = run (c.args);
        EXPECT_EQ (r.code, 2);
        EXPECT_NE (r.err.find ("would replace the"), std::string::npos) << r.err;
        EXPECT_NE (r.err.find (c.kept.getFullPathName().toStdString()), std::string::npos) << r.err;
        // Exactly one newline on stderr means the refusal is a single line, with no extra output.
        EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        juce::MemoryBlock now;
        c.kept.loadFileAsData (now);
        EXPECT_EQ (now, before.at (c.kept.getFullPathName()));
        // Two cases name out.wav as a second file; its absence shows the refusal comes before
        // anything is written.
        EXPECT_FALSE (file ("out.wav").exists());
    }
    workingFolder.setAsCurrentWorkingDirectory();
    // The symbolic link must still be a link afterwards, not replaced by a regular file at its
    // path.
    EXPECT_TRUE (link.isSymbolicLink());
}

TEST_F (RenderTrust, WhatIsWrongWithTheInputsIsSaid)
{
    // Six seconds the header promises, 0.17 s there.
    juce::MemoryBlock whole;
    writeWav ("whole.wav", tone (2, 6 * 48000, 440.0, 0.3), 48000.0, 24).loadFileAsData (whole);
    // At 24 bits in stereo a frame is 6 bytes, so subtracting the six seconds of sample data from
    // the file size leaves the header size.
    const auto header = whole.getSize() - (size_t) (6 * 48000 * 6);
    const auto truncated = file ("truncated.wav");
    // The header still promises 288000 frames but only 8160 follow, and 8160 / 48000 gives the
    // 0.17 s the warning must report.
    truncated.replaceWithData (whole.getData(), header + 8160 * 6);
    const auto input = writeWav ("in.wav", tone (2, 6 * 48000, 110.0, 0.3));
    const auto late = file ("late.csv");
    late.replaceWithText ("time,parameter,value\n99,Pop,20\n");
    const auto empty = writeWav ("empty.wav", juce::AudioBuffer<float> (1, 0));
    const auto zeroBytes = file ("zero.wav");
    zeroBytes.create();
    const auto shortKey = writeWav ("short.wav", tone (1, 48000, 60.0, 0.5));
    const auto out = file ("out.wav"), json = file ("out.json");

    struct Case
    {
        const char* what;
        juce::StringArray args;
        int code;
        juce::String message; // the one line on stderr
        bool written;
    };
    const auto in = input.getFullPathName(), o = out.getFullPathName();
    // The expected codes follow the cases: 0 with a warning and a written file, 1 when a key
    // cannot be read, 2 for an automation point past the end. Note that 288000s equals the input
    // length in samples, one past the last sample index.
    const Case cases[] = {
        { "truncated input", { truncated.getFullPathName(), o, "--json", json.getFullPathName() }, 0, "warning: " + truncated.getFullPathName() + " is shorter than its header says: 0.17 s of 6.00 s", true },
        { "automation point past the end, in a file", { in, o, "--automation", late.getFullPathName() }, 2, "late.csv line 2: 99 is past the end of the input (6.00 s, 288000 samples)", false },
        { "automation point past the end, with --at", { in, o, "--at", "288000s", "Pop=20" }, 2, "--at 288000s: 288000s is past the end", false },
        { "key without samples", { in, o, "--key", empty.getFullPathName() }, 1, "empty.wav holds no samples", false },
        { "key of no bytes", { in, o, "--key", zeroBytes.getFullPathName() }, 1, "key: cannot read", false },
        { "key shorter than the input", { in, o, "--key", shortKey.getFullPathName(), "--json", json.getFullPathName() }, 0, "warning: key " + shortKey.getFullPathName() + " is shorter than the input (1.00 s of 6.00 s): silence after its end", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both outputs are deleted before each run, so exists() reflects only this case.
        out.deleteFile();
        json.deleteFile();
        const auto r = run (c.args);
        EXPECT_EQ (r.code, c.code);
        EXPECT_NE (r.err.find (c.message.toStdString()), std::string::npos) << r.err;
        EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ (out.exists(), c.written);
        if (c.code == 0)
        {
            // The summary and the JSON say it too.
            const auto warning = c.message.fromFirstOccurrenceOf ("warning: ", false, false);
            EXPECT_NE (r.out.find (("  warning " + warning).toStdString()), std::string::npos) << r.out;
            const auto warnings = juce::JSON::parse (json)["files"][0]["warnings"];
            ASSERT_TRUE (warnings.isArray());
            EXPECT_TRUE (warnings[0].toString().startsWith (warning)) << warnings[0].toString();
        }
    }
}

// HOME is pointed at an empty folder, and after each command the whole tree under it must still be
// empty.
TEST_F (RenderTrust, RendersWriteNothingIntoAnEmptyHome)
{
    const auto home = file ("home");
    ASSERT_TRUE (home.createDirectory());
    const auto input = writeWav ("in.wav", noise (2, 4800)).getFullPathName();
    // The paths are made before HOME changes, so none of the outputs land under it. The batch
    // command lists a.wav as an input, which the first command has already written.
    const juce::StringArray commands[] = {
        { input, file ("a.wav").getFullPathName() },
        { input, file ("b.wav").getFullPathName(), "--preset", "Drum Bus Glue", "--set", "Pop=12" },
        { "--out-dir", file ("batch").getFullPathName(), "--jobs", "2", input, file ("a.wav").getFullPathName() },
        { "--list-presets" },
        { "--list-params" },
    };
    ScopedFolder scoped ("HOME", home);
    // This check ensures the application data folder really resolves inside the new HOME;
    // otherwise an empty home would prove nothing.
    ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).isAChildOf (home));
    for (const auto& args : commands)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        EXPECT_EQ (run (args).code, 0);
        EXPECT_EQ (home.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 0);
    }
}

TEST_F (RenderTrust, PresetsAreFoundByTheirNames)
{
    const auto home = file ("home");
    // The user preset sits in a subfolder, Mine, so finding it by name shows the search reaches
    // below the top of the preset folder.
    const auto userFolder = home.getChildFile (".config/Norvale/Presets/Tarvo2");
    ASSERT_TRUE (userFolder.getChildFile ("Mine").createDirectory());
    ScopedFolder scoped ("HOME", home);

    // The factory presets as the plug-in writes them, and a user's preset of another name.
    juce::ValueTree defaults;
    {
        // The processor is scoped to this block, so it is destroyed once its default state has
        // been copied.
        GuipluginAudioProcessor fresh (GuipluginAudioProcessor::Presets::none);
        defaults = fresh.parameters->copyState();
    }
    const auto factoryFiles = file ("factory");
    ASSERT_TRUE (writeFactoryPresets (factoryFiles, defaults, ".rcp"));
    // The user preset is a copy of a factory preset under another name, so rendering it by name
    // must match rendering the factory file.
    ASSERT_TRUE (factoryFiles.getChildFile ("Lo-Fi Crush.rcp").copyFileTo (userFolder.getChildFile ("Mine/Crushed Drums.rcp")));

    const auto input = writeWav ("in.wav", noise (2, 24000, 0.3f)).getFullPathName();
    struct Case
    {
        juce::String name;
        juce::File sameAs;
    };
    const Case cases[] = {
        { "Drum Bus Glue", factoryFiles.getChildFile ("Drum Bus Glue.rcp") },
        { "  vocal presence ", factoryFiles.getChildFile ("Vocal Presence.rcp") },
        { "Crushed Drums", factoryFiles.getChildFile ("Lo-Fi Crush.rcp") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto byName = file ("name.wav"), byFile = file ("file.wav"), plain = file ("plain.wav");
        // Float output carries no dither, as the last test shows, so two renders of the same
        // settings can be compared bit for bit.
        ASSERT_EQ (run ({ input, byName.getFullPathName(), "--preset", c.name, "--float", "--quiet" }).code, 0);
        ASSERT_EQ (run ({ input, byFile.getFullPathName(), "--preset", c.sameAs.getFullPathName(), "--float", "--quiet" }).code, 0);
        ASSERT_EQ (run ({ input, plain.getFullPathName(), "--float", "--quiet" }).code, 0);
        const auto a = readWav (byName), b = readWav (byFile);
        ASSERT_EQ (a.getNumSamples(), 24000);
        // Only channel 0 is compared, over all 24000 samples.
        EXPECT_EQ (memcmp (a.getReadPointer (0), b.getReadPointer (0), sizeof (float) * 24000), 0);
        EXPECT_NE (memcmp (a.getReadPointer (0), readWav (plain).getReadPointer (0), sizeof (float) * 24000), 0) << "the preset did something";
    }

    // A leading part of a factory name is not a match: the run is refused with code 1 naming what
    // was asked for.
    expectRefusal ({ input, file ("x.wav").getFullPathName(), "--preset", "Drum Bus" }, 1, "preset not found: Drum Bus", file ("x.wav"));

    // The list: the eight factory presets, then the user's, marked; the same as JSON.
    const auto list = run ({ "--list-presets" });
    ASSERT_EQ (list.code, 0);
    // trimEnd drops the final newline, so fromLines yields nine lines and no empty tenth.
    const auto lines = juce::StringArray::fromLines (juce::String (list.out).trimEnd());
    ASSERT_EQ (lines.size(), 9) << list.out;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (lines[i], "factory  " + juce::String (factoryPresets()[(size_t) i].name));
    // The user's line is padded to the same column as the factory lines and ends with the preset's
    // full path.
    EXPECT_TRUE (lines[8].startsWith ("user     Crushed Drums")) << lines[8];
    EXPECT_TRUE (lines[8].endsWith (userFolder.getChildFile ("Mine/Crushed Drums.rcp").getFullPathName())) << lines[8];

    // A JSON destination of "-" sends the list to the standard output, which is parsed here.
    const auto json = run ({ "--list-presets", "--json", "-" });
    const auto presets = juce::JSON::parse (juce::String (json.out))["presets"];
    ASSERT_EQ (presets.size(), 9) << json.out;
    EXPECT_EQ (presets[0]["name"].toString(), "Drum Bus Glue");
    EXPECT_EQ (presets[0]["kind"].toString(), "factory");
    EXPECT_EQ (presets[8]["kind"].toString(), "user");
}

TEST_F (RenderTrust, SixteenBitOutputIsDitheredAndSilenceStaysSilent)
{
    // A 1 kHz sine at -80 dBFS, 3.3 steps of 16 bits, after a second of digital silence; the
    // power switch passes it through untouched, so what is heard is the rounding alone. Plain
    // rounding turns its error into harmonics of the tone; TPDF dither into a steady noise.
    const int silent = 48000, n = silent + 4 * 48000;
    const auto input = writeWav ("quiet.wav", tone (2, n, 1000.0, 1.0e-4, silent)).getFullPathName();

    struct Case
    {
        const char* dither;
        bool harmonicsShow;
    };
    // The case with no --dither option shows that the default for 16-bit output is TPDF dither,
    // the same as asking for it.
    for (const auto& c : { Case { nullptr, false }, Case { "tpdf", false }, Case { "none", true } })
    {
        SCOPED_TRACE (c.dither == nullptr ? "default" : c.dither);
        const auto out = file ("out.wav");
        juce::StringArray args { input, out.getFullPathName(), "--bits", "16", "--set", "Main Power=on" };
        if (c.dither != nullptr)
            args.addArray ({ "--dither", c.dither });
        const auto r = run (args);
        ASSERT_EQ (r.code, 0) << r.err;
        EXPECT_NE (r.out.find (c.harmonicsShow ? "samples 16-bit integer, no dither" : "samples 16-bit integer, TPDF dither"), std::string::npos) << r.out;

        int bits = 0;
        auto audio = readWav (out, nullptr, &bits);
        ASSERT_EQ (audio.getNumSamples(), n);
        EXPECT_EQ (bits, 16);
        // getMagnitude over the first second of every channel must be exactly 0, so dither is
        // never added where the input is digital silence.
        EXPECT_EQ (audio.getMagnitude (0, silent), 0.0f) << "digital silence stays digital silence";

        // This buffer refers to channel 0's samples from the end of the silence onward without
        // copying, which covers four seconds of tone.
        juce::AudioBuffer<float> played (audio.getArrayOfWritePointers(), 1, silent, n - silent);
        const auto above = harmonicsAboveFloor (played);
        // Without dither a harmonic stands more than 20 dB above the floor; with dither every
        // harmonic stays within 6 dB of it.
        if (c.harmonicsShow)
            EXPECT_GT (above, 20.0);
        else
            EXPECT_LT (above, 6.0);
    }

    // Float outputs are not dithered, and 16 bits are for every integer type.
    EXPECT_EQ (run ({ input, file ("f.wav").getFullPathName(), "--float", "--dither", "tpdf" }).code, 2);
    for (const auto* name : { "out.aif", "out.flac" })
    {
        int bits = 0;
        ASSERT_EQ (run ({ input, file (name).getFullPathName(), "--bits", "16", "--quiet" }).code, 0);
        // AIFF and FLAC are read back with readAny, and each must report 16 bits as WAV does.
        readAny (file (name), nullptr, &bits);
        EXPECT_EQ (bits, 16) << name;
    }
}

TEST_F (RenderTrust, ValuesAreTakenWithTheirUnits)
{
    const auto input = writeWav ("in.wav", noise (2, 9600, 0.3f)).getFullPathName();
    struct Case
    {
        juce::String withUnit, plain; // the same setting, or plain empty for a refusal
    };
    // Each case pairs a value given with a unit against the plain number it must equal, and an
    // empty plain marks a value that must be refused. The pairs include "-inf dB" equal to -100
    // and a parameter's short name, knob3, equal to its full setting.
    const Case cases[] = {
        { "Mud Cut=45 Hz", "Mud Cut=45" },
        { "knob3=45Hz", "knob3=45" },
        { "Output Gain=-6 dB", "Output Gain=-6" },
        { "Output Gain=-inf dB", "Output Gain=-100" },
        { "Wet/Dry=70 %", "Wet/Dry=70" },
        { "os=8x", "os=3" },
        { "H1H2 Power=on", "H1H2 Power=1" },
        { "Mud Cut=45 kHz", "" },
        { "Mud Cut=45 dB", "" },
        { "Output Gain=+6 dB", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.withUnit);
        const auto a = file ("a.wav"), b = file ("b.wav");
        // a is deleted first so that a refusal shows as no file rather than a leftover one.
        a.deleteFile();
        const auto r = run ({ input, a.getFullPathName(), "--set", c.withUnit, "--float", "--quiet" });
        if (c.plain.isEmpty())
        {
            EXPECT_EQ (r.code, 2);
            EXPECT_FALSE (a.exists());
            continue;
        }
        ASSERT_EQ (r.code, 0) << r.err;
        ASSERT_EQ (run ({ input, b.getFullPathName(), "--set", c.plain, "--float", "--quiet" }).code, 0);
        // The samples, bit for bit (the files' PEAK chunks hold the second each was written in).
        const auto samplesA = readWav (a), samplesB = readWav (b);
        ASSERT_EQ (samplesA.getNumSamples(), samplesB.getNumSamples());
        for (int ch = 0; ch < samplesA.getNumChannels(); ++ch)
            EXPECT_EQ (memcmp (samplesA.getReadPointer (ch), samplesB.getReadPointer (ch), sizeof (float) * (size_t) samplesA.getNumSamples()), 0);
    }

    const auto list = run ({ "--list-params" });
    // The parameter list prints the name, range, default and unit in fixed columns; this line is
    // matched exactly.
    EXPECT_NE (list.out.find ("\"Mud Cut\"       20 .. 80      default 20 Hz     unit Hz"), std::string::npos) << list.out;
    // The list may not contain the text "Knob" or "Oversampling Factor" anywhere.
    EXPECT_EQ (list.out.find ("Knob"), std::string::npos) << list.out;
    EXPECT_EQ (list.out.find ("Oversampling Factor"), std::string::npos) << list.out;
    const auto version = run ({ "--version" });
    EXPECT_EQ (version.code, 0);
    // The version must be one line of the form "tarvo2-render" followed by three dot-separated,
    // non-empty parts.
    EXPECT_TRUE (juce::String (version.out).matchesWildcard ("tarvo2-render ?*.?*.?*\n", false)) << version.out;
}

TEST_F (RenderTrust, StandardStreamsCarryTheAudio)
{
    // WAV in on the standard input, WAV out on the standard output, the summary on the
    // standard error: the same samples as from and to files.
    const auto input = writeWav ("in.wav", noise (2, 9600, 0.3f));
    const auto viaFiles = file ("files.wav");
    // This file render is the reference that the stream render must match sample for sample.
    ASSERT_EQ (run ({ input.getFullPathName(), viaFiles.getFullPathName(), "--set", "Pop=12", "--float", "--quiet" }).code, 0);

    const auto temporary = file ("tmp");
    ASSERT_TRUE (temporary.createDirectory());
    // TMPDIR points at an empty folder, so anything the render leaves in its temporary folder
    // would show up as a child afterwards.
    ScopedFolder scoped ("TMPDIR", temporary);
    juce::MemoryBlock bytes;
    input.loadFileAsData (bytes);
    std::istringstream in (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()));
    std::ostringstream out, err;
    const auto json = file ("summary.json");
    // runRenderCommand is called directly, with the WAV bytes as standard input and string streams
    // for output and errors.
    ASSERT_EQ (runRenderCommand ({ "-", "-", "--set", "Pop=12", "--float", "--json", json.getFullPathName() }, out, err, false, &in), 0) << err.str();
    EXPECT_NE (err.str().find ("standard input -> standard output"), std::string::npos) << err.str();
    const auto entry = juce::JSON::parse (json)["files"][0];
    EXPECT_EQ (entry["input"].toString(), "-");
    EXPECT_EQ (entry["output"].toString(), "-");
    EXPECT_EQ (temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the audio's way through the temporary folder is cleared";

    const auto viaStreams = file ("streams.wav");
    // The bytes written to standard output are saved as a file so they can be read back as a WAV.
    viaStreams.replaceWithData (out.str().data(), out.str().size());
    const auto a = readWav (viaFiles), b = readWav (viaStreams);
    ASSERT_EQ (b.getNumSamples(), 9600);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * 9600), 0);

    // Standard input together with --out-dir is refused with code 2.
    expectRefusal ({ "-", "--out-dir", file ("batch").getFullPathName() }, 2, "goes with a single render", file ("batch"));
    // The audio and the JSON summary cannot both go to the standard output. A "-" given there must
    // not be created as a file named "-".
    expectRefusal ({ input.getFullPathName(), "-", "--json", "-" }, 2, "cannot share the standard output", file ("-"));
}
