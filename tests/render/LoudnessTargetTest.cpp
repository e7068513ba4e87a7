/*
 * Runs the command-line renderer with a loudness target and a true-peak ceiling on three signals,
 * then measures each output with meters that are not the renderer's: integrated loudness from
 * libebur128 and true peak from referenceTruePeak. Each output must land within 0.1 LU of the
 * target and at or under the ceiling. The JSON report and the text summary must describe the
 * limiter consistently with the file. The fixture supplies writeWav, file, run, readSoundFile and
 * expectRefusal.
 */
#include "render/LoudnessSignals.h"
#include "render/RenderFixture.h"
#include "render/TruePeakReference.h"

#include "DemoSignal.h"

#include <ebur128.h>

#include <iomanip>
#include <iostream>

namespace
{
using LoudnessTarget = rendertest::Render;

/** libebur128's integrated loudness of a file's samples: a meter that is not the renderer's. */
double integratedLoudness (const juce::AudioBuffer<float>& audio, double rate)
{
    // libebur128 takes interleaved frames, so the planar buffer is copied with sample i of channel
    // ch at i * channels + ch (stereo sample 10, right channel, lands at 21). The count passed on
    // is frames, not samples. Only the integrated-loudness mode is requested, and the state is
    // destroyed before returning.
    const int channels = audio.getNumChannels(), n = audio.getNumSamples();
    auto* state = ebur128_init ((unsigned) channels, (unsigned long) rate, EBUR128_MODE_I);
    std::vector<float> frames ((size_t) (n * channels));
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < channels; ++ch)
            frames[(size_t) (i * channels + ch)] = audio.getSample (ch, i);
    ebur128_add_frames_float (state, frames.data(), (size_t) n);
    double loudness = 0.0;
    ebur128_loudness_global (state, &loudness);
    ebur128_destroy (&state);
    return loudness;
}

// A stereo sine whose right channel leads by one radian, faded in linearly over 10 ms (441 samples
// at 44.1 kHz), so the right channel does not start with a jump to about 0.084 at amplitude 0.1.
juce::AudioBuffer<float> sine (double rate, double seconds, double hz, float amplitude)
{
    juce::AudioBuffer<float> b (2, (int) (rate * seconds));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, amplitude * (float) std::min (1.0, i / (0.01 * rate)) * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate + ch));
    return b;
}
} // namespace

