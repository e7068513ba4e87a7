/*
 * Each test writes its inputs into the fixture's scratch folder and drives runRenderCommand
 * through the fixture's run helper, which hands back the exit code and everything written to
 * stdout and stderr. Outputs are read back with readWav or readAny and compared with the input,
 * with a second render, or with expected summary text. The exit codes used are 0 for a finished
 * render, 1 when a file or render fails, and 2 when the command line is wrong. Refusals are
 * expected to print exactly one stderr line and to leave no output file behind.
 */
#include "render/RenderFixture.h"
#include "state/ParameterIds.h"
#include "support/OutputHighPass.h"
#include "support/UnusableNumbers.h"

#include <cstdlib>

using rendertest::Render;

// knob1 is the Wet/Dry parameter (the nan preset case below reports it under that id), so at 0
// only the dry path reaches the output; mono and stereo are both tried because the width stage
// handles them differently.
TEST_F (Render, DryOnlyWithoutOversamplingReproducesTheInput)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        const auto input = clicks (channels, 20000);
        const auto in = writeWav ("in.wav", input);
        const auto out = file ("out.wav");

        // --float keeps the output in 32-bit float, so the 1e-5 tolerance is not swamped by the
        // default 24-bit rounding.
        const auto r = run ({ in.getFullPathName(), out.getFullPathName(), "--set", "knob1=0", "--float", "--quiet" });
        ASSERT_EQ (r.code, 0) << r.err;

        const auto output = readWav (out);
        ASSERT_EQ (output.getNumChannels(), channels);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        // The first 20 ms fade in (the input and dry gains, each ramping from 0), and the output's
        // DC blocker takes the faded input; from there only the width stage's rounding remains.
        auto faded = input;
        // Two linear ramps multiplied give a squared ramp: at i = 480 the gain is 0.5 squared,
        // 0.25. The 960 samples are 20 ms at 48 kHz.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 960; ++i)
                faded.setSample (ch, i, input.getSample (ch, i) * juce::square (static_cast<float> (i) / 960.0f));
        EXPECT_LT (maxDifference (throughOutputHighPass (faded, 48000.0), output, 960), 1.0e-5f);
    }
}

// A pulse goes in at sample 4002 and must come out there, for every oversampling choice,
// whether the engine runs or the power switch passes the input through undelayed. The pulse
// is a few samples wide: the oversampler delays the highest frequencies a little more than
// the rest, so a one-sample click would show its largest sample one later than the sound.
TEST_F (Render, OutputStaysAlignedWithTheInput)
{
    // The raised cosine peaks at k = 0 with 0.3 * (1 + cos 0) = 0.6. At k = 7 it is only about
    // 0.023, so the loudest sample is unambiguous.
    constexpr int at = 4002, halfWidth = 8;
    juce::AudioBuffer<float> input (2, 12000);
    input.clear();
    // k runs from -7 to 7 because the curve is already zero at plus and minus 8.
    for (int k = -halfWidth + 1; k < halfWidth; ++k)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, at + k, 0.3f * (1.0f + std::cos (juce::MathConstants<float>::pi * (float) k / halfWidth)));
    const auto in = writeWav ("in.wav", input);

    struct Case
    {
        const char* os;
        bool power;
        // With compensation off the peak moves 3, 4 and 5 samples late for 2x, 4x and 8x. With
        // power on it never moves, because the pass-through adds no delay.
        int uncompensatedAt; // the delay a host hears, to the nearest sample
    };
    // clang-format off
    const Case cases[] = {
        { "off", false, at }, { "2x", false, at + 3 }, { "4x", false, at + 4 }, { "8x", false, at + 5 },
        { "off", true, at },  { "2x", true, at },      { "4x", true, at },      { "8x", true, at },
    };
    // clang-format on

    auto loudest = [] (const juce::AudioBuffer<float>& b) {
        // It reads channel 0 only, and the strict comparison keeps the earliest index on ties.
        int best = 0;
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, best)))
                best = i;
        return best;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("os ") + c.os + (c.power ? ", power on" : ", power off"));
        // Each case renders the same settings twice, once compensated and once as a host would
        // hear it, so one run shows the reported latency is removed and the other shows it exists.
        const auto render = [&] (const juce::File& out, bool compensate) {
            juce::StringArray args { in.getFullPathName(), out.getFullPathName(), "--set", "knob1=0",
                                     "--set", juce::String ("os=") + c.os,
                                     "--set", juce::String ("poweR power=") + (c.power ? "on" : "off"), "--float", "--quiet" };
            if (! compensate)
                args.add ("--no-latency-compensation");
            return run (args).code;
        };
        // The same two names are reused in every case; each successful render replaces the
        // previous file.
        const auto compensated = file ("c.wav"), raw = file ("r.wav");
        ASSERT_EQ (render (compensated, true), 0);
        ASSERT_EQ (render (raw, false), 0);

        const auto aligned = readWav (compensated), heard = readWav (raw);
        // Both renders must keep the input's length: compensation drops the leading delay and pads
        // the end, instead of growing the file.
        ASSERT_EQ (aligned.getNumSamples(), input.getNumSamples());
        ASSERT_EQ (heard.getNumSamples(), input.getNumSamples());
        EXPECT_EQ (loudest (aligned), at);
        EXPECT_EQ (loudest (heard), c.uncompensatedAt);
        if (c.power)
        {
            // With power on, the compensated output must equal the input bit for bit, not just
            // within a tolerance.
            EXPECT_EQ (maxDifference (input, aligned), 0.0f) << "passed through unchanged";
        }
    }
}

