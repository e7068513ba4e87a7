/*
 * Checks the behaviour shared by the Fet and Vca compressor models, each in float and in double.
 * Every test builds fresh models and calls init before any setter or sample, usually followed by
 * configureAsStrip. It then feeds burstMix programme or constant pairs through processStereo or
 * processMono. Outputs and getGainReduction are compared sample by sample, mostly with exact
 * equality, so any change in arithmetic order inside a model can break these tests. The behaviours
 * covered are transparency, mono/stereo equivalence, rate changes, side chain, output gain,
 * silence, precision, setting clamps and reset after NaN.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace OstraTest;

namespace
{

// Sample rate used by every test here; the rate-change test re-initialises at twice this, 192 kHz.
constexpr float kRate = 96000.0f;

// Typed fixture whose only helper, run, is static, so tests reach it through TestFixture or this.
template <typename Model>
class ModelTest : public ::testing::Test
{
protected:
    using Sample = SampleOf<Model>;

    // Runs the programme through the model; returns the processed left channel.
    static std::vector<Sample> run (Model& model, const StereoSignal& signal)
    {
        // Reserving once keeps the loop free of reallocation; one output per input sample.
        std::vector<Sample> out;
        out.reserve (signal.left.size());
        for (std::size_t n = 0; n < signal.left.size(); ++n)
        {
            Sample left = Sample (signal.left[n]), right = Sample (signal.right[n]);
            // The third argument is the side-chain sample, held at zero; only the processed left
            // channel is kept and the right is dropped.
            model.processStereo (left, right, Sample (0));
            out.push_back (left);
        }
        return out;
    }
};
using Models = ::testing::Types<Fet<float>, Fet<double>, Vca<float>, Vca<double>>;
// Every TYPED_TEST below runs four times, once per model and sample type.
TYPED_TEST_SUITE (ModelTest, Models);

// Without configureAsStrip the defaults must pass audio bit-exactly and report exactly zero
// reduction, even at peak 4.0 (about +12 dB).
TYPED_TEST (ModelTest, FreshModelIsTransparent)
{
    using T = SampleOf<TypeParam>;
    TypeParam model;
    model.init (kRate);
    const auto signal = burstMix (4000, kRate, 4.0);
    for (std::size_t n = 0; n < signal.left.size(); ++n)
    {
        T left = T (signal.left[n]), right = T (signal.right[n]);
        model.processStereo (left, right, T (0));
        ASSERT_EQ (left, T (signal.left[n])) << n;
        ASSERT_EQ (right, T (signal.right[n])) << n;
        ASSERT_EQ (model.getGainReduction(), T (0)) << n;
    }
}

// A mono sample must come out identical to the left of a stereo pair carrying that same sample on
// both channels, with identical reduction every sample.
TYPED_TEST (ModelTest, MonoEqualsLeftOfEqualStereoPair)
{
    using T = SampleOf<TypeParam>;
    TypeParam mono, stereo;
    // Looping over pointers gives both models the same init and configuration order.
    for (auto* model : { &mono, &stereo })
    {
        model->init (kRate);
        configureAsStrip (*model);
    }
    const auto signal = burstMix (6000, kRate, 3.0);
    for (std::size_t n = 0; n < signal.left.size(); ++n)
    {
        T sample = T (signal.left[n]);
        T left = sample, right = sample;
        mono.processMono (sample, T (0));
        stereo.processStereo (left, right, T (0));
        ASSERT_EQ (sample, left) << n;
        ASSERT_EQ (mono.getGainReduction(), stereo.getGainReduction()) << n;
    }
}

// 9600 samples at 96 kHz is 100 ms of constant ±2 (about +6 dB), enough to build more than 3 dB of
// reduction. Re-initialising at 192 kHz must keep that envelope, not restart it.
TYPED_TEST (ModelTest, InitAtNewRateKeepsGainReduction)
{
    using T = SampleOf<TypeParam>;
    TypeParam model;
    model.init (kRate);
    configureAsStrip (model);
    gainReductionTrace (model, 2.0, -2.0, 9600);
    const T before = model.getGainReduction();
    ASSERT_LT (before, T (-3));

    model.init (2.0f * kRate);
    EXPECT_EQ (model.getGainReduction(), before);
    // One more sample at the new rate may move the reduction by at most 0.01 dB.
    const auto after = gainReductionTrace (model, 2.0, -2.0, 1);
    EXPECT_NEAR (after[0], double (before), 0.01);
}

// With the side chain selected and its sample held at zero, loud audio on the main inputs (level
// up to 100) must give exactly zero reduction for 50 ms.
TYPED_TEST (ModelTest, ZeroSideChainSampleMeansNoReduction)
{
    using T = SampleOf<TypeParam>;
    for (const double level : { 0.5, 4.0, 100.0 })
    {
        TypeParam model;
        model.init (kRate);
        configureAsStrip (model);
        model.setSideChain (true);
        for (int n = 0; n < 4800; ++n)
        {
            T left = T (level), right = T (-level);
            model.processStereo (left, right, T (0));
            ASSERT_EQ (model.getGainReduction(), T (0)) << "level " << level << ", sample " << n;
        }
    }
}

// Two identically configured models differ only by +6 dB of output or make-up gain. Their
// reductions must match exactly, while their audio differs by the gain.
TYPED_TEST (ModelTest, OutputGainNeverShowsInGainReduction)
{
    using T = SampleOf<TypeParam>;
    const auto signal = burstMix (9600, kRate, 4.0);
    TypeParam plain, boosted;
    for (auto* model : { &plain, &boosted })
    {
        model->init (kRate);
        configureAsStrip (*model);
        setOutputGain (*model, T (0));
    }
    setOutputGain (boosted, T (6));

    double largestRatio = 0.0;
    for (std::size_t n = 0; n < signal.left.size(); ++n)
    {
        // a/c go to the plain model and b/d to the boosted one, each pair starting from the same
        // input.
        T a = T (signal.left[n]), b = a, c = T (signal.right[n]), d = c;
        plain.processStereo (a, c, T (0));
        boosted.processStereo (b, d, T (0));
        ASSERT_EQ (plain.getGainReduction(), boosted.getGainReduction()) << n;
        // Samples near zero are skipped so the ratio b/a is not dominated by division by tiny
        // values. Taking the maximum exposes any overshoot past 10^(6/20) ≈ 1.9953.
        if (std::abs (a) > T (1e-3))
            largestRatio = std::max (largestRatio, double (b / a));
    }
    // The gain is applied to the audio (after its 20 ms glide).
    EXPECT_NEAR (largestRatio, std::pow (10.0, 6.0 / 20.0), 1e-4);

    // A model left at its defaults, with only +6 dB output gain, must still report zero reduction
    // after 50 ms of constant 0.5.
    TypeParam idle;
    idle.init (kRate);
    setOutputGain (idle, T (6));
    EXPECT_EQ (gainReductionTrace (idle, 0.5, 0.5, 4800).back(), 0.0);
}

// After 50 ms of programme has left the envelopes mid-release, digital silence in must give exact
// zeros out. The reduction must stay finite while the detector level decays toward zero.
TYPED_TEST (ModelTest, SilenceAfterProgrammeGivesExactZero)
{
    using T = SampleOf<TypeParam>;
    TypeParam model;
    model.init (kRate);
    configureAsStrip (model);
    this->run (model, burstMix (4800, kRate, 4.0));
    for (int n = 0; n < 4800; ++n)
    {
        T left = T (0), right = T (0);
        model.processStereo (left, right, T (0));
        ASSERT_EQ (left, T (0)) << n;
        ASSERT_EQ (right, T (0)) << n;
        ASSERT_TRUE (std::isfinite (model.getGainReduction())) << n;
    }
}

// The double form must behave like the float form, only more precisely.
template <template <typename> class Model>
void expectFloatAndDoubleAgree()
{
    // Both precisions see the same 3.0-peak programme and the same strip settings, so any
    // difference comes from arithmetic precision alone.
    const auto signal = burstMix (6000, kRate, 3.0);
    Model<float> single;
    Model<double> twice;
    single.init (kRate);
    twice.init (kRate);
    configureAsStrip (single);
    configureAsStrip (twice);

    double worst = 0.0, peak = 0.0;
    for (std::size_t n = 0; n < signal.left.size(); ++n)
    {
        float l = float (signal.left[n]), r = float (signal.right[n]);
        double ld = double (l), rd = double (r); // same input values
        single.processStereo (l, r, 0.0f);
        twice.processStereo (ld, rd, 0.0);
        // The worst absolute difference is taken over both channels. The double output's peak
        // scales the final tolerance.
        worst = std::max ({ worst, std::abs (l - ld), std::abs (r - rd) });
        peak = std::max ({ peak, std::abs (ld), std::abs (rd) });
        // Reduction in dB must agree within 1e-3 on every sample, not just on average.
        ASSERT_NEAR (single.getGainReduction(), twice.getGainReduction(), 1e-3) << n;
    }
    // Single precision quantises the coefficients of long times (1 - exp of a
    // tiny argument) and the dB envelopes gather rounding over thousands of
    // samples; that stays well below 1e-4 of the peak.
    EXPECT_LT (worst, 1e-4 * peak);
}

// Runs the precision comparison for the FET model.
TEST (FloatDoubleAgreement, Fet)
{
    expectFloatAndDoubleAgree<Fet>();
}

// Runs the precision comparison for the VCA model.
TEST (FloatDoubleAgreement, Vca)
{
    expectFloatAndDoubleAgree<Vca>();
}

// An out-of-range setting must behave exactly like the nearest table entry.
template <typename Model>
struct ClampRow
{
    // Label printed with any failing sample.
    std::string name;
    // Applies a setting cast from an integer outside the enumeration.
    std::function<void (Model&)> outOfRange;
    // Applies the in-range entry that the out-of-range value must act like.
    std::function<void (Model&)> nearest;
};

// For each row, two strip-configured models get the out-of-range and the nearest setting
// respectively. They must then produce bit-identical audio on both channels for 50 ms of peak-4
// programme.
template <typename Model>
void expectClampsToNearest (const std::vector<ClampRow<Model>>& rows)
{
    using T = SampleOf<Model>;
    const auto signal = burstMix (4800, kRate, 4.0);
    for (const auto& row : rows)
    {
        Model a, b;
        for (auto* model : { &a, &b })
        {
            model->init (kRate);
            configureAsStrip (*model);
        }
        row.outOfRange (a);
        row.nearest (b);
        for (std::size_t n = 0; n < signal.left.size(); ++n)
        {
            T la = T (signal.left[n]), ra = T (signal.right[n]), lb = la, rb = ra;
            a.processStereo (la, ra, T (0));
            b.processStereo (lb, rb, T (0));
            ASSERT_EQ (la, lb) << row.name << ", sample " << n;
            ASSERT_EQ (ra, rb) << row.name << ", sample " << n;
        }
    }
}

TEST (EnumerationClamping, FetSettings)
{
    using M = Fet<float>;
    // Values above the range must act like the last entry and values below like the first. For the
    // FET, attack 99 must match AttackInstant and attack -3 must match Attack10ms.
    expectClampsToNearest<M> ({
        { "attack 99", [] (M& m) { m.setAttack (M::AttackType (99)); }, [] (M& m) { m.setAttack (M::AttackInstant); } },
        { "attack -3", [] (M& m) { m.setAttack (M::AttackType (-3)); }, [] (M& m) { m.setAttack (M::Attack10ms); } },
        { "release 8", [] (M& m) { m.setRelease (M::ReleaseType (8)); }, [] (M& m) { m.setRelease (M::ReleaseInstant); } },
        { "release -1", [] (M& m) { m.setRelease (M::ReleaseType (-1)); }, [] (M& m) { m.setRelease (M::Release1100ms); } },
        { "ratio 7", [] (M& m) { m.setRatio (M::RatioType (7)); }, [] (M& m) { m.setRatio (M::Ratio16Drive); } },
        { "ratio -2", [] (M& m) { m.setRatio (M::RatioType (-2)); }, [] (M& m) { m.setRatio (M::Ratio1); } },
    });
}

TEST (EnumerationClamping, VcaSettings)
{
    using M = Vca<float>;
    // The same rule holds for the VCA's settings, including the high-pass corner: hpf 6 must
    // behave like Hpf185Hz and hpf -1 like Hpf20Hz.
    expectClampsToNearest<M> ({
        { "attack 6", [] (M& m) { m.setAttack (M::AttackType (6)); }, [] (M& m) { m.setAttack (M::Attack30ms); } },
        { "attack -1", [] (M& m) { m.setAttack (M::AttackType (-1)); }, [] (M& m) { m.setAttack (M::Attack100us); } },
        { "release 9", [] (M& m) { m.setRelease (M::ReleaseType (9)); }, [] (M& m) { m.setRelease (M::ReleaseAuto); } },
        { "release -4", [] (M& m) { m.setRelease (M::ReleaseType (-4)); }, [] (M& m) { m.setRelease (M::Release100ms); } },
        { "ratio 4", [] (M& m) { m.setRatio (M::RatioType (4)); }, [] (M& m) { m.setRatio (M::Ratio20); } },
        { "ratio -1", [] (M& m) { m.setRatio (M::RatioType (-1)); }, [] (M& m) { m.setRatio (M::Ratio2); } },
        { "hpf 6", [] (M& m) { m.setHpfFrequency (M::HpfFrequencyType (6)); }, [] (M& m) { m.setHpfFrequency (M::Hpf185Hz); } },
        { "hpf -1", [] (M& m) { m.setHpfFrequency (M::HpfFrequencyType (-1)); }, [] (M& m) { m.setHpfFrequency (M::Hpf20Hz); } },
    });
}

} // namespace

// A model fed a NaN, then reset, re-initialised and reconfigured, must run the same programme
// bit-identically to one that never saw the NaN.
TYPED_TEST (ModelTest, ResetAfterANotANumberGivesAFreshModel)
{
    using T = SampleOf<TypeParam>;
    TypeParam poisoned, fresh;
    for (auto* model : { &poisoned, &fresh })
    {
        model->init (kRate);
        configureAsStrip (*model);
    }

    // processStereo takes its channels by reference, so NaN goes in on both channels through two
    // separate variables.
    T nan = std::numeric_limits<T>::quiet_NaN(), other = nan;
    poisoned.processStereo (nan, other, T (0));

    // Both models are reset, so the only difference left between them is the NaN.
    poisoned.reset();
    fresh.reset();
    for (auto* model : { &poisoned, &fresh })
    {
        model->init (kRate);
        configureAsStrip (*model);
    }

    const auto signal = burstMix (3000, kRate, 2.0);
    // run is a static member of the dependent fixture base, so it must be named through
    // TestFixture.
    const auto a = TestFixture::run (poisoned, signal);
    const auto b = TestFixture::run (fresh, signal);
    for (std::size_t n = 0; n < a.size(); ++n)
    {
        ASSERT_TRUE (std::isfinite (a[n])) << n;
        ASSERT_EQ (a[n], b[n]) << n;
    }
}