TEST_F (LoudnessTarget, ReachesTheTargetUnderTheCeiling)
{
    struct Signal
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        double rate;
    };
    // The 19 kHz sine sits close to Nyquist at 44.1 kHz, where crests fall between samples and the
    // true peak stands above the sample peak.
    const Signal signals[] = {
        { "pink noise", loudnesstest::pinkNoise (2, 4 * 48000, 0.05f), 48000.0 },
        { "drums and bass", makeDemoSignal (48000.0, 4.0), 48000.0 },
        { "sine 19 kHz", sine (44100.0, 3.0, 19000.0, 0.1f), 44100.0 },
    };
    struct Target
    {
        const char *lufs, *ceiling;
    };
    const Target targets[] = { { "-14", "-1" }, { "-16", "-1" }, { "-23", "-1" }, { "-9", "-0.1" } };

    std::cout << "signal           target  ceiling   LUFS (libebur128)  dBTP (tool)  dBTP (16x)  limiter deepest  beyond 1 dB\n";
    for (const auto& s : signals)
    {
        // Spaces become hyphens in the input's name, as in drums-and-bass.wav; out.wav and
        // out.json are rewritten for every target.
        const auto in = writeWav (juce::String (s.name).replace (" ", "-") + ".wav", s.audio, s.rate);
        for (const auto& t : targets)
        {
            SCOPED_TRACE (juce::String (s.name) + " to " + t.lufs + " LUFS under " + t.ceiling + " dBTP");
            const auto out = file ("out.wav"), json = file ("out.json");
            const auto r = run ({ in.getFullPathName(), out.getFullPathName(), "--target-lufs", t.lufs, "--true-peak-ceiling", t.ceiling,
                                  "--json", json.getFullPathName() });
            ASSERT_EQ (r.code, 0) << r.err;

            double rate = 0.0;
            const auto written = readSoundFile (out, nullptr, &rate);
            const double target = juce::String (t.lufs).getDoubleValue(), ceiling = juce::String (t.ceiling).getDoubleValue();
            const double loudness = integratedLoudness (written, rate);
            // The reference's linear true peak in dBTP: 0.891 gives about -1.0.
            const double truePeak = 20.0 * std::log10 (loudnesstest::referenceTruePeak (written));
            EXPECT_NEAR (loudness, target, 0.1);
            EXPECT_LE (truePeak, ceiling);

            // What the limiter did is stated in the JSON and in the summary.
            const auto document = juce::JSON::parse (json);
            const auto& file = document["files"][0];
            const auto& limiter = file["loudnessMatch"]["limiter"];
            ASSERT_TRUE (limiter.isObject());
            // deepestReductionDb is negative exactly when the limiter acted, and the summary
            // prints its limiter line only then. The seconds spent beyond 1 dB of reduction cannot
            // exceed the file's length.
            const bool limited = limiter["limited"];
            const double deepest = limiter["deepestReductionDb"], beyond = limiter["secondsBeyond1Db"];
            EXPECT_EQ (r.out.find ("true-peak limiter  deepest") != std::string::npos, limited) << r.out;
            EXPECT_EQ (limited, deepest < 0.0);
            EXPECT_LE (beyond, (double) file["seconds"]);
            // The tool's own output figures must agree with the independent meters: within 0.05 LU
            // of libebur128 and within 0.1 dB of the reference true peak.
            EXPECT_NEAR ((double) file["outputLevels"]["loudnessLufs"], loudness, 0.05) << "the summary's figure is the file's";
            EXPECT_NEAR ((double) file["outputLevels"]["truePeakDbtp"], truePeak, 0.1) << "the summary's figure is the file's";

            // The table is printed for reading only; nothing checks it.
            std::cout << std::fixed << std::setprecision (2) << std::left << std::setw (17) << s.name << std::right << std::setw (6)
                      << target << std::setw (9) << ceiling << std::setw (19) << loudness << std::setw (13)
                      << (double) file["outputLevels"]["truePeakDbtp"] << std::setw (12) << truePeak << std::setw (14) << deepest
                      << " dB" << std::setw (11) << beyond << " s\n";
        }
    }
}

TEST_F (LoudnessTarget, WithoutTheLimiterStaysQuieterUnderTheCeiling)
{
    const auto in = writeWav ("pink.wav", loudnesstest::pinkNoise (2, 3 * 48000, 0.05f));
    const auto out = file ("out.wav"), json = file ("out.json");
    const auto r = run ({ in.getFullPathName(), out.getFullPathName(), "--target-lufs", "-9", "--true-peak-ceiling", "-0.1", "--no-limiter",
                          "--json", json.getFullPathName() });
    ASSERT_EQ (r.code, 0) << r.err;

    const auto written = readSoundFile (out);
    // With the limiter off, the gain alone is held back by the -0.1 dBTP ceiling, so pink noise
    // must fall at least 0.5 LU short of -9. The JSON must say so while reporting no limiting.
    EXPECT_LT (integratedLoudness (written, 48000.0), -9.5);
    EXPECT_LE (20.0 * std::log10 (loudnesstest::referenceTruePeak (written)), -0.1);
    const auto document = juce::JSON::parse (json);
    EXPECT_TRUE ((bool) document["files"][0]["loudnessMatch"]["limitedByCeiling"]);
    EXPECT_FALSE ((bool) document["files"][0]["loudnessMatch"]["limiter"]["limited"]);
    EXPECT_FALSE ((bool) document["settings"]["limiter"]);
    EXPECT_EQ (r.out.find ("true-peak limiter"), std::string::npos) << r.out;
}

TEST_F (LoudnessTarget, NoLimiterGoesWithATarget)
{
    // --no-limiter without --target-lufs must end with exit code 2 and that message; out.wav is
    // handed to the refusal check along with the arguments.
    expectRefusal ({ file ("out.wav").getFullPathName(), "--no-limiter" }, 2, "--no-limiter goes with --target-lufs", file ("out.wav"));
}
