#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

using namespace OstraTest;

namespace
{

constexpr double pi = 3.14159265358979323846;

// Coefficient of a 99 % time, as the VCA's gain envelope uses.
double ninetyNinePercent (double ms, double rate = 44100.0)
{
    return 1.0 - std::exp (-4.605 / (ms * 0.001 * rate));
}

template <typename T>
class VcaTest : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (VcaTest, SampleTypes);

TYPED_TEST (VcaTest, SoftKneeCentredOnThresholdWidensWithRatio4)
{
    using T = TypeParam;
    const double tolerance = std::is_same_v<T, float> ? 1e-4 : 1e-9;
    struct Row
    {
        double levelDb, expectedReductionDb;
    };
    // Threshold -10 dB, ratio 4, knee from -16 to -4 dB.
    // clang-format off
    const Row rows[] = { { -20.0, 0.0 }, { -16.0, 0.0 }, { -13.0, 0.28125 }, { -10.0, 1.125 },
                         { -7.0, 2.53125 }, { -4.0, 4.5 }, { 0.0, 7.5 } };
    // clang-format on
    for (const bool ratioFirst : { true, false })
    {
        for (const auto& row : rows)
        {
            Vca<T> vca;
            vca.init (44100.0f);
            vca.setAttack (Vca<T>::Attack100us);
            vca.setRelease (Vca<T>::Release100ms);
            if (ratioFirst)
                vca.setRatio (Vca<T>::Ratio4);
            vca.setThreshold (T (-10));
            if (! ratioFirst)
                vca.setRatio (Vca<T>::Ratio4);
            // A constant detector signal: its RMS is its level.
            const double amplitude = std::pow (10.0, row.levelDb / 20.0);
            const auto trace = gainReductionTrace (vca, amplitude, -amplitude, 44100);
            EXPECT_NEAR (-trace.back(), row.expectedReductionDb, tolerance)
                << row.levelDb << " dB, ratio " << (ratioFirst ? "first" : "last");
        }
    }
}

TEST (VcaBallistics, SettingsGiveNinetyNinePercentTimes)
{
    using Model = Vca<double>;
    expectBallistics<Model> (
        {
            { Model::Attack30ms, Model::Release100ms, true, 44100.0f, false, 0.0034747 },
            { Model::Attack10ms, Model::Release100ms, true, 44100.0f, false, ninetyNinePercent (10.0) },
            { Model::Attack100us, Model::Release100ms, false, 44100.0f, false, 0.0010437 },
            { Model::Attack100us, Model::Release2400ms, false, 44100.0f, false, ninetyNinePercent (2400.0) },
            { Model::Attack100us, Model::Release600ms, false, 96000.0f, true, ninetyNinePercent (600.0, 96000.0) },
        },
        Model::Ratio2, // hard knee at 0 dB
        1500,          // the RMS detector has settled
        300);          // the RMS level has fallen below the threshold
}

TEST (VcaDetector, RmsOfLinkedStereoMean)
{
    using Model = Vca<double>;
    struct Row
    {
        int period; // one pulse every `period` samples
        double left, right;
        double rmsDb;
    };
    const Row rows[] = {
        { 1, 2.0, -2.0, 6.0206 }, // constant
        { 1, 4.0, 0.0, 6.0206 },  // one channel: the link halves it
        { 2, 4.0, 4.0, 9.0309 },  // rms 4/sqrt(2), not the mean 2 or the peak 4
        { 4, 4.0, -4.0, 6.0206 },
    };
    for (const auto& row : rows)
    {
        Model vca;
        vca.init (384000.0f); // the RMS window spans many pulses
        vca.setRatio (Model::Ratio2);
        vca.setAttack (Model::Attack30ms);
        vca.setRelease (Model::Release100ms);
        for (int n = 0; n < 384000; ++n)
        {
            const bool pulse = n % row.period == 0;
            double left = pulse ? row.left : 0.0, right = pulse ? row.right : 0.0;
            vca.processStereo (left, right, 0.0);
        }
        // Ratio 2 above a 0 dB threshold: half the level in reduction. The
        // pulses' ripple, seen through the faster attack, adds under 0.01 dB.
        EXPECT_NEAR (-vca.getGainReduction(), row.rmsDb / 2.0, 0.02) << "period " << row.period;
    }
}

TEST (VcaAutoRelease, ReleaseTimeFollowsCrestFactorOfProgramme)
{
    using Model = Vca<double>;
    struct Row
    {
        int period; // one pulse every `period` samples
        double expectedReleaseMs;
    };
    const Row rows[] = {
        { 1, 2400.0 },  // constant level: crest factor 0 dB
        { 10, 309.09 }, // 10 dB
    };
    for (const auto& row : rows)
    {
        Model vca;
        vca.init (44100.0f);
        vca.setRatio (Model::Ratio4);
        vca.setThreshold (-20.0);
        vca.setAttack (Model::Attack100us);
        vca.setRelease (Model::ReleaseAuto);
        for (int n = 0; n < 3 * 44100; ++n)
        {
            double left = n % row.period == 0 ? 4.0 : 0.0, right = left;
            vca.processStereo (left, right, 0.0);
        }
        ASSERT_LT (vca.getGainReduction(), -10.0);
        // In silence the crest factor holds, and so does the release time.
        const auto quiet = gainReductionTrace (vca, 0.0, 0.0, 600);
        const double expected = ninetyNinePercent (row.expectedReleaseMs);
        // Tolerance: the crest factor ripples by a few thousandths of a dB between pulses.
        EXPECT_NEAR (stepCoefficient (quiet, 500), expected, expected * 5e-3) << "period " << row.period;
    }
}

TEST (VcaHighPass, OffUntilSelectedThenCornerAtEachFrequency)
{
    using Model = Vca<double>;
    {
        Model vca;
        vca.init (44100.0f);
        for (int n = 0; n < 4410; ++n)
        {
            double left = 0.5, right = -0.5;
            vca.processStereo (left, right, 0.0);
            ASSERT_EQ (left, 0.5);
            ASSERT_EQ (right, -0.5);
        }
    }

    struct Row
    {
        Model::HpfFrequencyType setting;
        double cornerHz;
    };
    // clang-format off
    const Row rows[] = { { Model::Hpf20Hz, 20 },   { Model::Hpf30Hz, 30 },   { Model::Hpf60Hz, 60 },
                         { Model::Hpf105Hz, 105 }, { Model::Hpf125Hz, 125 }, { Model::Hpf185Hz, 185 } };
    // clang-format on
    for (const auto& row : rows)
    {
        Model vca; // ratio 1: no compression
        vca.init (44100.0f);
        vca.setHpfFrequency (row.setting);
        double peak = 0.0;
        for (int n = 0; n < 2 * 44100; ++n)
        {
            double left = 0.25 * std::sin (2.0 * pi * row.cornerHz * n / 44100.0), right = left;
            vca.processStereo (left, right, 0.0);
            if (n >= 44100)
                peak = std::max (peak, std::abs (left));
        }
        // The response at the corner is Q = 2/3 (bandwidth one octave at q 0.5).
        EXPECT_NEAR (peak / 0.25, 2.0 / 3.0, 1e-3) << row.cornerHz << " Hz";

        vca.setHpfEnabled (false);
        double left = 0.125, right = 0.125;
        vca.processStereo (left, right, 0.0);
        EXPECT_EQ (left, 0.125);
    }
}

} // namespace
