// The Boom path's ladder against juce::dsp::LadderFilter, which it reproduces.
#include "engine/BoomLadder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
struct LadderCase
{
    const char* name;
    double rate;
    int channels;
};
} // namespace

// Same arithmetic in the same order: the outputs must be identical, through the glides of
// cutoff and resonance after every change, with loud input driving the saturation.
TEST (BoomLadder, ReproducesJuceLadderFilterToFloatRounding)
{
    const LadderCase cases[] = { { "stereo 48 kHz", 48000.0, 2 }, { "mono 44.1 kHz", 44100.0, 1 }, { "stereo 96 kHz", 96000.0, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::dsp::LadderFilter<float> juceLadder;
        BoomLadder ladder;
        const juce::dsp::ProcessSpec setup { c.rate, 512, static_cast<juce::uint32> (c.channels) };
        juceLadder.prepare (setup);
        ladder.prepare (setup);

        std::mt19937 rng (3);
        std::normal_distribution<float> noise (0.0f, 1.5f);
        const float cutoffs[] = { 80.0f, 640.0f, 80.0f, 2000.0f, 35.0f };
        const float resonances[] = { 0.4f, 0.4f, 0.9f, 0.0f, 0.4f };

        for (int block = 0; block < 60; ++block)
        {
            if (block % 12 == 0)
            {
                const int k = block / 12;
                juceLadder.setCutoffFrequencyHz (cutoffs[k]);
                juceLadder.setResonance (resonances[k]);
                ladder.setCutoffFrequencyHz (cutoffs[k]);
                ladder.setResonance (resonances[k]);
            }

            const int n = block % 5 == 4 ? 77 : 512;
            juce::AudioBuffer<float> input (c.channels, n), expected (c.channels, n), output (c.channels, n);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    input.setSample (ch, i, noise (rng) * (block % 3 == 0 ? 0.05f : 1.0f));

            expected.makeCopyOf (input);
            juce::dsp::AudioBlock<float> expectedBlock (expected);
            juceLadder.process (juce::dsp::ProcessContextReplacing<float> (expectedBlock));
            ladder.process (input.getArrayOfReadPointers(), output.getArrayOfWritePointers(), n);

            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    // Bit for bit with GCC; other compilers may fuse a multiply-add differently.
                    ASSERT_NEAR (output.getSample (ch, i), expected.getSample (ch, i),
                                 2.0e-6f * std::max (1.0f, std::abs (expected.getSample (ch, i))))
                        << "block " << block << ", channel " << ch << ", sample " << i;
        }
    }
}

// Samples that are not numbers must not index outside the saturation table, in the glides
// (the per-sample form), the steady state (the worked-ahead input terms) or the two-lane
// form; a NaN reads as the table's lowest entry, so the output stays finite and the ladder
// plays on afterwards. (Under AddressSanitizer a read outside the table fails the test.)
TEST (BoomLadder, NonNumbersStayInsideTheTable)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f };

    for (const bool lanes : { false, true })
        for (const bool gliding : { true, false })
        {
            SCOPED_TRACE (juce::String (lanes ? "two lanes" : "per channel") + (gliding ? ", gliding" : ", steady"));
            BoomLadder ladder;
            ladder.prepare ({ 48000.0, 512, 2 });
            ladder.setCutoffFrequencyHz (80.0f);
            ladder.setResonance (0.4f);
            if (! gliding)
            {
                std::vector<float> silence (4800, 0.0f); // past the 50 ms glides
                const float* in[] = { silence.data(), silence.data() };
                float* out[] = { silence.data(), silence.data() };
                ladder.process (in, out, 4800);
            }

            std::vector<float> left (64), right (64);
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = bad[i % std::size (bad)];
                right[i] = bad[(i + 2) % std::size (bad)];
            }
            const float* in[] = { left.data(), right.data() };

            std::vector<float> outLeft (64), outRight (64);
            if (lanes)
            {
                ladder.processStereoLanes (in, 64, [&] (int i, StereoLanes y) {
                    outLeft[static_cast<size_t> (i)] = y[0];
                    outRight[static_cast<size_t> (i)] = y[1];
                });
            }
            else
            {
                float* out[] = { outLeft.data(), outRight.data() };
                ladder.process (in, out, 64);
            }

            for (size_t i = 0; i < outLeft.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (outLeft[i])) << i;
                ASSERT_TRUE (std::isfinite (outRight[i])) << i;
            }
        }
}
