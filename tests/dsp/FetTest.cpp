/*
 * Tests the Fet model at 44.1 kHz in float and double: the input-gain glide, how input gain scales
 * the side-chain level, the steady ratio-4 reduction, the drive blend that follows gain reduction,
 * and the ballistics coefficients. The fixture initialises one compressor. configureInstant sets a
 * ratio with instant attack and release, so the reduction follows the input from sample to sample.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OstraTest;

namespace
{

template <typename T>
class FetTest : public ::testing::Test
{
protected:
    FetTest() { compressor.init (44100.0f); }

    // Peak compressor with instant ballistics: the reduction follows the input.
    void configureInstant (typename Fet<T>::RatioType ratio)
    {
        compressor.setRatio (ratio);
        compressor.setAttack (Fet<T>::AttackInstant);
        compressor.setRelease (Fet<T>::ReleaseInstant);
    }

    Fet<T> compressor;
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (FetTest, SampleTypes);

TYPED_TEST (FetTest, InputGainGlidesTo6DbReaching99PercentWithin20Ms)
{
    using T = TypeParam;
    auto& fet = this->compressor;
    fet.setRatio (Fet<T>::Ratio1);
    fet.setInput (T (6));

    const double target = std::pow (10.0, 6.0 / 20.0); // 1.9953
    T last = 0;
    // The share of the glide covered so far, from the output's gain over its 0.1 input: 0 at unity
    // gain and 1 at the full 6 dB.
    const auto share = [target] (T out) { return (double (out) / 0.1 - 1.0) / (target - 1.0); };
    for (int n = 0; n < 44100; ++n)
    {
        T left = T (0.1), right = T (-0.1);
        fet.processStereo (left, right, T (0));
        // Sample 859 is the 860th, at 19.5 ms; sample 881 is the 882nd, where 1 − e^(-4.605) of
        // the glide is covered.
        if (n == 859) // 19.5 ms: still gliding
        {
            EXPECT_LT (share (left), 0.99);
        }
        if (n == 881) // 20 ms; ln 0.01 is rounded to -4.605
        {
            EXPECT_NEAR (share (left), 0.99, 1e-5);
        }
        // At Ratio1 the input-gain glide must not cause any reduction.
        ASSERT_EQ (fet.getGainReduction(), T (0));
        last = left;
    }
    EXPECT_NEAR (last / T (0.1), target, target * 1e-6);
}

TYPED_TEST (FetTest, SideChainGainFollowsInputGain)
{
    using T = TypeParam;
    struct Row
    {
        double inputDb, expectedReductionDb;
    };
    // Side-chain sample at 0 dBFS, threshold 0 dB, ratio 4.
    const Row rows[] = { { -6.0, 0.0 }, { 0.0, 0.0 }, { 6.0, -4.5 }, { 12.0, -9.0 } };
    // Input gain raises the 0 dBFS side-chain sample. At ratio 4, 6 dB above the threshold gives
    // 6·0.75 = 4.5 dB of reduction and 12 dB gives 9 dB, while levels at or below the threshold
    // give none.
    for (const auto& row : rows)
    {
        Fet<T> fet;
        fet.init (44100.0f);
        fet.setSideChain (true);
        fet.setRatio (Fet<T>::Ratio4);
        fet.setAttack (Fet<T>::AttackInstant);
        fet.setRelease (Fet<T>::ReleaseInstant);
        fet.setInput (T (row.inputDb));
        for (int n = 0; n < 4410; ++n)
        {
            T left = T (0.01), right = T (0.01);
            fet.processStereo (left, right, T (1));
        }
        EXPECT_NEAR (fet.getGainReduction(), row.expectedReductionDb, 1e-4) << row.inputDb << " dB";
    }
}

TYPED_TEST (FetTest, Ratio4AtPlus6DbReducesBy4Point515DbOnEverySample)
{
    using T = TypeParam;
    this->configureInstant (Fet<T>::Ratio4);
    this->compressor.setInput (T (0));
    const auto trace = gainReductionTrace (this->compressor, 2.0, -2.0, 44100);
    const double expected = -0.75 * 20.0 * std::log10 (2.0); // -4.515
    // Starting at 4410 (0.1 s) skips the ratio glide.
    for (int n = 4410; n < 44100; ++n)                       // once the 20 ms ratio glide has landed
        ASSERT_NEAR (trace[std::size_t (n)], expected, 4.515 * 1e-5) << n;
}

TYPED_TEST (FetTest, DriveSettingBlendsSaturationByGainReduction)
{
    using T = TypeParam;
    struct Row
    {
        double amplitude, expectedWetShare;
    };
    // At 16:1, 3.2 dB over the threshold is 3.2·15/16 = 3 dB of reduction, and 6.4 dB is 6 dB,
    // where the blend is expected to be fully wet.
    const Row rows[] = {
        { 0.5, 0.0 },                                     // below threshold
        { std::pow (10.0, 3.2 / 20.0), std::sqrt (0.5) }, // 3 dB of reduction at 16:1
        { std::pow (10.0, 6.4 / 20.0), 1.0 },             // 6 dB
        { 8.0, 1.0 },                                     // well beyond
    };
    for (const auto& row : rows)
    {
        Fet<T> fet;
        fet.init (44100.0f);
        fet.setRatio (Fet<T>::Ratio16Drive);
        fet.setAttack (Fet<T>::AttackInstant);
        fet.setRelease (Fet<T>::ReleaseInstant);
        T left = 0, right = 0;
        for (int n = 0; n < 44100; ++n)
        {
            left = T (row.amplitude);
            right = T (-row.amplitude);
            fet.processStereo (left, right, T (0));
        }
        // Steady state: out = in * (1 - w + w * tanh(a)/a) * gain.
        const double compressorGain = std::pow (10.0, double (fet.getGainReduction()) / 20.0);
        const double shaperGain = std::tanh (row.amplitude) / row.amplitude;
        // Solves the steady-state formula above for w.
        const double wet = (double (left) / (row.amplitude * compressorGain) - 1.0) / (shaperGain - 1.0);
        EXPECT_NEAR (wet, row.expectedWetShare, 1e-4) << row.amplitude;
        // Equal and opposite inputs must give equal and opposite outputs.
        EXPECT_EQ (left, -right);
    }
}

TEST (FetBallistics, SettingsGiveOneOverETimeConstants)
{
    using Model = Fet<double>;
    const auto oneOverE = [] (double ms, double rate) { return 1.0 - std::exp (-1.00239343 / (ms * 0.001 * rate)); };
    // The expected value is the per-sample coefficient for each setting. The 20 µs and 50 ms rows
    // use the reference values quoted in BlocksTest.
    expectBallistics<Model> (
        {
            { Model::Attack20us, Model::ReleaseInstant, true, 44100.0f, false, 0.67906 },
            { Model::Attack10ms, Model::ReleaseInstant, true, 44100.0f, false, oneOverE (10.0, 44100.0) },
            { Model::Attack800us, Model::ReleaseInstant, true, 384000.0f, true, oneOverE (0.8, 384000.0) },
            { Model::AttackInstant, Model::Release50ms, false, 44100.0f, false, 0.00045450 },
            { Model::AttackInstant, Model::Release1100ms, false, 44100.0f, false, oneOverE (1100.0, 44100.0) },
            { Model::AttackInstant, Model::Release225ms, false, 96000.0f, true, oneOverE (225.0, 96000.0) },
        },
        Model::Ratio4, 1, 1); // instantaneous detection: the target is constant at once
}

} // namespace
