// The two-lane stereo filters against their scalar forms, one channel at a time: each lane
// must give exactly the scalar result for its channel.
#include "engine/BiquadPipeline.h"
#include "engine/BoomLadder.h"
#include "engine/Lanes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// Loud, different channels drive both saturation curves of the ladder; the cutoff and
// resonance glide after each change, so the per-sample stage values change too.
TEST (StereoLanes, LadderLanesEqualTheScalarLadderBitForBit)
{
    BoomLadder scalar, lanes;
    const juce::dsp::ProcessSpec setup { 48000.0, 512, 2 };
    scalar.prepare (setup);
    lanes.prepare (setup);

    std::mt19937 rng (5);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    const float cutoffs[] = { 80.0f, 640.0f, 35.0f };
    const float resonances[] = { 0.4f, 0.95f, 0.0f };

    for (int block = 0; block < 30; ++block)
    {
        if (block % 10 == 0)
            for (auto* ladder : { &scalar, &lanes })
            {
                ladder->setCutoffFrequencyHz (cutoffs[block / 10]);
                ladder->setResonance (resonances[block / 10]);
            }

        const int n = block % 4 == 3 ? 61 : 512;
        std::vector<float> left (static_cast<size_t> (n)), right (left), expectedLeft (left), expectedRight (left);
        for (int i = 0; i < n; ++i)
        {
            left[static_cast<size_t> (i)] = noise (rng) * 4.0f;
            right[static_cast<size_t> (i)] = noise (rng) * 0.1f;
        }

        const float* input[] = { left.data(), right.data() };
        float* expected[] = { expectedLeft.data(), expectedRight.data() };
        scalar.process (input, expected, n);

        // Every sample once, in order: a sample left out at the end of the block shows too.
        int calls = 0;
        lanes.processStereoLanes (input, n, [&] (int i, StereoLanes y) {
            ASSERT_EQ (i, calls++) << "block " << block;
            ASSERT_EQ (y[0], expectedLeft[static_cast<size_t> (i)]) << "block " << block << ", sample " << i;
            ASSERT_EQ (y[1], expectedRight[static_cast<size_t> (i)]) << "block " << block << ", sample " << i;
        });
        ASSERT_EQ (calls, n) << "block " << block;
    }
}

TEST (StereoLanes, BiquadLanesEqualTwoScalarBiquadsBitForBit)
{
    PreciseBiquad pair[2];
    for (auto& f : pair)
        f.setCoefficients (juce::dsp::IIR::ArrayCoefficients<double>::makePeakFilter (384000.0, 121.0, 0.72, 2.3));
    pair[0].s1 = 0.25; // different states per channel
    pair[1].s2 = -0.5;

    PreciseBiquad left = pair[0], right = pair[1];
    StereoBiquad lanes = stereoSection (pair);
    std::mt19937 rng (2);
    std::normal_distribution<float> noise (0.0f, 0.5f);

    for (int i = 0; i < 5000; ++i)
    {
        const float l = noise (rng), r = noise (rng);
        const PreciseStereoLanes y = lanes.processSample (preciseLanes (l, r));
        ASSERT_EQ (y[0], left.processSample (l)) << i;
        ASSERT_EQ (y[1], right.processSample (r)) << i;
    }

    storeStates (lanes, pair);
    EXPECT_EQ (pair[0].s1, left.s1);
    EXPECT_EQ (pair[1].s2, right.s2);
}

// The pipelined strip end against the three filters one after another, over blocks of every
// length from 0 (where the pipeline only fills and drains) to 8 and a long one, with
// different states per channel carried from block to block.
TEST (StereoLanes, BiquadPipelineEqualsThreeFiltersInSeriesBitForBit)
{
    using Designs = juce::dsp::IIR::ArrayCoefficients<double>;
    PreciseBiquad peak[2], dip[2], shelf[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        peak[ch].setCoefficients (Designs::makePeakFilter (96000.0, 121.0, 0.72, 2.3));
        dip[ch].setCoefficients (Designs::makePeakFilter (96000.0, 320.0, 0.5, 0.4));
        shelf[ch].setCoefficients (Designs::makeHighShelf (96000.0, 12020.0, 0.5, 2.0));
    }
    PreciseBiquad expected[3][2] = { { peak[0], peak[1] }, { dip[0], dip[1] }, { shelf[0], shelf[1] } };

    std::mt19937 rng (9);
    std::normal_distribution<float> noise (0.0f, 0.5f);

    for (int n : { 0, 1, 2, 3, 1, 0, 4, 5, 8, 2, 700, 1, 3 })
    {
        std::vector<float> x[2], y[2];
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                x[ch].push_back (noise (rng));

        for (int ch = 0; ch < 2; ++ch)
            for (float v : x[ch])
                y[ch].push_back (static_cast<float> (expected[2][ch].processSample (expected[1][ch].processSample (expected[0][ch].processSample (v)))));

        BiquadPipeline pipeline (peak, dip, shelf);
        const auto check = [&] (int j, StereoLanes out) {
            ASSERT_EQ (out[0], y[0][static_cast<size_t> (j)]) << "block of " << n << ", sample " << j;
            ASSERT_EQ (out[1], y[1][static_cast<size_t> (j)]) << "block of " << n << ", sample " << j;
        };
        for (int t = 0; t < n + 2; ++t)
        {
            const StereoLanes input = t < n ? stereoLanes (x[0][static_cast<size_t> (t)], x[1][static_cast<size_t> (t)]) : StereoLanes {};
            const bool full = t >= 2 && t < n;
            const StereoLanes out = full ? pipeline.step (input) : pipeline.stepPart (input, t, n);
            if (t >= 2)
                check (t - 2, out);
        }
        pipeline.storeStates (peak, dip, shelf);

        const PreciseBiquad* pairs[] = { peak, dip, shelf };
        for (int k = 0; k < 3; ++k)
            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_EQ (pairs[k][ch].s1, expected[k][ch].s1) << "filter " << k << ", block of " << n;
                ASSERT_EQ (pairs[k][ch].s2, expected[k][ch].s2) << "filter " << k << ", block of " << n;
            }
    }
}