// Parameters can be named by id or by display name, in any letter case. Values outside a
// parameter's range, text that does not parse, and choice values not on the list all fail with
// code 2. Here "os=2" is accepted while "os=4" is refused.
TEST_F (Render, ParameterOptionsGoodAndBad)
{
    const auto in = writeWav ("in.wav", noise (2, 4800));
    const auto out = file ("out.wav");

    struct Case
    {
        const char* set;
        int code;
        const char* message;
    };
    // The last case passes a bare id with no '=', which is refused as malformed rather than as an
    // unknown name.
    const Case cases[] = {
        { "knob4=1.5", 0, "" },
        { "Heat=1.5", 0, "" },
        { "heat=2", 0, "" },
        { "os=8x", 0, "" },
        { "os=2", 0, "" },
        { "H1H2 power=on", 0, "" },
        { "Main Power=off", 0, "" },
        { "Input Gain=-48", 0, "" },
        { "Heat=2.5", 2, "out of range" },
        { "knob7=1", 2, "out of range" },
        { "Heat=hot", 2, "invalid value" },
        { "Heat=", 2, "invalid value" },
        { "Heat=1.5x", 2, "invalid value" },
        { "os=16x", 2, "invalid value" },
        { "os=4", 2, "invalid value" },
        { "H1H2 power=maybe", 2, "invalid value" },
        { "Loudness=3", 2, "unknown parameter" },
        { Params::heat, 2, "expected NAME=VALUE" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.set);
        // Deleting the output first means the exists check only sees what this case wrote.
        out.deleteFile();
        const auto r = run ({ in.getFullPathName(), out.getFullPathName(), "--set", c.set, "--quiet" });
        EXPECT_EQ (r.code, c.code) << r.err;
        if (c.code != 0)
        {
            EXPECT_NE (r.err.find (c.message), std::string::npos) << r.err;
            // The whole error must fit on one stderr line, however the option failed.
            EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
            EXPECT_FALSE (out.exists());
        }
    }
}

