/*
 * Tests the shared building blocks of the compressor models, each typed test running once in float
 * and once in double: converting a time to a per-sample coefficient, the Smoother glide and how it
 * lands, the attack/release Envelope, the stereo compressor core and its saturation stage, the
 * crest-driven automatic release and the high-pass design. Expected values are either reference
 * figures quoted to five digits or closed-form results traced by hand through the formulas. The
 * CompressorStereo tests drive the core long enough for every glide to land before they check
 * anything.
 */
#include "Blocks.h"
#include "VcaBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <utility>

using namespace Ostra::detail;

namespace
{

// Reference values quoted to five significant digits.
constexpr double kFiveDigits = 1e-4;

// Empty fixture; it exists only so TYPED_TEST_SUITE can repeat each test for float and double.
template <typename T>
class BlockTest : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (BlockTest, SampleTypes);

TYPED_TEST (BlockTest, CoefficientsAt44k1MatchReferenceValues)
{
    using T = TypeParam;
    struct Row
    {
        double timeMs;
        float residual;
        double expected;
    };
    // Each row is a per-sample coefficient at 44.1 kHz. For example, 20 ms is 882 samples, and
    // with the 99 % residual of -4.605 that gives 1 - e^(-4.605/882) ≈ 0.0052075.
    const Row rows[] = {
        { 20.0, kLogResidual99, 0.0052075 },  // smoothers
        { 30.0, kLogResidualE, 0.00075738 },  // RMS smoother before the VCA changes it
        { 1.0, kLogResidualE, 0.022474 },     // saturation follower release
        { 0.5, kLogResidualE, 0.044442 },     // VCA RMS smoother
        { 0.02, kLogResidualE, 0.67906 },     // FET Attack20us
        { 50.0, kLogResidualE, 0.00045450 },  // FET Release50ms
        { 30.0, kLogResidual99, 0.0034747 },  // VCA Attack30ms
        { 100.0, kLogResidual99, 0.0010437 }, // VCA Release100ms
    };
    for (const auto& row : rows)
    {
        // The value is computed in T and only then widened, so the relative 1e-4 tolerance also
        // has to absorb float rounding.
        const double c = timeToCoefficient (T (row.timeMs), T (44100), T (row.residual));
        EXPECT_NEAR (c, row.expected, row.expected * kFiveDigits) << row.timeMs << " ms";
    }
}

TYPED_TEST (BlockTest, ZeroTimeOrZeroRateMeansNoSmoothing)
{
    using T = TypeParam;
    // A coefficient of exactly 1 moves the state across the whole gap in one step, which means no
    // smoothing.
    EXPECT_EQ (timeToCoefficient (T (0), T (44100), T (kLogResidual99)), T (1));
    EXPECT_EQ (timeToCoefficient (T (20), T (0), T (kLogResidual99)), T (1));
}

TYPED_TEST (BlockTest, SmootherLandsExactlyOnTarget)
{
    using T = TypeParam;
    struct Row
    {
        double timeMs, start, target;
    };
    // clang-format off
    const Row rows[] = {
        { 20.0, 0.0, 1.0 }, { 20.0, 1.0, 4.0 }, { 20.0, 1.0, 1.9952623 }, { 20.0, 0.3, -7.0 },
        { 0.5, 0.0, 1e-6 }, { 30.0, 2.0, 0.0 }, { 0.0, 3.0, 0.1 },        { 0.0, 1.0, 1e-30 },
    };
    // clang-format on
    for (const auto& row : rows)
    {
        Smoother<T> smoother (T (row.timeMs), T (row.start), T (kLogResidual99));
        const T target = T (row.target);
        int steps = 0;
        // Counts steps until the output equals the target exactly. The cap of a million makes a
        // smoother that never lands fail the checks below instead of hanging the test.
        while (smoother.process (target) != target && steps < 1000000)
            ++steps;
        // Zero steps means the very first process call already returned the target.
        if (row.timeMs == 0.0)
        {
            EXPECT_EQ (steps, 0) << "no smoothing must land at the first step";
        }
        EXPECT_EQ (smoother.current, target) << row.start << " -> " << row.target;
        // Once it has landed, the smoother must stay exactly on the target, with no overshoot and
        // no drift.
        for (int n = 0; n < 10; ++n)
            EXPECT_EQ (smoother.process (target), target);
    }
}

TYPED_TEST (BlockTest, SmootherCovers99PercentIn20Ms)
{
    using T = TypeParam;
    Smoother<T> smoother (T (20), T (0), T (kLogResidual99));
    // At 48 kHz, 20 ms is 960 samples. After 950 steps the value must still be short of 99 %, and
    // after 960 steps it must be within 1e-5 of it.
    smoother.init (T (48000));
    T value = 0;
    for (int n = 0; n < 950; ++n)
        value = smoother.process (T (1));
    EXPECT_LT (value, T (0.99));    // a glide, not a jump
    for (int n = 950; n < 960; ++n) // 20 ms
        value = smoother.process (T (1));
    // ln 0.01 is rounded to -4.605, so 20 ms covers 1 - e^-4.605 of the step.
    EXPECT_NEAR (value, 0.99, 1e-5);
}

TYPED_TEST (BlockTest, SmootherInitKeepsOutputAndRearmsStallDetection)
{
    using T = TypeParam;
    Smoother<T> smoother (T (20), T (0), T (kLogResidual99));
    for (int n = 0; n < 100; ++n)
        smoother.process (T (1));
    const T before = smoother.current;
    // Here current is nonzero after 100 steps towards 1, so the expected previous of -current
    // differs from current. The coefficient is recomputed for 20 ms at 96 kHz.
    smoother.init (T (96000));
    EXPECT_EQ (smoother.current, before);
    EXPECT_EQ (smoother.previous, -before);
    EXPECT_NEAR (smoother.coefficient, 1.0 - std::exp (-4.605 / (0.02 * 96000)), 1e-6);
}

TYPED_TEST (BlockTest, EnvelopeRisesWithAttackFallsWithReleaseIgnoresNaN)
{
    using T = TypeParam;
    // The coefficients are set directly so that each row can be traced by hand.
    Envelope<T> envelope (T (0), T (0), T (1), T (kLogResidual99));
    envelope.attackCoefficient = T (0.5);
    envelope.releaseCoefficient = T (0.25);
    struct Row
    {
        T input, expectedState;
    };
    // Traced from the state of 1 that the first row implies: 1 + 0.5·(3 − 1) = 2; then 2 + 0.25·(0
    // − 2) = 1.5. A NaN input leaves 1.5 unchanged, so it cannot poison the following samples.
    const Row rows[] = {
        { T (3), T (2) },   // up by half the gap
        { T (2), T (2) },   // equal: no change
        { T (0), T (1.5) }, // down by a quarter of the gap
        { std::numeric_limits<T>::quiet_NaN(), T (1.5) },
    };
    for (const auto& row : rows)
        EXPECT_EQ (envelope.process (row.input), row.expectedState) << row.input;
}

TYPED_TEST (BlockTest, DetectorLevelHasMinus96DbFloor)
{
    using T = TypeParam;
    const CompressorStereo<T> core;
    // 1.5849e-5 is 10^(-96/20), the linear level at -96 dB.
    EXPECT_NEAR (core.floorLinear, 1.5849e-5, 1.5849e-5 * kFiveDigits);
    struct Row
    {
        T detector;
        double expectedDb;
        double tolerance;
    };
    // Every detector value below the floor, including 0 and the float just beneath it, must give
    // exactly -96 dB. At the floor itself only rounding separates the result from -96. 0.5 gives
    // 20·log10 0.5 = -6.0206.
    const Row rows[] = {
        { T (0), -96.0, 0.0 },
        { T (1e-9), -96.0, 0.0 },
        { std::nextafter (core.floorLinear, T (0)), -96.0, 0.0 },
        { core.floorLinear, -96.0, 1e-4 },
        { T (0.5), -6.0206, 1e-4 },
        { T (1), 0.0, 0.0 },
        { T (2), 6.0206, 1e-4 },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (core.levelDb (row.detector), row.expectedDb, row.tolerance) << row.detector;
}

TYPED_TEST (BlockTest, SoftKneeFollowsQuadraticCurveThenStraightLine)
{
    using T = TypeParam;
    // Threshold -10 dB, width 12 dB, ratio 4: knee from -16 to -4 dB.
    const T slope = T (0.75);
    struct Row
    {
        T level;
        double expected;
    };
    // clang-format off
    const Row rows[] = {
        { T (-30), 0.0 }, { T (-16), 0.0 }, { T (-13), 0.28125 }, { T (-10), 1.125 },
        { T (-7), 2.53125 }, { T (-4), 4.5 }, { T (0), 7.5 }, { T (10), 15.0 },
    };
    // clang-format on
    for (const auto& row : rows)
    {
        // Slope 0.75 is 1 − 1/4. Inside the knee the rows follow slope·(level − low)²/(2·width),
        // so -13 dB gives 0.75·9/24 = 0.28125. Above it they follow slope·(level − threshold), so
        // 0 dB gives 7.5. At -4 dB both forms give 4.5.
        const T wanted = CompressorStereo<T>::wantedReduction (row.level, T (-10), slope, T (12), T (-16), T (-4));
        EXPECT_NEAR (wanted, row.expected, 1e-5) << row.level << " dB";
    }
    // Hard knee: the straight line everywhere.
    EXPECT_EQ (CompressorStereo<T>::wantedReduction (T (-13), T (-10), slope, T (0), T (-10), T (-10)), T (0));
    // With zero width, -7 dB is 3 dB over the threshold: 0.75·3 = 2.25 dB.
    EXPECT_NEAR (CompressorStereo<T>::wantedReduction (T (-7), T (-10), slope, T (0), T (-10), T (-10)), 2.25, 1e-5);
}

TYPED_TEST (BlockTest, HardKneeCoreSettlesAt4Point5DbForRatio4)
{
    using T = TypeParam;
    struct Row
    {
        T left, right; // the linked detector sees their rectified mean, 2
    };
    // The three pairs split the same rectified mean of 2 differently, so all three must give the
    // same reduction on both channels.
    for (const auto& row : { Row { T (2), T (-2) }, Row { T (3), T (-1) }, Row { T (0), T (4) } })
    {
        CompressorStereo<T> core;
        core.ratio = T (4);
        T left = 0, right = 0;
        for (int n = 0; n < 44100; ++n) // long past the 20 ms ratio glide
        {
            left = row.left;
            right = row.right;
            core.process (left, right, T (0));
        }
        // 20 log10(2) * (1 - 1/4) of reduction, i.e. a factor of 2^-0.75 on both channels.
        const double expectedDb = -0.75 * 20.0 * std::log10 (2.0);
        // 20·log10 2·0.75 ≈ 4.515 dB; the tolerance is 1e-5 of that value.
        EXPECT_NEAR (core.gainReduction, expectedDb, 4.515 * 1e-5);
        EXPECT_NEAR (left, row.left * std::pow (2.0, -0.75), 1e-5);
        EXPECT_NEAR (right, row.right * std::pow (2.0, -0.75), 1e-5);
    }
}

TYPED_TEST (BlockTest, KneeBoundsMoveAtOnceWhileThresholdGlides)
{
    using T = TypeParam;
    struct Row
    {
        double levelDb;
        double expectedFirstReduction;
    };
    const Row rows[] = {
        { -7.0, 2.53125 },                // inside the new knee (-16 to -4): new bounds at once
        { 0.0, 0.75 * 10.0 * 0.0052075 }, // straight part: first 20 ms glide step of the threshold
    };
    for (const auto& row : rows)
    {
        CompressorStereo<T> core;
        core.ratio = T (4);
        core.kneeWidth = T (12);
        core.updateKnee();
        const T level = T (std::pow (10.0, row.levelDb / 20.0));
        const auto step = [&core, level] {
            T left = level, right = level;
            core.process (left, right, T (0));
        };
        // A full second lets every earlier glide land before the threshold changes.
        for (int n = 0; n < 44100; ++n)
            step();
        core.threshold = T (-10);
        core.updateKnee();
        step();
        // For -7 dB, 0.75·(−7 + 16)²/24 = 2.53125 straight away. At 0 dB the result is
        // 0.75·10·0.0052075 ≈ 0.039 dB, which means the threshold has moved only one 44.1 kHz
        // glide step of its 10 dB gap.
        EXPECT_NEAR (-core.gainReduction, row.expectedFirstReduction, row.expectedFirstReduction * kFiveDigits)
            << row.levelDb << " dB";
    }
}

TYPED_TEST (BlockTest, ZeroSideChainSampleAsksForNoReduction)
{
    using T = TypeParam;
    CompressorStereo<T> core;
    core.ratio = T (20);
    core.threshold = T (-40);
    core.sideChain = true;
    // With the side chain on, a zero side-chain sample asks for no reduction despite the 8× input,
    // ratio 20 and -40 dB threshold. It holds from the first sample on, so no glide starts.
    for (int n = 0; n < 4410; ++n)
    {
        T left = T (8), right = T (8);
        core.process (left, right, T (0));
        ASSERT_EQ (core.gainReduction, T (0));
        ASSERT_EQ (left, T (8));
    }
}

// Heavy compression with the saturation stage driven fully, as the FET does.
template <typename T>
CompressorStereo<T> drivenSaturationCore()
{
    // Returns the core by value at steady state. Callers then change settings on their own copy.
    CompressorStereo<T> core;
    core.ratio = T (20);
    core.saturate = true;
    core.saturationDrive = T (1);
    core.saturationRange = T (-6);
    for (int n = 0; n < 44100; ++n) // until every glide has landed
    {
        T left = T (8), right = T (-4); // about 15 dB of reduction
        core.process (left, right, T (0));
    }
    return core;
}

TYPED_TEST (BlockTest, SaturationAtSilenceKeepsFollowerAndOutputsZero)
{
    using T = TypeParam;
    auto core = drivenSaturationCore<T>();
    const T follower = core.saturationGain.state;
    // Below 1 means the steady state left the follower in a compressing state.
    ASSERT_LT (follower, T (1)); // the shaper has been compressing
    for (int n = 0; n < 1000; ++n)
    {
        T left = T (0), right = T (0);
        core.process (left, right, T (0));
        ASSERT_EQ (left, T (0));
        ASSERT_EQ (right, T (0));
        // At silence the output is exactly zero and the follower holds its value. It does not
        // recover, so when the signal returns it starts from the same state.
        ASSERT_EQ (core.saturationGain.state, follower);
    }
}

TYPED_TEST (BlockTest, SaturationWithoutDriveFadesOutThenPassesExactly)
{
    using T = TypeParam;
    auto core = drivenSaturationCore<T>();
    ASSERT_EQ (core.saturationAmount.current, T (1));
    core.saturationDrive = T (0);

    const auto feed = [&core] (int samples) {
        T left = 0, right = 0;
        for (int n = 0; n < samples; ++n)
        {
            left = T (8);
            right = T (-4);
            core.process (left, right, T (0));
        }
        return std::pair<T, T> { left, right };
    };

    // 882 samples is 20 ms at 44.1 kHz, so 1 − 0.99 of the saturation amount is left.
    feed (882); // 20 ms: 99 % of the way (to the rounding of -4.605)
    EXPECT_NEAR (core.saturationAmount.current, 0.01, 1e-5);

    feed (200000); // the glide decays through the subnormal range before it lands
    ASSERT_EQ (core.saturationAmount.current, T (0));
    const auto [left, right] = feed (1);
    const T gain = decibelsToGain (core.gainReduction);
    // With the amount at exactly 0, the output must be exactly the input times the compressor
    // gain, with no trace of the shaper.
    EXPECT_EQ (left, T (8) * gain);
    EXPECT_EQ (right, T (-4) * gain);
}

TYPED_TEST (BlockTest, AutomaticReleaseTargetFollowsCrestFactor)
{
    using T = TypeParam;
    struct Row
    {
        T crestDb;
        double expectedMs;
    };
    // clang-format off
    const Row rows[] = {
        { T (-3), 2400.0 }, { T (0), 2400.0 },       { T (1), 1250.0 },     { T (3), 675.0 },
        { T (10), 309.09 }, { T (20), 209.52 },       { T (1e6), 100.0 },
    };
    // clang-format on
    for (const auto& row : rows)
        EXPECT_NEAR (autoReleaseTargetMs (row.crestDb, T (100), T (2400)), row.expectedMs, row.expectedMs * kFiveDigits)
            << row.crestDb << " dB";
}

TYPED_TEST (BlockTest, CrestDetectorMeasuresPeakToMeanAndHoldsThroughSilence)
{
    using T = TypeParam;
    struct Row
    {
        int period; // one full-scale pulse every `period` samples
        double expectedDb;
    };
    // The expected values are 20·log10 of peak over RMS. One pulse in 10 has a mean square of 0.1,
    // so 10·log10(1/0.1) = 10 dB.
    const Row rows[] = { { 1, 0.0 }, { 2, 3.0103 }, { 10, 10.0 } };
    for (const auto& row : rows)
    {
        CrestDetector<T> crest;
        for (int n = 0; n < 44100 * 3; ++n)
            crest.process (n % row.period == 0 ? T (1) : T (0));
        const T held = crest.crestDb();
        // Between pulses the peak sags by (1 - coefficient)^(period - 1).
        EXPECT_NEAR (held, row.expectedDb, 0.01) << "period " << row.period;
        for (int n = 0; n < 4410; ++n)
            crest.process (T (0));
        // 0.1 s of silence must leave the crest reading almost unchanged.
        EXPECT_NEAR (crest.crestDb(), held, 1e-3) << "period " << row.period;
    }
}

TYPED_TEST (BlockTest, HighPassQFromBandwidth)
{
    using T = TypeParam;
    EXPECT_NEAR (bandwidthToQ (T (0.5)), 2.0 / 3.0, 1e-6);
    EXPECT_NEAR (bandwidthToQ (T (1)), 1.0 / (2.0 * std::sinh (std::log (2.0) / 2.0)), 1e-6);
}

TYPED_TEST (BlockTest, HighPassResponseBlocksDcPassesNyquistAndHasQAtCorner)
{
    using T = TypeParam;
    struct Row
    {
        double frequency;
        float sampleRate;
    };
    const Row rows[] = { { 20, 44100.0f }, { 185, 44100.0f }, { 60, 384000.0f }, { 125, 96000.0f } };
    for (const auto& row : rows)
    {
        const auto c = designHighPass (T (row.frequency), row.sampleRate, T (0.5));
        // |H(e^{jw})| of the biquad, with a0 normalised to 1. It must be 0 at DC and 1 at Nyquist.
        const auto response = [&c] (double w) {
            const std::complex<double> z1 = std::polar (1.0, -w);
            return std::abs ((double (c.b0) + double (c.b1) * z1 + double (c.b2) * z1 * z1)
                             / (1.0 + double (c.a1) * z1 + double (c.a2) * z1 * z1));
        };
        const double w0 = 2.0 * 3.14159265358979323846 * row.frequency / row.sampleRate;
        EXPECT_NEAR (response (0.0), 0.0, 1e-6) << row.frequency;
        EXPECT_NEAR (response (3.14159265358979323846), 1.0, 1e-5) << row.frequency;
        // Tolerance covers single-precision coefficients at low w0.
        EXPECT_NEAR (response (w0), 2.0 / 3.0, 2e-3) << row.frequency;
    }
}

} // namespace
