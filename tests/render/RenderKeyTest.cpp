// tarvo2-render --key: the compressors detect on a key file read beside the input, padded with
// silence where it is shorter; keys that cannot be used are refused before anything is written.
#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using RenderKey = rendertest::Render;

namespace
{
juce::AudioBuffer<float> tone (int channels, int n, double hz, float level)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0));
    return b;
}

float rmsDb (const juce::AudioBuffer<float>& b, int from, int to)
{
    return juce::Decibels::gainToDecibels (b.getRMSLevel (0, from, to - from));
}
} // namespace

TEST_F (RenderKey, AShortKeyDucksTheInputAndItsPaddingLetsGo)
{
    // One second of bass at -6 dBFS; a loud mono key for its first 0.3 s.
    const auto in = writeWav ("bass.wav", tone (2, 48000, 110.0, 0.5f));
    const auto key = writeWav ("kick.wav", tone (1, 14400, 60.0, 0.9f));
    const auto plain = file ("plain.wav"), keyed = file ("keyed.wav");
    ASSERT_EQ (run ({ in.getFullPathName(), plain.getFullPathName(), "--set", "Pop=20", "--float", "--quiet" }).code, 0);
    const auto r = run ({ in.getFullPathName(), keyed.getFullPathName(), "--key", key.getFullPathName(), "--set", "Pop=20", "--float" });
    ASSERT_EQ (r.code, 0) << r.err;
    EXPECT_NE (r.out.find ("key     kick.wav (mono)"), std::string::npos) << r.out;

    const auto a = readWav (plain), b = readWav (keyed);
    ASSERT_EQ (b.getNumSamples(), 48000);
    // While the key sounds it ducks deeper than the bass alone compresses itself; once the
    // key's file has ended nothing compresses the bass at all.
    EXPECT_LT (rmsDb (b, 4800, 14400), rmsDb (a, 4800, 14400) - 2.0f);
    EXPECT_GT (rmsDb (b, 38400, 48000), rmsDb (a, 38400, 48000) + 6.0f);
}

TEST_F (RenderKey, KeysThatCannotBeUsedAreRefused)
{
    const auto in = writeWav ("in.wav", noise (2, 4800));
    const auto out = file ("out.wav");
    struct Case
    {
        juce::StringArray options;
        int code; // 1: the render failed, 2: the command line is wrong
        const char* message;
    };
    const Case cases[] = {
        { { "--key", writeWav ("slow.wav", noise (1, 4410), 44100.0).getFullPathName() }, 1, "runs at 44100 Hz, the input at 48000 Hz" },
        { { "--key", writeWav ("wide.wav", noise (3, 4800)).getFullPathName() }, 1, "key: unsupported channel count 3" },
        { { "--key", file ("none.wav").getFullPathName() }, 1, "key not found" },
        { { "--key" }, 2, "--key needs a value" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray args { in.getFullPathName(), out.getFullPathName() };
        args.addArray (c.options);
        expectRefusal (args, c.code, c.message, out);
    }

    expectRefusal ({ "--out-dir", file ("batch").getFullPathName(), "--key", in.getFullPathName(), in.getFullPathName() }, 2,
                   "--key goes with a single render", file ("batch"));
}