// A processor state saved as a .rcp file must render bit-identically to the same values given with
// --set. For example, the real value 1.0 for oversampling matches "os=2x" and 1.0 for h1h2 matches
// "H1H2 power=on". A --set after --preset overrides the preset's value.
TEST_F (Render, PresetEqualsTheSameSettings)
{
    const auto in = writeWav ("in.wav", clicks (2, 12000));

    GuipluginAudioProcessor p;
    testutil::setReal (p, Params::heat, 1.7f);
    testutil::setReal (p, Params::pop, 18.0f);
    testutil::setReal (p, Params::h1h2, 1.0f);
    testutil::setReal (p, Params::oversampling, 1.0f);
    const auto preset = file ("Warm.rcp");
    const auto bytes = testutil::saveState (p);
    preset.replaceWithData (bytes.getData(), bytes.getSize());

    const auto viaPreset = file ("a.wav"), viaSet = file ("b.wav"), overridden = file ("c.wav");
    ASSERT_EQ (run ({ in.getFullPathName(), viaPreset.getFullPathName(), "--preset", preset.getFullPathName(), "--float", "--quiet" }).code, 0);
    const auto setRun = run ({ in.getFullPathName(), viaSet.getFullPathName(), "--set", "Heat=1.7", "--set", "Pop=18",
                               "--set", "H1H2 power=on", "--set", "os=2x", "--float", "--quiet" });
    ASSERT_EQ (setRun.code, 0);
    const auto overriddenRun = run ({ in.getFullPathName(), overridden.getFullPathName(), "--preset", preset.getFullPathName(),
                                      "--set", "Pop=-10", "--float", "--quiet" });
    ASSERT_EQ (overriddenRun.code, 0);

    EXPECT_EQ (maxDifference (readWav (viaPreset), readWav (viaSet)), 0.0f);
    // The Pop=-10 override must change the output by more than 1e-3, which proves --set is applied
    // after the preset is loaded.
    EXPECT_GT (maxDifference (readWav (viaPreset), readWav (overridden)), 1.0e-3f);
}

TEST_F (Render, BadInputsFailWithOneLineAndNoOutput)
{
    const auto good = writeWav ("in.wav", noise (2, 4800));
    const auto quad = writeWav ("quad.wav", noise (4, 4800));
    const auto text = file ("notes.txt");
    text.replaceWithText ("not audio");
    const auto garbage = file ("garbage.wav");
    // The text starts like a WAV header but is not valid audio, so it must be refused as
    // unreadable rather than crash the reader.
    garbage.replaceWithText ("RIFF....WAVEfmt garbage");
    const auto badPreset = file ("bad.rcp");
    badPreset.replaceWithText ("Dedaz5000");
    // Saves a default processor's state, then swaps in one parameter value, so the file is
    // complete in every way except that one value.
    const auto writePreset = [this] (const char* name, const char* id, const juce::var& value) {
        GuipluginAudioProcessor p;
        const auto bytes = withParameterValue (testutil::saveState (p), id, value);
        file (name).replaceWithData (bytes.getData(), bytes.getSize());
        return file (name);
    };
    const auto nanPreset = writePreset ("nan.rcp", Params::wetDry, std::numeric_limits<double>::quiet_NaN());
    // The error quoted in the cases shows the newline as a space ("inf more"), which keeps the
    // report on one line.
    const auto infPreset = writePreset ("inf.rcp", Params::outputGain, "inf\nmore"); // JUCE reads the "inf"
    const auto out = file ("out.wav");
    // Several folder levels are missing, so the renderer must refuse rather than create them.
    const auto missingFolder = file ("no/such/folder/out.wav");

    struct Case
    {
        juce::StringArray args;
        int code;
        const char* message;
        juce::File output;
    };
    // Each case lists the arguments, the exit code, a substring of the single stderr line, and a
    // file that must not exist afterwards.
    const Case cases[] = {
        { { file ("missing.wav").getFullPathName(), out.getFullPathName() }, 1, "input not found", out },
        { { text.getFullPathName(), out.getFullPathName() }, 1, "not a readable audio file", out },
        { { garbage.getFullPathName(), out.getFullPathName() }, 1, "not a readable audio file", out },
        { { quad.getFullPathName(), out.getFullPathName() }, 1, "unsupported channel count 4", out },
        { { good.getFullPathName(), missingFolder.getFullPathName() }, 1, "output folder does not exist", missingFolder },
        { { good.getFullPathName(), out.getFullPathName(), "--preset", badPreset.getFullPathName() }, 1, "bad.rcp: not a complete saved state", out },
        { { good.getFullPathName(), out.getFullPathName(), "--preset", nanPreset.getFullPathName() }, 1, "nan.rcp: parameter \"knob1\" holds nan, not a finite number", out },
        { { good.getFullPathName(), "--out-dir", file ("batch").getFullPathName(), "--preset", infPreset.getFullPathName() }, 1, "inf.rcp: parameter \"knob7\" holds \"inf more\", not a finite number", out },
        { { good.getFullPathName(), out.getFullPathName(), "--preset", file ("none.rcp").getFullPathName() }, 1, "preset not found", out },
        { { good.getFullPathName(), out.getFullPathName(), "--set", "os=3x" }, 2, "invalid value", out },
        { { good.getFullPathName(), out.getFullPathName(), "--bogus" }, 2, "unknown option --bogus", out },
        { { good.getFullPathName(), out.getFullPathName(), "--block", "0" }, 2, "--block", out },
        { { good.getFullPathName(), out.getFullPathName(), "--plot" }, 2, "--plot needs a value", out },
        { { "a.wav", "b.wav", "c.wav" }, 2, "expected [INPUT] OUTPUT", out },
        { {}, 2, "expected [INPUT] OUTPUT", out },
        { { good.getFullPathName(), file ("out.mp3").getFullPathName() }, 2, "cannot write .mp3 files (out.mp3)", file ("out.mp3") },
        { { good.getFullPathName(), file ("out").getFullPathName() }, 2, "without extension", file ("out") },
        { { good.getFullPathName(), file ("out.flac").getFullPathName(), "--float" }, 2, "--float needs a .wav", file ("out.flac") },
        { { good.getFullPathName(), file ("out.aif").getFullPathName(), "--float64" }, 2, "--float64 needs a .wav", file ("out.aif") },
        { { good.getFullPathName(), out.getFullPathName(), "--float", "--float64" }, 2, "exclude each other", out },
        { { good.getFullPathName(), out.getFullPathName(), "--target-lufs", "5" }, 2, "--target-lufs needs", out },
        { { good.getFullPathName(), out.getFullPathName(), "--target-lufs", "-14dB" }, 2, "--target-lufs needs", out },
        { { good.getFullPathName(), out.getFullPathName(), "--true-peak-ceiling", "-2" }, 2, "goes with --target-lufs", out },
        { { good.getFullPathName(), out.getFullPathName(), "--json", file ("no/such/s.json").getFullPathName() }, 1, "summary folder does not exist", out },
        { { good.getFullPathName(), out.getFullPathName(), "--jobs", "2" }, 2, "go with --out-dir", out },
        { { good.getFullPathName(), "--out-dir", dir.getFullPathName(), "--jobs", "0" }, 2, "--jobs needs", out },
        { { good.getFullPathName(), "--out-dir", dir.getFullPathName(), "--format", "mp3" }, 2, "--format takes", out },
        { { "--out-dir", dir.getFullPathName() }, 2, "needs at least one INPUT", out },
        { { good.getFullPathName(), "--out-dir", dir.getFullPathName(), "--plot", "p.png" }, 2, "--plot draws a single", out },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto r = run (c.args);
        EXPECT_EQ (r.code, c.code);
        EXPECT_NE (r.err.find (c.message), std::string::npos) << r.err;
        EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE (c.output.exists());
        // The folder holds exactly three .wav files from setup (in.wav, quad.wav and garbage.wav);
        // a leftover temporary or partial .wav would make the count four.
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 3) << "a temporary or partial file was left";
    }
}

// A refused command must leave an existing output untouched, and only a finished render may
// replace it.
TEST_F (Render, ExistingOutputIsReplacedOnlyByACompleteRender)
{
    const auto in = writeWav ("in.wav", noise (2, 4800));
    const auto out = file ("out.wav");
    out.replaceWithText ("previous render");

    // Heat=9 is out of range and fails with code 2 before anything is written.
    EXPECT_EQ (run ({ in.getFullPathName(), out.getFullPathName(), "--set", "Heat=9" }).code, 2);
    EXPECT_EQ (out.loadFileAsString(), "previous render");

    EXPECT_EQ (run ({ in.getFullPathName(), out.getFullPathName(), "--quiet" }).code, 0);
    int bits = 0;
    double rate = 0.0;
    EXPECT_EQ (readWav (out, &rate, &bits).getNumSamples(), 4800);
    // With no sample format option, a .wav output is written as 24-bit at the input's 48 kHz rate.
    EXPECT_EQ (bits, 24);
    EXPECT_EQ (rate, 48000.0);
}

// With only an output path and no input, the command renders a built-in demo signal; the checks
// expect more than 3 s of stereo audio.
TEST_F (Render, DemoWritesAudioAPlotAndASummary)
{
    const auto out = file ("demo.wav"), plot = file ("demo.png");
    const auto r = run ({ out.getFullPathName(), "--plot", plot.getFullPathName(), "--set", "Pop=20", "--set", "Crush=8", "--set", "os=2x" });
    ASSERT_EQ (r.code, 0) << r.err;

    const auto audio = readWav (out);
    EXPECT_EQ (audio.getNumChannels(), 2);
    EXPECT_GT (audio.getNumSamples(), 48000 * 3);
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.1f);

    const auto image = juce::ImageFileFormat::loadFrom (plot);
    EXPECT_TRUE (image.isValid());
    // The 3-sample latency matches the delay seen for os=2x when compensation is off in the
    // alignment test.
    for (auto* line : { "input   peak", "output  peak", "deepest gain reduction  VCA (Pop) -", "FET (Crush) -", "total -", "latency 3 samples (compensated)" })
        EXPECT_NE (r.out.find (line), std::string::npos) << std::string (line) + " in\n" + r.out;
    // A FET reduction of exactly -0.0 dB would mean Crush never acted, even though Pop's line is
    // also checked.
    EXPECT_EQ (r.out.find ("FET (Crush) -0.0 dB"), std::string::npos) << r.out; // both compressors at work
}

// --list-params must only print. Pointing HOME at an empty folder lets the test see any preset
// folder that a processor instance might create.
TEST_F (Render, ListingTheParametersWritesNothing)
{
    // An empty home of its own while the command runs: where a plug-in instance would make
    // its preset folder.
    const auto home = file ("home");
    ASSERT_TRUE (home.createDirectory());
    // The previous HOME is saved so it can be put back right after the run, before any of the
    // checks below.
    const juce::String previous = std::getenv ("HOME");
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // The redirect only proves something if JUCE's application data folder really moves under the
    // new home; this assertion checks that.
    ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).isAChildOf (home));

    const auto list = run ({ "--list-params" });
    ::setenv ("HOME", previous.toRawUTF8(), 1);

    EXPECT_EQ (list.code, 0);
    // The listing is expected to be 14 newline-terminated lines.
    EXPECT_EQ (std::count (list.out.begin(), list.out.end(), '\n'), 14);
    EXPECT_NE (list.out.find ("\"knob4\""), std::string::npos);
    EXPECT_NE (list.out.find ("off|2x|4x|8x"), std::string::npos);
    // The search is recursive over files and folders, so even an empty folder created in the fake
    // home would fail the test.
    EXPECT_EQ (home.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 0);
}

TEST_F (Render, SummaryGivesTheLoudnessOfKnownSignals)
{
    // BS.1770: L = -0.691 + 10 log10 (sum over channels of G * z), G = 1 for left and right, z the
    // mean square after K-weighting. The K-weighting's gain at 1 kHz is +0.691 dB, which the
    // offset cancels. A 1 kHz sine of amplitude 0.1 (-20 dBFS) has z = 0.1^2 / 2 = 0.005 in each
    // channel that carries it: in both channels 10 log10 (0.01) = -20.00 LUFS; in one channel (or a
    // mono file) 10 log10 (0.005) = -23.01 LUFS. A steady tone has no loudness range (0 LU), and its
    // true peak is its amplitude, -20.0 dBTP. Silence has no loudness (every block is gated away).
    struct Case
    {
        const char* name;
        int channels;
        bool rightToo;
        float amplitude;
        double integrated; // LUFS
        double truePeak;   // dBTP
    };
    const Case cases[] = {
        { "stereo sine, both channels", 2, true, 0.1f, -20.00, -20.0 },
        { "stereo sine, left only", 2, false, 0.1f, -23.01, -20.0 },
        { "mono sine", 1, false, 0.1f, -23.01, -20.0 },
        { "silence", 2, true, 0.0f, -HUGE_VAL, -HUGE_VAL },
    };

    // range starts at -1, so a summary with no matching line fails the check for 0 LU instead of
    // passing by default.
    struct Reading
    {
        juce::String integrated;
        double range = -1.0, truePeak = 0.0;
    };
    // Splitting the example line on spaces gives 11 tokens: side, loudness, X, LUFS, range, Y, LU,
    // true, peak, Z and dBTP. So X is token 2, Y token 5 and Z token 9.
    auto reading = [] (const std::string& summary, const juce::String& side) {
        Reading r;
        // "  input   loudness X LUFS   range Y LU   true peak Z dBTP"
        for (const auto& line : juce::StringArray::fromLines (juce::String (summary)))
        {
            auto tokens = juce::StringArray::fromTokens (line, false);
            tokens.removeEmptyStrings();
            if (tokens.size() == 11 && tokens[0] == side && tokens[1] == "loudness")
            {
                r.integrated = tokens[2];
                r.range = tokens[5].getDoubleValue();
                r.truePeak = tokens[9] == "-inf" ? -HUGE_VAL : tokens[9].getDoubleValue();
            }
        }
        return r;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double rate = 48000.0;
        // Five seconds at 48 kHz is 240000 samples, long enough for gated loudness and loudness
        // range to settle.
        juce::AudioBuffer<float> tone (c.channels, (int) (5 * rate));
        tone.clear();
        for (int i = 0; i < tone.getNumSamples(); ++i)
        {
            const auto x = c.amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
            // When rightToo is false only channel 0 is filled; the clear above leaves the right
            // channel silent.
            for (int ch = 0; ch < (c.rightToo ? c.channels : 1); ++ch)
                tone.setSample (ch, i, x);
        }
        const auto in = writeWav ("tone.wav", tone, rate);

        // Wet/Dry at 0 passes the input through, so the output reads the same.
        const auto r = run ({ in.getFullPathName(), file ("out.wav").getFullPathName(), "--set", "knob1=0", "--float" });
        ASSERT_EQ (r.code, 0) << r.err;

        for (auto side : { "input", "output" })
        {
            SCOPED_TRACE (side);
            const auto got = reading (r.out, side);
            // For silence the integrated value is compared as the text "-inf" and the true peak as
            // minus infinity, because numeric closeness means nothing there.
            if (! std::isfinite (c.integrated))
            {
                EXPECT_EQ (got.integrated, "-inf") << r.out;
                EXPECT_EQ (got.truePeak, -HUGE_VAL) << r.out;
            }
            else
            {
                EXPECT_NEAR (got.integrated.getDoubleValue(), c.integrated, 0.1) << r.out;
                EXPECT_NEAR (got.truePeak, c.truePeak, 0.1) << r.out;
            }
            // The range is checked in every case, silence included, where the expected reading is
            // 0 LU as well.
            EXPECT_NEAR (got.range, 0.0, 0.1) << r.out;
        }
    }
}

// The output type comes from the extension, in any letter case. Integer outputs are 24-bit, and
// --float on a .wav gives 32-bit.
TEST_F (Render, OutputTypeFollowsTheExtension)
{
    const auto input = noise (2, 4800);
    const auto in = writeWav ("in.wav", input);

    struct Case
    {
        const char* name;
        bool floatSamples;
        const char* type;
        int bits;
    };
    const Case cases[] = {
        { "a.wav", false, "WAV file", 24 },
        { "b.WAV", true, "WAV file", 32 },
        { "c.aif", false, "AIFF file", 24 },
        { "d.aiff", false, "AIFF file", 24 },
        { "e.flac", false, "FLAC file", 24 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray args { in.getFullPathName(), file (c.name).getFullPathName(), "--quiet" };
        if (c.floatSamples)
            args.add ("--float");
        ASSERT_EQ (run (args).code, 0);

        juce::String type;
        int bits = 0;
        const auto output = readAny (file (c.name), &type, &bits);
        EXPECT_EQ (type, c.type);
        EXPECT_EQ (bits, c.bits);
        EXPECT_EQ (output.getNumSamples(), input.getNumSamples());
    }
}

// A parallel batch must produce files identical to separate single renders with the same settings,
// named after their inputs inside the output folder.
TEST_F (Render, BatchGivesTheSameFilesAsSingleRenders)
{
    const auto outDir = file ("out");
    juce::StringArray batch { "--out-dir", outDir.getFullPathName(), "--jobs", "2", "--set", "Heat=1.6", "--set", "os=2x" };
    juce::StringArray names;

    // Mixed channel counts, lengths and rates, so a job reusing another's state would show.
    for (int i = 0; i < 4; ++i)
    {
        // The inputs are mono 6000 samples at 48 kHz, stereo 8500, mono 11000, and stereo 13500 at
        // 44.1 kHz.
        const auto in = writeWav ("in" + juce::String (i) + ".wav", clicks (1 + i % 2, 6000 + 2500 * i), i == 3 ? 44100.0 : 48000.0);
        batch.add (in.getFullPathName());
        names.add (in.getFileName());
    }

    const auto r = run (batch);
    ASSERT_EQ (r.code, 0) << r.err;
    // A batch in which every file succeeds writes nothing at all to stderr.
    EXPECT_EQ (r.err, "");

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto single = file ("single.wav");
        // Each single render reuses single.wav, replacing the previous one, with exactly the
        // batch's --set options.
        ASSERT_EQ (run ({ file (name).getFullPathName(), single.getFullPathName(), "--set", "Heat=1.6", "--set", "os=2x", "--quiet" }).code, 0);
        const auto expected = readWav (single), got = readWav (outDir.getChildFile (name));
        ASSERT_EQ (got.getNumChannels(), expected.getNumChannels());
        ASSERT_EQ (got.getNumSamples(), expected.getNumSamples());
        EXPECT_EQ (maxDifference (expected, got), 0.0f);
        // Each file's row in the batch table starts with its name followed by two spaces.
        EXPECT_NE (r.out.find (name.toStdString() + "  "), std::string::npos) << r.out;
    }

    // namesIn sorts case-sensitively and includes hidden files, so the folder must hold exactly
    // in0.wav to in3.wav.
    EXPECT_EQ (namesIn (outDir), names) << "only the outputs, no temporaries";
    for (auto* heading : { "file", "length", "in LUFS", "out LUFS", "in LRA", "out LRA", "in dBTP", "out dBTP", "GR VCA", "GR FET",
                           "GR total", "time", "4 of 4 files rendered" })
        EXPECT_NE (r.out.find (heading), std::string::npos) << std::string (heading) + " in\n" + r.out;
}

// A batch goes on past failed files, reports each failure on its own stderr line, writes the files
// that succeed, and exits with 1 if any file failed.
TEST_F (Render, BatchReportsEachFailureAndRendersTheRest)
{
    const auto outDir = file ("out");
    outDir.createDirectory();
    const auto good = writeWav ("good.wav", noise (2, 4800));
    const auto flac = file ("tone.flac");
    // The FLAC input is made by the renderer itself, so the batch can later refuse it for --float,
    // which needs a .wav output.
    ASSERT_EQ (run ({ good.getFullPathName(), flac.getFullPathName(), "--quiet" }).code, 0);
    const auto kept = writeWav ("kept.wav", noise (1, 4800));
    // The output folder already holds kept.wav, so without --force that input fails instead of
    // replacing the file.
    outDir.getChildFile ("kept.wav").replaceWithText ("earlier render");
    const auto text = file ("notes.txt");
    text.replaceWithText ("not audio");
    file ("sub").createDirectory();
    // A second good.wav in another folder maps to the same output name as the first, so one of the
    // two is refused.
    const auto twin = file ("sub").getChildFile ("good.wav");
    good.copyFileTo (twin);

    const juce::StringArray inputs { good.getFullPathName(), file ("missing.wav").getFullPathName(), text.getFullPathName(),
                                     kept.getFullPathName(), flac.getFullPathName(), twin.getFullPathName() };
    juce::StringArray args { "--out-dir", outDir.getFullPathName(), "--jobs", "3", "--float" };
    args.addArray (inputs);
    const auto r = run (args);
    EXPECT_EQ (r.code, 1);

    // One line per failed file, naming it and the reason; the good one is written.
    for (auto* line : { "missing.wav: input not found", "notes.txt: cannot read", "kept.wav already exists (--force replaces it)",
                        "tone.flac: --float needs a .wav output", "good.wav: same output good.wav as" })
        EXPECT_NE (r.err.find (line), std::string::npos) << std::string (line) + " in\n" + r.err;
    // Of six inputs, five fail (missing, unreadable, existing output, float to FLAC and duplicate
    // name), so there are five lines and "1 of 6" is reported.
    EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 5) << r.err;
    EXPECT_NE (r.out.find ("1 of 6 files rendered"), std::string::npos) << r.out;
    EXPECT_EQ (readWav (outDir.getChildFile ("good.wav")).getNumSamples(), 4800);
    EXPECT_EQ (outDir.getChildFile ("kept.wav").loadFileAsString(), "earlier render");
    EXPECT_EQ (namesIn (outDir), juce::StringArray ({ "good.wav", "kept.wav" })) << "no partial or temporary file";

    // --force replaces the earlier render; the failures stay failures.
    const auto forced = run ({ "--out-dir", outDir.getFullPathName(), "--force", "--quiet", kept.getFullPathName(), text.getFullPathName() });
    EXPECT_EQ (forced.code, 1);
    EXPECT_EQ (readWav (outDir.getChildFile ("kept.wav")).getNumSamples(), 4800);
    EXPECT_EQ (std::count (forced.err.begin(), forced.err.end(), '\n'), 1) << forced.err;

    // --format chooses the type of every output; an output over its own input refuses the batch.
    const auto converted = run ({ "--out-dir", outDir.getFullPathName(), "--format", "flac", "--quiet", good.getFullPathName() });
    EXPECT_EQ (converted.code, 0) << converted.err;
    juce::String type;
    readAny (outDir.getChildFile ("good.flac"), &type);
    EXPECT_EQ (type, "FLAC file");
    // Using the input's own folder as the output folder would overwrite good.wav with itself,
    // which refuses the whole batch with code 2 even with --force.
    const auto itself = run ({ "--out-dir", dir.getFullPathName(), "--force", "--quiet", good.getFullPathName() });
    EXPECT_EQ (itself.code, 2);
    EXPECT_NE (itself.err.find ("would replace the input"), std::string::npos) << itself.err;

    // Nor over another input: good.flac would become good.wav, which is read by the other job.
    const auto otherFlac = file ("good.flac");
    ASSERT_TRUE (flac.copyFileTo (otherFlac));
    const auto before = good.loadFileAsString();
    const auto other = run ({ "--out-dir", dir.getFullPathName(), "--force", "--format", "wav", "--quiet",
                              otherFlac.getFullPathName(), good.getFullPathName() });
    EXPECT_EQ (other.code, 2);
    EXPECT_EQ (std::count (other.err.begin(), other.err.end(), '\n'), 1) << other.err;
    EXPECT_EQ (good.loadFileAsString(), before);
}

// Only an output path is given, so the demo signal is rendered with Input Gain at +24 and Boom at
// 20.
TEST_F (Render, AClippedIntegerOutputIsNamedWithItsPeak)
{
    // The demo driven hard, with the Boom path up, peaks above full scale: a 24-bit file clips and says so, a
    // float file holds it all; both renders succeed.
    struct Case
    {
        const char* name;
        bool floatSamples, warned;
    };
    for (const auto& c : { Case { "loud.wav", false, true }, Case { "loud-float.wav", true, false } })
    {
        SCOPED_TRACE (c.name);
        juce::StringArray args { file (c.name).getFullPathName(), "--set", "Input Gain=24", "--set", "Boom=20" };
        if (c.floatSamples)
            args.add ("--float");
        const auto r = run (args);
        ASSERT_EQ (r.code, 0) << r.err;
        // The clip warning goes to stderr but the exit code stays 0; it must appear, with the
        // file's name and a positive peak, only for the 24-bit output.
        EXPECT_EQ (r.err.find ("clips: the output peaks at +") != std::string::npos, c.warned) << r.err;
        EXPECT_EQ (r.err.find (c.name) != std::string::npos, c.warned) << r.err;
    }
}
